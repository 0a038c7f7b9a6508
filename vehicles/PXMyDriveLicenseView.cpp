#include "vehicles/PXMyDriveLicenseView.h"

#include <string>
#include <utility>

#include "core/kit/KFExtension.h"
#include "core/kit/PXColor.h"
#include "kit/gui/Screen.h"
#include "vehicles/PXDriveLicenseDeductionRows.h"

namespace {

constexpr uint32_t kTextColor = 0xFF5C5C5E;
constexpr uint32_t kRedColor = 0xFFF96155;
constexpr char kRenewalCaption[] = "换证时间";

kit::Label* addLabel(kit::View* parent, const kit::Rect& frame, const std::string& text, const kit::Font& font) {
  auto label = std::make_unique<kit::Label>(frame);
  label->setBackgroundColor(kit::Color::clear());
  label->setText(text);
  label->setFont(font);
  label->setTextColor(PXColor::colorWithHex(kTextColor));
  return parent->addSubview(std::move(label));
}

kit::Image stretched(const char* name) { return kit::Image::named(name).resizable({100, 100, 100, 100}); }

}  // namespace

PXMyDriveLicenseView::PXMyDriveLicenseView(const kit::Rect& frame, PXDriveLicenseInfo licenseInfo)
    : kit::View(frame), licenseInfo_(std::move(licenseInfo)) {
  setBackgroundColor(PXColor::colorWithHex(0xFF484848));
  auto table = std::make_unique<kit::TableView>(bounds(), kit::TableView::Style::kPlain);
  table->setBackgroundColor(kit::Color::clear());
  table->setSeparatorStyle(kit::TableViewSeparatorStyle::kNone);
  table->setDataSource(this);
  table->setTableDelegate(this);
  std::unique_ptr<kit::View> header = createHeaderView();
  tableHeaderView_ = header.get();
  table->setTableHeaderView(std::move(header));
  tableView_ = addSubview(std::move(table));
}

PXMyDriveLicenseView::~PXMyDriveLicenseView() {
  tableView_->setDataSource(nullptr);
  tableView_->setTableDelegate(nullptr);
}

std::unique_ptr<kit::View> PXMyDriveLicenseView::createHeaderView() {
  const double w = bounds().width;
  const PXDriveLicenseUserInfo info = licenseInfo_.info.value_or(PXDriveLicenseUserInfo{});
  const bool renewal = !trim(info.change_time).empty();
  const double cardHeight = renewal ? kCardHeightWithRenewal : kCardHeight;

  auto header = std::make_unique<kit::View>(kit::Rect{0, 0, w, cardHeight + 15});
  header->setBackgroundColor(kit::Color::clear());
  auto card = std::make_unique<kit::ImageView>(stretched("drive_license_my_license_bg"));
  card->setFrame({17.5, 15, w - 35, cardHeight});
  card->setBackgroundColor(kit::Color::clear());
  card->setName("tableBackgroundView");
  tableBackgroundView_ = header->addSubview(std::move(card));

  const kit::Font light16 = kit::Font::named("STHeitiSC-Light", 16);
  const kit::Font helvetica16 = kit::Font::named("Helvetica", 16);
  addLabel(tableBackgroundView_, {15, 15, w - 100, 20}, info.xm, kit::Font::named("STHeitiSC-Light", 20))
      ->setName("nameLabel");
  auto row = [&](double y, const char* caption, const std::string& value) {
    addLabel(tableBackgroundView_, {15, y, w - 200, 16}, caption, light16);
    kit::Label* label = addLabel(tableBackgroundView_, {w - 250, y, 200, 16}, value, helvetica16);
    label->setTextAlignment(kit::TextAlign::kRight);
    return label;
  };
  row(52, "档案编号", info.dabh);
  row(83, "驾驶证号", info.jszh);
  row(114, "准驾车型", info.zjcx);
  // The number stands out in red; "分" keeps the text colour.
  const std::string digits = std::to_string(info.syjf);
  kit::Label* points = row(145, "剩余记分", "");
  kit::AttributedString pointsText(digits + "分", kit::Font::system(16), PXColor::colorWithHex(kTextColor));
  pointsText.alignment = kit::TextAlign::kRight;
  pointsText.addRun({0, digits.size(), std::nullopt, PXColor::colorWithHex(kRedColor), ""});
  points->setAttributedText(std::move(pointsText));
  points->setName("pointsLabel");
  row(176, "清零时间", info.zero_time);

  if (renewal) {
    const std::string caption = info.status.empty() ? kRenewalCaption : kRenewalCaption + ("(" + info.status + ")");
    kit::AttributedString text(caption, kit::Font::system(16), PXColor::colorWithHex(kTextColor));
    const size_t plain = std::string(kRenewalCaption).size();
    if (caption.size() > plain) {
      text.addRun({plain, caption.size() - plain, kit::Font::system(14), PXColor::colorWithHex(kRedColor), ""});
    }
    renewalCaptionLabel_ = addLabel(tableBackgroundView_, {15, 207, 0, 16}, "", light16);
    renewalCaptionLabel_->setAttributedText(std::move(text));
    renewalCaptionLabel_->setName("renewalCaptionLabel");
    const double captionWidth = renewalCaptionLabel_->sizeThatFits({w, 16}).width;
    renewalCaptionLabel_->setFrame({15, 207, captionWidth, 16});
    const double valueX = 15 + captionWidth + 5;
    addLabel(tableBackgroundView_, {valueX, 207, w - 50 - valueX, 16}, info.change_time, helvetica16)
        ->setTextAlignment(kit::TextAlign::kRight);
  }

  if (info.out_time != 0) {
    auto veil = std::make_unique<kit::ImageView>(stretched("drive_license_expire_bg"));
    veil->setFrame(tableBackgroundView_->bounds());
    veil->setAlpha(0.75f);
    veil->setName("expireView");
    auto stamp = std::make_unique<kit::ImageView>(kit::Image::named("driver_license_expire"));
    stamp->setFrame({(w - 177) / 2, (cardHeight - 94) / 2, 142, 86});
    veil->addSubview(std::move(stamp));
    expireView_ = tableBackgroundView_->addSubview(std::move(veil));
  }
  return header;
}

int PXMyDriveLicenseView::numberOfRows(kit::TableView& /*tableView*/, int /*section*/) {
  return PXDriveLicenseDeductionRows::numberOfRows(licenseInfo_.list, isExpanded_);
}

std::unique_ptr<kit::TableViewCell> PXMyDriveLicenseView::cellForRow(kit::TableView& /*tableView*/,
                                                                    kit::IndexPath indexPath) {
  std::unique_ptr<kit::TableViewCell> cell =
      PXDriveLicenseDeductionRows::cellForRow(licenseInfo_.list, indexPath.row, isExpanded_, 1);
  cell->setSelectionStyle(kit::TableViewCellSelectionStyle::kNone);
  if (indexPath.row == 0) {
    cell->setBackgroundColor(kit::Color::clear());
    cell->contentView()->setBackgroundColor(kit::Color::clear());
  }
  return cell;
}

std::optional<double> PXMyDriveLicenseView::heightForRow(kit::TableView& /*tableView*/, kit::IndexPath indexPath) {
  return PXDriveLicenseDeductionRows::heightForRow(licenseInfo_.list, indexPath.row, isExpanded_);
}

void PXMyDriveLicenseView::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, false);
  if (indexPath.row != 0) return;
  isExpanded_ = !isExpanded_;
  tableView.reloadData();
}

void PXMyDriveLicenseView::showProgressHud() {
  if (!progressHud_) {
    progressHud_ = PXProgressOverlay::showHUDAddedTo(*this, true);
    progressHud_->setLabelText("  加载中  ");
    return;
  }
  bringSubviewToFront(progressHud_);
  progressHud_->show(true);
}

void PXMyDriveLicenseView::hideProgressHud() {
  if (progressHud_) progressHud_->hide(true);
}
