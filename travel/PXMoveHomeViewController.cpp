#include "travel/PXMoveHomeViewController.h"

#include <algorithm>
#include <cmath>

#include "core/PXBuildConstants.h"
#include "core/PXNotification.h"
#include "core/kit/PXTextMeasure.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/messages/PXMessageHandler.h"
#include "core/messages/PXMessageScreen.h"
#include "core/move/PXMoveContext.h"
#include "core/social/PXTencentOpenHandle.h"
#include "core/social/PXWeiboOpenHandle.h"
#include "kit/base/MainQueue.h"
#include "kit/base/WorkerQueue.h"
#include "kit/gui/Label.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "travel/PXTrackListViewController.h"
#include "ui/base/PXViewControllerScreen.h"
#include "ui/share/PXAppShare.h"

namespace {

constexpr double kButtonSide = 70;
constexpr double kPanelHeight = 180;
constexpr double kTimeButtonHeight = 20;
constexpr auto kRefreshInterval = std::chrono::seconds(60);

std::unique_ptr<kit::Label> captionLabel(const kit::Rect& frame, const char* text, uint32_t argb,
                                         kit::TextAlign align) {
  auto label = std::make_unique<kit::Label>(frame);
  label->setBackgroundColor(kit::Color::clear());
  label->setTextColor(kit::Color::fromARGB(argb));
  label->setFont(kit::Font::named("STHeitiSC-Light", 13));
  label->setTextAlignment(align);
  label->setText(text);
  return label;
}

}  // namespace

PXMoveHomeViewController::PXMoveHomeViewController() = default;
PXMoveHomeViewController::~PXMoveHomeViewController() = default;

void PXMoveHomeViewController::registerNotifications() {
  observe(PXNotification::kMoveIdChange, [this](const kit::Notification& notification) {
    const kit::Value& moveId = notification.userInfo["move_id"];
    updateTrackTimeWithFinishStatus(moveId.isNull() || moveId.intValue() < 1);
  });
}

void PXMoveHomeViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  setRightBarShareButton();
  // After a memory warning the content is kept and comes back as it was.
  if (nightWalkButton_) return;
  buildLayout();
  checkUnfinishedMove();
  if (!PXTencentOpenHandle::sharedInstance().isQQAuth())
    PXTencentOpenHandle::sharedInstance().tencentOauth();
  if (!PXWeiboOpenHandle::sharedInstance().isWeiboAuth())
    PXWeiboOpenHandle::sharedInstance().weiboAuth();
}

kit::Button* PXMoveHomeViewController::addMoveButton(kit::View& parent, int tag, double x, double y,
                                                     const char* image, const char* caption) {
  auto button = std::make_unique<kit::Button>(kit::Rect{x, y, kButtonSide, kButtonSide});
  button->setTag(tag);
  button->setBackgroundColor(kit::Color::clear());
  button->setBackgroundImage(kit::Image::named(image), kit::ControlState::kNormal);
  button->setBackgroundImage(kit::Image::named(image), kit::ControlState::kHighlighted);
  // Safe: the button belongs to this screen's view tree.
  button->addAction(kit::ControlEvent::kTouchUpInside,
                    [this](kit::Control& sender) { moveButtonClick(sender.tag()); });
  kit::Button* raw = parent.addSubview(std::move(button));
  parent.addSubview(captionLabel({x, y + kButtonSide + 10, kButtonSide, 13}, caption, 0xff5c5c5e,
                                 kit::TextAlign::kCenter));
  return raw;
}

std::unique_ptr<kit::Button> PXMoveHomeViewController::makeTimeButton() const {
  auto button = std::make_unique<kit::Button>(kit::Rect{0, 0, kButtonSide, kTimeButtonHeight});
  const kit::Image background = kit::Image::named("move_home_time").resizable({5, 10, 5, 10});
  button->setBackgroundImage(background, kit::ControlState::kNormal);
  button->setBackgroundImage(background, kit::ControlState::kHighlighted);
  button->setTitleColor(kit::Color::fromARGB(0xffec8031), kit::ControlState::kNormal);
  button->titleLabel()->setFont(kit::Font::system(11));
  button->setHidden(true);
  return button;
}

void PXMoveHomeViewController::buildLayout() {
  kit::View& base = *baseView();
  base.setBackgroundColor(kit::Color::fromARGB(0xfffafafa));
  const double width = base.bounds().width;
  const double gap = (width - 2 * kButtonSide) / 3;
  const double firstX = gap - 10;
  const double secondX = firstX + kButtonSide + gap;

  auto panel = std::make_unique<kit::View>(kit::Rect{0, 0, width, kPanelHeight});
  panel->setBackgroundColor(kit::Color::white());
  panel->setName("upperPanel");
  kit::View* upper = base.addSubview(std::move(panel));
  upper->addSubview(
      captionLabel({15, 15, width - 30, 13}, "您可以关心他人", 0xffa1a1a1, kit::TextAlign::kLeft));
  trackButton_ = addMoveButton(*upper, kTrackTag, firstX, 47, "move_home_loucs", "好友轨迹");
  auto dot = std::make_unique<kit::View>(kit::Rect{trackButton_->frame().maxX() - 9, 50, 10, 10});
  dot->setBackgroundColor(kit::Color::fromARGB(0xfff6575c));
  dot->layer()->setCornerRadius(5);
  dot->setHidden(true);
  dot->setName("trackDotView");
  trackDotView_ = upper->addSubview(std::move(dot));
  addFriendsButton_ =
      addMoveButton(*upper, kAddFriendsTag, secondX, 47, "move_home_friend", "好友列表");
  const double px = 1 / kit::Screen::main().scale();
  auto separator = std::make_unique<kit::View>(kit::Rect{0, kPanelHeight - px, width, px});
  separator->setBackgroundColor(kit::Color::fromARGB(0xffdcdcdc));
  upper->addSubview(std::move(separator));

  base.addSubview(
      captionLabel({15, 205, width - 30, 13}, "选择出行方式", 0xffa1a1a1, kit::TextAlign::kLeft));
  nightWalkButton_ = addMoveButton(base, kNightWalkTag, firstX, 233, "move_home_walk", "走夜路");
  nightCarButton_ = addMoveButton(base, kNightCarTag, secondX, 233, "move_home_car", "搭夜车");
  // 10 below the captions, which end 23 below their buttons.
  const double timeY = 233 + kButtonSide + 10 + 13 + 10;
  for (auto [button, under, name] :
       {std::tuple{&nightWalkTimeButton_, nightWalkButton_, "nightWalkTimeButton"},
        std::tuple{&nightCarTimeButton_, nightCarButton_, "nightCarTimeButton"}}) {
    std::unique_ptr<kit::Button> time = makeTimeButton();
    time->setFrame({under->frame().x, timeY, kButtonSide, kTimeButtonHeight});
    time->setName(name);
    *button = base.addSubview(std::move(time));
  }
}

void PXMoveHomeViewController::checkUnfinishedMove() {
  PXMessageHandler* store = &PXMessageHandler::sharedInstance();
  auto apply = kit::bindToMainQueue(weakFactory_.weakPtr(), [this](bool unfinished) {
    // Safe: bindToMainQueue runs this only while the screen lives; the dot
    // may be gone after a tap on the friends' tracks.
    if (unfinished && trackDotView_) trackDotView_->setHidden(false);
  });
  kit::WorkerQueue::post([store, apply] { apply(store->hasUnfinishedMove()); });
}

void PXMoveHomeViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  setDefaultNavigationBar();
  showMoveLeftTimeIfNeed();
}

void PXMoveHomeViewController::viewWillDisappear(bool animated) {
  PXBaseViewController::viewWillDisappear(animated);
  refreshTimer_.stop();
}

void PXMoveHomeViewController::showMoveLeftTimeIfNeed() {
  updateTrackTimeWithFinishStatus(PXMoveContext::sharedInstance().move_id() < 1);
}

std::string PXMoveHomeViewController::timeText(int64_t secondsLeft) {
  const bool overdue = secondsLeft < 0;
  const int64_t seconds = overdue ? -secondsLeft : secondsLeft;
  const int64_t hours = seconds / 3600;
  const int64_t minutes = std::max<int64_t>(1, (seconds % 3600 + 59) / 60);
  const std::string head = overdue ? "超时" : "剩余";
  if (hours >= 1) return head + std::to_string(hours) + "小时" + std::to_string(minutes) + "分钟";
  return head + std::to_string(minutes) + "分钟";
}

void PXMoveHomeViewController::updateTrackTimeWithFinishStatus(bool finished) {
  if (!nightWalkTimeButton_) return;
  if (finished) {
    refreshTimer_.stop();
    nightWalkTimeButton_->setHidden(true);
    nightCarTimeButton_->setHidden(true);
    return;
  }
  PXMoveContext& context = PXMoveContext::sharedInstance();
  const int64_t left = int64_t{context.latest_expect()} + context.start_time() -
                       kit::Time::now().wholeSecondsSince1970();
  const std::string text = timeText(left);
  kit::Button* shown = nullptr;
  kit::Button* under = nullptr;
  if (context.type() == 1) {
    shown = nightWalkTimeButton_;
    under = nightWalkButton_;
    nightCarTimeButton_->setHidden(true);
  } else if (context.type() == 2) {
    shown = nightCarTimeButton_;
    under = nightCarButton_;
    nightWalkTimeButton_->setHidden(true);
  }
  if (shown) {
    shown->setHidden(false);
    shown->setTitle(text, kit::ControlState::kNormal);
    const double textWidth =
        sizeWithFontAlt(text, kit::Font::system(11), {0, kTimeButtonHeight}).width;
    const double width = std::max(kButtonSide, textWidth + 10);
    const kit::Rect frame = shown->frame();
    shown->setFrame({under->frame().midX() - width / 2, frame.y, width, frame.height});
  }
  // Safe: the timer belongs to this screen.
  refreshTimer_.start(kRefreshInterval, [this] { updateTrackTimeWithFinishStatus(false); });
}

void PXMoveHomeViewController::moveButtonClick(int tag) {
  std::unique_ptr<kit::ViewController> next;
  switch (tag) {
    case kTrackTag: {
      if (trackDotView_) trackDotView_->removeFromSuperview();
      trackDotView_ = nullptr;
      next = kit::ViewController::create<PXTrackListViewController>();
      next->setTitle("亲人足迹");
      break;
    }
    case kAddFriendsTag:
      next = PXViewControllerScreen::controllerOf(
          PXScreenRegistry::sharedInstance().create(kCircleScreen));
      break;
    case kNightWalkTag:
    case kNightCarTag: {
      const bool walk = tag == kNightWalkTag;
      const std::string title = walk ? "走夜路" : "搭夜车";
      next = PXViewControllerScreen::controllerOf(PXScreenRegistry::sharedInstance().create(
          walk ? PXMessageScreen::kWalkNight : PXMessageScreen::kCar,
          kit::Value{{"title", title}}));
      if (next) next->setTitle(title);
      break;
    }
    default:
      return;
  }
  kit::NavigationController* navigation = navigationController();
  if (navigation && next) navigation->pushViewController(std::move(next), true);
}

void PXMoveHomeViewController::rightBarButtonItemPressed(kit::Control& /*sender*/) {
  shareAlertView_ = std::make_unique<PXSettingShareAlertView>();
  shareAlertView_->setDelegate(weakFactory_.weakPtr());
  shareAlertView_->show();
}

void PXMoveHomeViewController::shareWithType(unsigned type) {
  PXAppShare::Texts texts;
  texts.title = "Tollan安全出行，你不再是一个人出行了";
  texts.description = "实时路径关注，实时预警，安全出行的必备伙伴";
  texts.qqTitle = texts.title;
  texts.qqDescription = texts.description;
  PXAppShare::shareWithType(type, texts, weakFactory_.weakPtr());
}

void PXMoveHomeViewController::loginSuccess(PXSNSOpenHandle& /*handle*/) {
  PXAppShare::postWeiboIfSharing();
}
