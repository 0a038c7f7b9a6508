#include "account/PXModifyUserInfoViewController.h"

#include "core/launch/PXScreenRegistry.h"
#include "core/social/PXWechatOpenHandle.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "ui/base/PXViewControllerScreen.h"

namespace {

constexpr uint32_t kPageColor = 0xFFF8F8F8;
constexpr uint32_t kTextColor = 0xFF5C5C5E;
constexpr uint32_t kLineColor = 0xFFDADADA;

bool isScale3() { return kit::Screen::main().scale() == 3; }
double rowHeight() { return isScale3() ? 50 : 40; }
double fontSize() { return isScale3() ? 18 : 16; }
double onePixel() { return 1 / kit::Screen::main().scale(); }

void addLine(kit::View& parent, double x, double y) {
  auto line = std::make_unique<kit::View>(kit::Rect{x, y, kit::Screen::main().bounds().width - x, onePixel()});
  line->setBackgroundColor(kit::Color::fromARGB(kLineColor));
  parent.addSubview(std::move(line));
}

std::unique_ptr<kit::ImageView> arrow(double x, double y) {
  auto view = std::make_unique<kit::ImageView>(kit::Image::named("home_icon_arrow_normal"));
  view->setFrame({x, y, 8, 14});
  view->setBackgroundColor(kit::Color::clear());
  return view;
}

}  // namespace

PXModifyUserInfoViewController::PXModifyUserInfoViewController() = default;
PXModifyUserInfoViewController::~PXModifyUserInfoViewController() = default;

void PXModifyUserInfoViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  baseView()->setBackgroundColor(kit::Color::fromARGB(kPageColor));

  const double W = kit::Screen::main().bounds().width;
  const double B = rowHeight();
  const double F = fontSize();
  const double P = onePixel();
  kit::View& base = *baseView();

  addLine(base, 0, 15);
  auto header = std::make_unique<kit::Button>(kit::Rect{0, 15 + P, W, B + 15});
  header->setBackgroundColor(kit::Color::white());
  header->setName("baseInfoButton");
  // Safe: the button belongs to this screen's view tree.
  header->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { baseInfoButtonClicked(); });

  auto avatar = std::make_unique<kit::ImageView>();
  avatar->setFrame({15, 7.5, B, B});
  avatar->setBackgroundColor(kit::Color::clear());
  avatar->layer()->setCornerRadius(B / 2);
  avatar->setClipsToBounds(true);
  avatarUserImageView_ = header->addSubview(std::move(avatar));

  auto name = std::make_unique<kit::Label>(kit::Rect{B + 25, (B + 9 - 2 * F) / 2, W - 100, F + 2});
  name->setBackgroundColor(kit::Color::clear());
  name->setTextColor(kit::Color::fromARGB(kTextColor));
  name->setFont(kit::Font::system(F));
  userNameLabel_ = header->addSubview(std::move(name));

  auto phone = std::make_unique<kit::Label>(kit::Rect{B + 25, userNameLabel_->frame().maxY() + 6, W - 100, F - 1});
  phone->setBackgroundColor(kit::Color::clear());
  phone->setTextColor(kit::Color::fromARGB(kTextColor));
  phone->setFont(kit::Font::named("Helvetica", F - 2));
  phoneLabel_ = header->addSubview(std::move(phone));
  header->addSubview(arrow(W - 23, (B + 1) / 2));
  headerButton_ = base.addSubview(std::move(header));

  double y = headerButton_->frame().maxY();
  addLine(base, 0, y);
  y += 10;
  addLine(base, 0, y);
  y += P;
  addEntry(y, "我的车辆", &PXModifyUserInfoViewController::myVehiclesButtonClicked);
  addLine(base, 15, y += B);
  addEntry(y += P, "我的驾照", &PXModifyUserInfoViewController::myDriveCardButtonClicked);
  addLine(base, 15, y += B);
  addEntry(y += P, "我的身份证", &PXModifyUserInfoViewController::myCardButtonClicked);
  addLine(base, 0, y += B);
  y += 10;
  addLine(base, 0, y);
  addEntry(y += P, "设置", &PXModifyUserInfoViewController::settingButtonClicked);
  addLine(base, 0, y += B);
  // Which entries exist is decided once, here.
  if (PXWechatOpenHandle::sharedInstance().isWechatAvaliable()) {
    y += 10;
    addLine(base, 0, y);
    addEntry(y += P, "微信反馈", &PXModifyUserInfoViewController::wechatFeedbackButtonClicked);
    addLine(base, 0, y += B);
  }
}

kit::Button* PXModifyUserInfoViewController::addEntry(double y, const std::string& title,
                                                     void (PXModifyUserInfoViewController::*action)()) {
  const double W = kit::Screen::main().bounds().width;
  const double B = rowHeight();
  auto button = std::make_unique<kit::Button>(kit::Rect{0, y, W, B});
  button->setBackgroundColor(kit::Color::white());
  auto label = std::make_unique<kit::Label>(kit::Rect{15, 0, W - 100, B});
  label->setBackgroundColor(kit::Color::clear());
  label->setTextColor(kit::Color::fromARGB(kTextColor));
  label->setFont(kit::Font::named("STHeitiSC-Light", fontSize()));
  label->setText(title);
  button->addSubview(std::move(label));
  button->addSubview(arrow(W - 23, (B - 14) / 2));
  button->setName(title);
  // Safe: the button belongs to this screen's view tree.
  button->addAction(kit::ControlEvent::kTouchUpInside, [this, action](kit::Control&) { (this->*action)(); });
  kit::Button* raw = baseView()->addSubview(std::move(button));
  entryButtons_.push_back(raw);
  return raw;
}

void PXModifyUserInfoViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  setDefaultNavigationBar();
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  const kit::Image placeholder =
      kit::Image::named(store.gender() == 1 ? "login_avatar_male" : "login_avatar_female");
  const PXLiteStorage::Text avatar = store.user_avatar();
  if (PXLiteStorage::isEmptyText(avatar)) {
    avatarUserImageView_->setImage(placeholder);
  } else {
    avatarUserImageView_->setImageWithURL(*avatar, placeholder);
  }
  userNameLabel_->setText(store.user_name().value_or(""));
  phoneLabel_->setText(store.phone().value_or(""));
}

void PXModifyUserInfoViewController::pushRegistered(const std::string& name) {
  if (!navigationController()) return;
  std::unique_ptr<kit::ViewController> screen =
      PXViewControllerScreen::controllerOf(PXScreenRegistry::sharedInstance().create(name));
  if (screen) navigationController()->pushViewController(std::move(screen), /*animated=*/true);
}

void PXModifyUserInfoViewController::baseInfoButtonClicked() { pushRegistered("PXModifyBaseInfoViewController"); }
void PXModifyUserInfoViewController::myVehiclesButtonClicked() { pushRegistered(kVehiclesScreen); }
void PXModifyUserInfoViewController::myDriveCardButtonClicked() { pushRegistered(kDriveLicenseScreen); }
void PXModifyUserInfoViewController::myCardButtonClicked() { pushRegistered(kIdentityScreen); }
void PXModifyUserInfoViewController::settingButtonClicked() { pushRegistered("PXSettingViewController"); }

void PXModifyUserInfoViewController::wechatFeedbackButtonClicked() {
  alertView_ = std::make_unique<PXWechatOpenMaskAlertView>();
  alertView_->setDelegate(weakFactory_.weakPtr());
  alertView_->show();
}

void PXModifyUserInfoViewController::confirm2WechatOpen() {
  PXWechatOpenHandle::sharedInstance().sendProfileRequest();
}
