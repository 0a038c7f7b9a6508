#include "account/PXAboutUSViewController.h"

#include <cmath>

#include "account/PXAboutViewController.h"
#include "core/PXBuildConstants.h"
#include "core/system/PXSystemService.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Layer.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "kit/gui/Text.h"

namespace {

constexpr uint32_t kPageColor = 0xFFF8F8F8;
constexpr uint32_t kTextColor = 0xFF5C5C5E;

// A footer label of the page: system font 12, centred, clear, 23 points high,
// as wide as its text within 200 x 20 points.
template <typename L>
L* addFootLabel(kit::View& footer, const std::string& text) {
  auto label = std::make_unique<L>();
  label->setText(text);
  label->setFont(kit::Font::system(12));
  label->setTextColor(kit::Color::fromARGB(kTextColor));
  label->setTextAlignment(kit::TextAlign::kCenter);
  label->setBackgroundColor(kit::Color::clear());
  const kit::Size size = kit::TextMeasure::boundingSize(text, label->font(), {200, 20});
  label->setFrame({0, 0, std::ceil(size.width), 23});
  return footer.addSubview(std::move(label));
}

}  // namespace

PXAboutUSViewController::PXAboutUSViewController() = default;
PXAboutUSViewController::~PXAboutUSViewController() = default;

void PXAboutUSViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  baseView()->setBackgroundColor(kit::Color::fromARGB(kPageColor));
  const double screenWidth = kit::Screen::main().bounds().width;
  buildHeader(baseView()->bounds().width, screenWidth);
  buildFooter(screenWidth);
}

void PXAboutUSViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  if (kit::NavigationController* navigation = navigationController()) navigation->setNavigationBarHidden(false);
  setDefaultNavigationBar();
}

void PXAboutUSViewController::buildHeader(double width, double screenWidth) {
  auto header = std::make_unique<kit::View>(kit::Rect{0, 0, width, 203});
  header->setBackgroundColor(kit::Color::fromARGB(kPageColor));
  header->setAutoresizingMask(kit::kFlexibleWidth);
  header->setName("tableHeaderView");

  auto icon = std::make_unique<kit::ImageView>(kit::Image::named("setting_app_icon"));
  icon->setFrame({(width - 65) / 2, 22, 65, 65});
  icon->setBackgroundColor(kit::Color::clear());
  header->addSubview(std::move(icon));

  auto version = std::make_unique<kit::Label>(kit::Rect{0, 97, width, 16});
  version->setText(std::string("当前版本") + PXSystemService::sharedInstance().versionString() + "");
  version->setFont(kit::Font::system(15));
  version->setTextColor(kit::Color::fromARGB(kTextColor));
  version->setTextAlignment(kit::TextAlign::kCenter);
  version->setBackgroundColor(kit::Color::clear());
  version->setName("versionLabel");
  versionLabel_ = header->addSubview(std::move(version));

  auto agreement = std::make_unique<kit::Button>(kit::Rect{(screenWidth - 270) / 2, versionLabel_->frame().maxY() + 20, 270, 40});
  agreement->setBackgroundColor(kit::Color::clear());
  agreement->setClipsToBounds(true);
  agreement->layer()->setBorderWidth(1 / kit::Screen::main().scale());
  agreement->layer()->setBorderColor(kit::Color::fromARGB(0xFFCECECE));
  agreement->setTitle("许可及服务协议", kit::ControlState::kNormal);
  agreement->setTitleColor(kit::Color::fromARGB(0xFF4E9DFE), kit::ControlState::kNormal);
  agreement->titleLabel()->setFont(kit::Font::named("STHeitiSC-Light", 15));
  agreement->setName("protocolButton");
  // Safe: the button belongs to this screen's view tree.
  agreement->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { protocolButtonClicked(); });
  protocolButton_ = header->addSubview(std::move(agreement));
  tableHeaderView_ = baseView()->addSubview(std::move(header));
}

void PXAboutUSViewController::buildFooter(double screenWidth) {
  auto footer = std::make_unique<kit::View>();
  footer->setBackgroundColor(kit::Color::fromARGB(kPageColor));
  footer->setAutoresizingMask(kit::kFlexibleTopMargin);
  footer->setName("tableFootView");

  kit::Label* caption = addFootLabel<kit::Label>(*footer, "意见反馈邮箱：");
  emailLabel_ = addFootLabel<kit::CopyableLabel>(*footer, kPXSupportEmail);
  emailLabel_->setCopyableLabelDelegate(this);
  emailLabel_->setName("emailLabel");
  const double captionWidth = caption->frame().width;
  const double emailWidth = emailLabel_->frame().width;
  caption->setFrame({(screenWidth - captionWidth - emailWidth) / 2, 0, captionWidth, 23});
  emailLabel_->setFrame({caption->frame().maxX(), 0, emailWidth, 23});

  auto publisher = std::make_unique<kit::Label>(kit::Rect{0, 25, screenWidth, 13});
  publisher->setText(kPXPublisherName);
  publisher->setFont(kit::Font::named("STHeitiSC-Medium", 12));
  publisher->setTextColor(kit::Color::fromARGB(kTextColor));
  publisher->setTextAlignment(kit::TextAlign::kCenter);
  publisher->setBackgroundColor(kit::Color::clear());
  const double height = footer->addSubview(std::move(publisher))->frame().maxY() + 10;
  footer->setFrame({0, baseView()->bounds().height - height, screenWidth, height});
  tableFootView_ = baseView()->addSubview(std::move(footer));
}

void PXAboutUSViewController::protocolButtonClicked() {
  navigationController()->pushViewController(kit::ViewController::create<PXAboutViewController>(), /*animated=*/true);
}

std::string PXAboutUSViewController::stringToCopyForCopyableLabel(kit::CopyableLabel& label) { return label.text(); }

kit::Rect PXAboutUSViewController::copyMenuTargetRectInCopyableLabelCoordinates(kit::CopyableLabel& label) {
  return label.bounds();
}
