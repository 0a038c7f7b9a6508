#include "vehicles/PXDriveSearchResultViewController.h"

#include <memory>
#include <utility>

#include "core/kit/KFExtension.h"
#include "core/kit/PXColor.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/Screen.h"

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

PXDriveSearchResultViewController::~PXDriveSearchResultViewController() = default;

void PXDriveSearchResultViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setTitle(kTitle);
  navigationItem().setTitleView(createTitleView());
  navigationItem().setLeftBarButtonItem(createBackBarButtonItem());
  view()->setExclusiveTouch(true);
  view()->setMultipleTouchEnabled(false);
  view()->setBackgroundColor(PXColor::colorWithHex(0xFFF8F8F8));
  if (!tableBackgroundView_) buildHeader();
}

void PXDriveSearchResultViewController::buildHeader() {
  if (!licenseDataModel_.info) return;
  const PXDriveLicenseUserInfo& info = *licenseDataModel_.info;
  const double w = baseView()->bounds().width;
  const double pixel = 1 / kit::Screen::main().scale();
  const bool renewal = !trim(info.change_time).empty();
  const double h = renewal ? kHeaderHeightWithRenewal : kHeaderHeight;

  auto card = std::make_unique<kit::View>(kit::Rect{0, 20, w, h});
  card->setBackgroundColor(kit::Color::white());
  card->setName("tableBackgroundView");
  tableBackgroundView_ = baseView()->addSubview(std::move(card));
  addLine(tableBackgroundView_, 0, w, pixel);
  addLine(tableBackgroundView_, h - pixel, w, pixel);

  const kit::Font light16 = kit::Font::named("STHeitiSC-Light", 16);
  addLabel(tableBackgroundView_, {15, 15, w - 100, 20}, info.xm, kit::Font::named("STHeitiSC-Light", 20));
  auto row = [&](double y, const std::string& caption, const std::string& value) {
    addLabel(tableBackgroundView_, {15, y, w - 200, 16}, caption, light16);
    kit::Label* label = addLabel(tableBackgroundView_, {w - 215, y, 200, 16}, value, kit::Font::named("Helvetica", 16));
    label->setTextAlignment(kit::TextAlign::kRight);
    return label;
  };
  row(52, "驾驶证号", info.jszh);
  row(83, "准驾车型", info.zjcx);
  kit::Label* points = row(114, "剩余记分", std::to_string(info.syjf) + "分");
  points->setName("pointsLabel");
  row(145, "清零时间", info.zero_time);
  if (renewal) {
    const std::string caption = info.status.empty() ? "换证时间" : "换证时间(" + info.status + ")";
    row(176, caption, info.change_time)->setName("renewalLabel");
  }
  if (info.out_time != 0) {
    auto mark = std::make_unique<kit::View>(kit::Rect{0, pixel, w, h - 2 * pixel});
    mark->setBackgroundColor(kit::Color(1, 1, 1, 0.75));
    mark->setName("expiredView");
    auto image = std::make_unique<kit::ImageView>(kit::Image::named("driver_license_expire"));
    image->setFrame({(w - 142) / 2, (h - 86) / 2, 142, 86});
    mark->addSubview(std::move(image));
    expiredView_ = tableBackgroundView_->addSubview(std::move(mark));
  }
}
