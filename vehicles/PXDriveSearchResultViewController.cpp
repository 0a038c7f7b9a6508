#include "vehicles/PXDriveSearchResultViewController.h"

#include <memory>
#include <algorithm>
#include <utility>

#include "core/kit/KFExtension.h"
#include "core/kit/PXColor.h"
#include "core/net/PXRequestKeeper.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/base/MainQueue.h"
#include "kit/gui/AlertView.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "vehicles/PXDriveLicenseDeductionRows.h"
#include "vehicles/PXDriveLicenseSearchCell.h"

namespace {

constexpr uint32_t kTextColor = 0xFF5C5C5E;
constexpr uint32_t kLineColor = 0xFFD4D4D4;

kit::Label* addLabel(kit::View* parent, const kit::Rect& frame, const std::string& text, const kit::Font& font) {
  auto label = std::make_unique<kit::Label>(frame);
  label->setText(text);
  label->setFont(font);
  label->setTextColor(PXColor::colorWithHex(kTextColor));
  return parent->addSubview(std::move(label));
}

void addLine(kit::View* parent, double y, double width, double pixel) {
  auto line = std::make_unique<kit::View>(kit::Rect{0, y, width, pixel});
  line->setBackgroundColor(PXColor::colorWithHex(kLineColor));
  parent->addSubview(std::move(line));
}

}  // namespace

PXDriveSearchResultViewController::PXDriveSearchResultViewController(PXDriveLicenseInfo licenseDataModel)
    : licenseDataModel_(std::move(licenseDataModel)) {}

PXDriveSearchResultViewController::~PXDriveSearchResultViewController() {
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setTableDelegate(nullptr);
  }
  // A deletion the user confirmed still reaches the server.
  PXRequestKeeper::keep(std::move(deleteLicenseHistoryRequest_));
}

std::unique_ptr<PXGenericRequest> PXDriveSearchResultViewController::deleteRequest(
    const std::string& qid, PXDriveLicenseQueryList historyList, kit::WeakPtr<PXRequestDelegate> delegate) {
  auto request = PXGenericRequest::create(kDeletePath, PXParams{{"qid", qid}}, std::move(delegate), std::nullopt);
  request->onSuccess = [qid, list = std::move(historyList)](const PXResult&) {
    if (list) PXDriveLicenseRemoveQuery(*list, qid);
  };
  return request;
}

void PXDriveSearchResultViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  view()->setExclusiveTouch(true);
  view()->setMultipleTouchEnabled(false);
  view()->setBackgroundColor(PXColor::colorWithHex(0xFFF8F8F8));
  if (showRightButton_) {
    rightButton_ = setRightBarTextButton("删除驾照");
  }
  if (tableView_) return;
  auto table = std::make_unique<kit::TableView>(baseView()->bounds(), kit::TableView::Style::kPlain);
  table->setBackgroundColor(kit::Color::clear());
  table->setSeparatorStyle(kit::TableViewSeparatorStyle::kNone);
  table->setDataSource(this);
  table->setTableDelegate(this);
  if (std::unique_ptr<kit::View> header = buildHeader()) table->setTableHeaderView(std::move(header));
  tableView_ = baseView()->addSubview(std::move(table));
}

int PXDriveSearchResultViewController::numberOfRows(kit::TableView& /*tableView*/, int /*section*/) {
  return PXDriveLicenseDeductionRows::numberOfRows(licenseDataModel_.list, isExpanded_);
}

std::unique_ptr<kit::TableViewCell> PXDriveSearchResultViewController::cellForRow(kit::TableView& /*tableView*/,
                                                                                  kit::IndexPath indexPath) {
  return PXDriveLicenseDeductionRows::cellForRow(licenseDataModel_.list, indexPath.row, isExpanded_,
                                                 PXDriveLicenseSearchCell::kLightType);
}

std::optional<double> PXDriveSearchResultViewController::heightForRow(kit::TableView& /*tableView*/,
                                                                      kit::IndexPath indexPath) {
  return PXDriveLicenseDeductionRows::heightForRow(licenseDataModel_.list, indexPath.row, isExpanded_);
}

void PXDriveSearchResultViewController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, false);
  if (indexPath.row != 0) return;
  isExpanded_ = !isExpanded_;
  tableView.reloadData();
}

void PXDriveSearchResultViewController::rightBarButtonItemPressed(kit::Control& /*sender*/) {
  auto sheet = std::make_unique<kit::ActionSheet>("确定要删除驾照查询信息？", "取消", "确定", std::vector<std::string>{});
  sheet->onClick = [weak = weakFactory_.weakPtr()](int index) {
    if (index != 0) return;
    if (PXDriveSearchResultViewController* self = weak.get()) self->deleteLicense();
  };
  kit::SystemSheet::show(std::move(sheet));
}

void PXDriveSearchResultViewController::deleteLicense() {
  clearProgressHud();
  showProgressHud(std::string("删除中"));
  deleteLicenseHistoryRequest_ = deleteRequest(qid_, historyList_, weakFactory_.weakPtr());
  deleteLicenseHistoryRequest_->doGet();
}

void PXDriveSearchResultViewController::requestOnSuccess(PXGenericRequest& request, const PXResult& /*result*/) {
  if (&request != deleteLicenseHistoryRequest_.get()) return;
  hideProgressHud(0);
  // The query leaves the list in the request's own block, after this.
  kit::MainQueue::post([weak = weakFactory_.weakPtr()] {
    PXDriveSearchResultViewController* self = weak.get();
    if (!self || !self->navigationController()) return;
    self->navigationController()->popViewController(/*animated=*/true);
  });
}

void PXDriveSearchResultViewController::requestOnError(PXGenericRequest& request, int /*err_no*/,
                                                       const std::string& /*msg*/) {
  if (&request != deleteLicenseHistoryRequest_.get()) return;
  hideProgressHud(0);
}

std::unique_ptr<kit::View> PXDriveSearchResultViewController::buildHeader() {
  if (!licenseDataModel_.info) return nullptr;
  const PXDriveLicenseUserInfo& info = *licenseDataModel_.info;
  const double w = baseView()->bounds().width;
  const double pixel = 1 / kit::Screen::main().scale();
  const bool renewal = !trim(info.change_time).empty();
  const double h = renewal ? kHeaderHeightWithRenewal : kHeaderHeight;

  auto header = std::make_unique<kit::View>(kit::Rect{0, 0, w, h + 20});
  header->setBackgroundColor(kit::Color::clear());
  auto card = std::make_unique<kit::View>(kit::Rect{0, 20, w, h});
  card->setBackgroundColor(kit::Color::white());
  card->setName("tableBackgroundView");
  tableBackgroundView_ = header->addSubview(std::move(card));
  addLine(tableBackgroundView_, 0, w, pixel);
  addLine(tableBackgroundView_, h - pixel, w, pixel);

  const kit::Font light16 = kit::Font::named("STHeitiSC-Light", 16);
  addLabel(tableBackgroundView_, {15, 15, w - 100, 20}, info.xm, kit::Font::named("STHeitiSC-Light", 20));
  kit::Label* captionLabel = nullptr;
  auto row = [&](double y, const std::string& caption, const std::string& value) {
    captionLabel = addLabel(tableBackgroundView_, {15, y, w - 200, 16}, caption, light16);
    kit::Label* label = addLabel(tableBackgroundView_, {w - 215, y, 200, 16}, value, kit::Font::named("Helvetica", 16));
    label->setTextAlignment(kit::TextAlign::kRight);
    return label;
  };
  row(52, "驾驶证号", info.jszh);
  row(83, "准驾车型", info.zjcx);
  // The points stand out in red; "分" keeps the text colour.
  const std::string digits = std::to_string(info.syjf);
  kit::Label* points = row(114, "剩余记分", digits + "分");
  kit::AttributedString pointsText(digits + "分", kit::Font::system(16), PXColor::colorWithHex(kTextColor));
  pointsText.alignment = kit::TextAlign::kRight;
  pointsText.addRun({0, digits.size(), std::nullopt, PXColor::colorWithHex(0xFFF96155), ""});
  points->setAttributedText(std::move(pointsText));
  points->setName("pointsLabel");
  row(145, "清零时间", info.zero_time);
  if (renewal) {
    // A status of blanks says nothing, like a missing one.
    const bool hasStatus = !trim(info.status).empty();
    const std::string caption = hasStatus ? "换证时间(" + info.status + ")" : "换证时间";
    kit::Label* renewalLabel = row(176, caption, info.change_time);
    renewalLabel->setName("renewalLabel");
    if (hasStatus) {
      // The status follows the caption, smaller and in red.
      const size_t plain = std::string("换证时间").size();
      kit::AttributedString text(caption, kit::Font::system(16), PXColor::colorWithHex(kTextColor));
      text.addRun({plain, caption.size() - plain, kit::Font::system(14), PXColor::colorWithHex(0xFFF96155), ""});
      captionLabel->setAttributedText(std::move(text));
    }
    // The caption is as wide as its text; the date takes the rest of the row.
    kit::Rect captionFrame = captionLabel->frame();
    captionFrame.width = captionLabel->sizeThatFits({w, captionFrame.height}).width;
    captionLabel->setFrame(captionFrame);
    captionLabel->setName("renewalCaptionLabel");
    const double dateX = captionFrame.maxX() + 5;
    renewalLabel->setFrame({dateX, 176, std::max(0.0, w - 15 - dateX), 16});
  }
  if (info.out_time != 0) {
    auto mark = std::make_unique<kit::View>(kit::Rect{0, pixel, w, h - 2 * pixel});
    mark->setBackgroundColor(kit::Color::fromWhite(1, 0.75f));
    mark->setName("expiredView");
    auto image = std::make_unique<kit::ImageView>(kit::Image::named("driver_license_expire"));
    image->setFrame({(w - 142) / 2, (h - 86) / 2, 142, 86});
    mark->addSubview(std::move(image));
    expiredView_ = tableBackgroundView_->addSubview(std::move(mark));
  }
  return header;
}
