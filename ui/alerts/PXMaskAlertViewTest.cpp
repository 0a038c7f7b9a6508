#include "ui/alerts/PXMaskAlertView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/PXNotification.h"
#include "core/net/PXSignInAlert.h"
#include "core/system/PXAlarmGate.h"
#include "core/system/PXModalAlert.h"
#include "kit/gui/Application.h"
#include "kit/gui/ImageLibrary.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/GoldenImage.h"
#include "kit/testing/PixelCompare.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/alerts/PXAlarmEntrance.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/alerts/PXMaskAlertViewManager.h"

namespace {

// Records what the alerts tell it: "cancel:<alert>" and "<alert>:<index>".
class RecordingDelegate : public PXMaskAlertViewDelegate {
 public:
  void maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) override {
    calls.push_back(name(alert) + ":" + std::to_string(index));
    if (onClick) onClick(alert, index);
  }
  void maskAlertViewCancel(PXMaskAlertView& alert) override { calls.push_back("cancel:" + name(alert)); }

  static std::string name(PXMaskAlertView& alert) { return std::any_cast<std::string>(alert.context); }

  std::vector<std::string> calls;
  std::function<void(PXMaskAlertView&, long)> onClick;
  kit::WeakPtrFactory<RecordingDelegate> weakFactory{this};
};

class PXMaskAlertViewTest : public PXScreenTest {
 protected:
  kit::WeakPtr<PXMaskAlertView> showAlert(const std::string& name, std::vector<std::string> others = {"确定"},
                                          std::string title = "提示", std::string message = "内容") {
    auto alert = std::make_unique<PXMaskAlertView>(title, "", message, delegate.weakFactory.weakPtr(), "取消",
                                                   std::move(others));
    alert->context = name;
    kit::WeakPtr<PXMaskAlertView> shown = PXMaskAlertView::show(std::move(alert));
    env().runUntilIdle();
    return shown;
  }
  std::vector<bool> visibility() const {
    std::vector<bool> v;
    for (PXMaskAlertView* a : alerts()) v.push_back(a->isWindowVisible());
    return v;
  }

  RecordingDelegate delegate;
};

TEST_F(PXMaskAlertViewTest, ButtonsShareTheBoxWidthAndReportTheirIndexes) {
  struct Case {
    const char* name;
    std::vector<std::string> others;
    std::vector<int> tags;  // of the other buttons
  };
  const Case kCases[] = {
      {"cancel only", {}, {}},
      {"one other", {"确定"}, {101}},
      {"three others", {"一", "二", "三"}, {101, 102, 103}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PXMaskAlertView* alert = showAlert(c.name, c.others).get();
    ASSERT_NE(alert, nullptr);
    const double W = 280;  // 320 - 20 x scale 2
    EXPECT_EQ(alert->backgroundView()->frame().width, W);
    const double b = W / static_cast<double>(c.others.size() + 1);
    ASSERT_EQ(alert->buttons().size(), c.others.size() + 1);
    for (size_t i = 0; i < alert->buttons().size(); ++i) {
      EXPECT_EQ(alert->buttons()[i]->frame().x, b * static_cast<double>(i));
      EXPECT_EQ(alert->buttons()[i]->frame().width, b);
      if (i > 0) {
        EXPECT_EQ(alert->buttons()[i]->tag(), c.tags[i - 1]);
      }
    }
    // The cancel button always has its divider, even alone.
    ASSERT_NE(alert->cancelButton()->verticalLine(), nullptr);
    EXPECT_DOUBLE_EQ(alert->cancelButton()->verticalLine()->frame().maxX(), b);

    const int last = static_cast<int>(c.others.size());
    delegate.calls.clear();
    ASSERT_TRUE(tapAlertButton(last));
    if (last == 0) {
      EXPECT_EQ(delegate.calls, (std::vector<std::string>{"cancel:cancel only", "cancel only:0"}));
    } else {
      EXPECT_EQ(delegate.calls, (std::vector<std::string>{std::string(c.name) + ":" + std::to_string(last)}));
    }
    EXPECT_TRUE(alerts().empty());
  }
}

TEST_F(PXMaskAlertViewTest, LaysOutTitleMessageAndLineFromTheTop) {
  // No title: the message starts at 20 with no pull-up.
  PXMaskAlertView* noTitle = showAlert("a", {"确定"}, "", "内容").get();
  EXPECT_TRUE(noTitle->imageView()->isHidden());
  EXPECT_EQ(noTitle->messageLabel()->frame().y, 20);
  EXPECT_EQ(noTitle->messageLabel()->frame().x, 20);
  EXPECT_EQ(noTitle->messageLabel()->frame().width, 240);
  noTitle->hide();

  // Title and message: the message is pulled up 10 points under the title.
  PXMaskAlertView* both = showAlert("b", {"确定"}, "提示", "内容").get();
  EXPECT_EQ(both->titleLabel()->frame(), kit::Rect(20, 20, 240, 17));
  EXPECT_EQ(both->messageLabel()->frame().y, 20 + 17 + 20 - 10);
  both->hide();

  // No message (blank counts as none): the line follows the title directly.
  PXMaskAlertView* noMessage = showAlert("c", {"确定"}, "提示", " \n").get();
  EXPECT_EQ(noMessage->horizonLineView()->frame().y, 20 + 17 + 20);
  const kit::Rect box = noMessage->backgroundView()->frame();
  EXPECT_EQ(box.height, 57 + 0.5 + 50);
  EXPECT_EQ(box.y, (568 - box.height) / 2);
}

TEST_F(PXMaskAlertViewTest, PictureAndCallersTitleLabelKeepTheirSizes) {
  const std::string folder = env().homePath() + "/images";
  std::filesystem::create_directories(folder);
  const std::vector<uint8_t> png = kit::Image::filled({120, 80}, kit::Color::red()).pngData();
  std::ofstream(folder + "/alert_icon@2x.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  kit::ImageLibrary::shared().setFolder(folder);

  PXMaskAlertView::Options options;
  options.titleLabel = std::make_unique<kit::Label>(kit::Rect{0, 0, 100, 30});
  options.titleLabel->setFont(kit::Font::system(12));
  auto alert = std::make_unique<PXMaskAlertView>("标题", "alert_icon", "内容", nullptr, "取消",
                                                 std::vector<std::string>{}, std::move(options));
  PXMaskAlertView* shown = PXMaskAlertView::show(std::move(alert)).get();
  EXPECT_EQ(shown->imageView()->frame(), kit::Rect(110, 20, 60, 40));
  EXPECT_EQ(shown->titleLabel()->frame(), kit::Rect(90, 80, 100, 30));
  EXPECT_EQ(shown->titleLabel()->text(), "标题");
  EXPECT_EQ(shown->titleLabel()->font(), kit::Font::system(12));
  EXPECT_EQ(shown->messageLabel()->frame().y, 80 + 30 + 20 - 10);
}

TEST_F(PXMaskAlertViewTest, CallersAttributedMessageLabelGivesTheMessageAndKeepsItsRuns) {
  kit::AttributedString text("车牌京A1234比通常少1位", kit::Font::system(16), kit::Color::black());
  text.addRun({6, 9, std::nullopt, kit::Color::red(), ""});
  PXMaskAlertView::Options options;
  options.messageLabel = std::make_unique<kit::Label>();
  options.messageLabel->setNumberOfLines(0);
  options.messageLabel->setAttributedText(text);
  auto alert = std::make_unique<PXMaskAlertView>("", "", "", nullptr, "取消", std::vector<std::string>{"确认"},
                                                 std::move(options));
  PXMaskAlertView* shown = PXMaskAlertView::show(std::move(alert)).get();
  EXPECT_EQ(shown->message(), text.text);
  ASSERT_TRUE(shown->messageLabel()->attributedText());
  ASSERT_EQ(shown->messageLabel()->attributedText()->runs.size(), 1u);
  EXPECT_EQ(shown->messageLabel()->attributedText()->runs[0].color, kit::Color::red());
  // Laid out like a message: under the top margin, with a height.
  EXPECT_EQ(shown->messageLabel()->frame().y, 20);
  EXPECT_GT(shown->messageLabel()->frame().height, 0);
}

TEST_F(PXMaskAlertViewTest, NewerAlertCoversOlderOneUntilItIsAnswered) {
  showAlert("A");
  showAlert("B");
  EXPECT_EQ(visibility(), (std::vector<bool>{false, true}));

  ASSERT_TRUE(tapAlertButton(1));
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"B:1"}));
  EXPECT_EQ(visibility(), (std::vector<bool>{true}));

  // A kept its delegate while covered.
  ASSERT_TRUE(tapAlertButton(0));
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"B:1", "cancel:A", "A:0"}));
  EXPECT_TRUE(alerts().empty());
}

TEST_F(PXMaskAlertViewTest, ThreeAlertsAnswerNewestFirst) {
  showAlert("A", {"1"});
  showAlert("B", {"1", "2"});
  showAlert("C", {"1", "2", "3"});
  EXPECT_EQ(visibility(), (std::vector<bool>{false, false, true}));
  // Only the newest takes taps: the older windows are hidden.
  EXPECT_FALSE(kit::testing::isReachable(*alerts()[0]->buttons()[1]));

  ASSERT_TRUE(tapAlertButton(3));
  EXPECT_EQ(visibility(), (std::vector<bool>{false, true}));
  ASSERT_TRUE(tapAlertButton(2));
  ASSERT_TRUE(tapAlertButton(1));
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"C:3", "B:2", "A:1"}));
  EXPECT_TRUE(alerts().empty());
}

TEST_F(PXMaskAlertViewTest, HidingAnOlderAlertRemovesOnlyThatAlert) {
  kit::WeakPtr<PXMaskAlertView> a = showAlert("A");
  kit::WeakPtr<PXMaskAlertView> b = showAlert("B");
  kit::WeakPtr<PXMaskAlertView> c = showAlert("C");

  b->hide();
  env().runUntilIdle();
  EXPECT_FALSE(b);  // the stack owned it
  ASSERT_EQ(alerts().size(), 2u);
  EXPECT_EQ(alerts()[0], a.get());
  EXPECT_EQ(alerts()[1], c.get());
  EXPECT_EQ(visibility(), (std::vector<bool>{false, true}));  // nothing visible changed

  ASSERT_TRUE(tapAlertButton(1));
  EXPECT_EQ(visibility(), (std::vector<bool>{true}));
  EXPECT_EQ(alerts()[0], a.get());
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"C:1"}));  // B was hidden without telling anyone
}

TEST_F(PXMaskAlertViewTest, HidingAnAlertThatIsNotOnTheStackChangesNothing) {
  showAlert("A");
  // Never shown.
  PXMaskAlertView loose("", "", "x", nullptr, "取消");
  loose.hide();
  EXPECT_EQ(visibility(), (std::vector<bool>{true}));

  // Hidden twice within one task: the second hide must not pop A.
  kit::WeakPtr<PXMaskAlertView> b = showAlert("B");
  b->hide();
  b->hide();
  EXPECT_EQ(visibility(), (std::vector<bool>{true}));
  EXPECT_EQ(RecordingDelegate::name(*alerts()[0]), "A");
}

TEST_F(PXMaskAlertViewTest, AnAlertShownFromADelegateCallbackStaysOnTop) {
  delegate.onClick = [](PXMaskAlertView&, long) {
    auto follow = std::make_unique<PXMaskAlertView>("", "", "next", nullptr, "好");
    follow->context = std::string("follow-up");
    PXMaskAlertView::show(std::move(follow));
  };
  showAlert("A");
  ASSERT_TRUE(tapAlertButton(1));
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(RecordingDelegate::name(*alerts()[0]), "follow-up");
  EXPECT_TRUE(alerts()[0]->isWindowVisible());
}

TEST_F(PXMaskAlertViewTest, TheStackKeepsAnAlertWhoseCallerKeptNothingAndItsDelegateIsWeak) {
  std::vector<std::string> calls;
  {
    RecordingDelegate shortLived;
    auto alert = std::make_unique<PXMaskAlertView>("", "", "x", shortLived.weakFactory.weakPtr(), "取消");
    alert->context = std::string("orphan");
    PXMaskAlertView::show(std::move(alert));
  }
  env().runUntilIdle();
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_TRUE(alerts()[0]->isWindowVisible());
  EXPECT_TRUE(tapAlertButton(0));  // its delegate is gone: nobody is told, nothing crashes
  EXPECT_TRUE(alerts().empty());
}

TEST_F(PXMaskAlertViewTest, ClearHidesEveryAlertWithoutTellingDelegates) {
  showAlert("A");
  showAlert("B");
  showAlert("C");
  PXMaskAlertViewManager::sharedInstance().clearAlertView();
  env().runUntilIdle();
  EXPECT_TRUE(alerts().empty());
  EXPECT_TRUE(delegate.calls.empty());
  for (kit::Window* w : kit::Application::shared().windows()) EXPECT_NE(w->name(), "maskAlertWindow");
}

TEST_F(PXMaskAlertViewTest, TapsBesideTheBoxAreSwallowed) {
  int appTaps = 0;
  auto* behind = window().addSubview(std::make_unique<kit::Control>());
  behind->setFrame({0, 0, 320, 60});
  behind->addAction(kit::ControlEvent::kTouchUpInside, [&](kit::Control&) { ++appTaps; });
  showAlert("A");
  kit::testing::tapAt({160, 30});
  env().runUntilIdle();
  EXPECT_EQ(appTaps, 0);
  EXPECT_EQ(alerts().size(), 1u);
  EXPECT_TRUE(delegate.calls.empty());
}

// A screen with a way to the alarm along its top, another under the middle
// of the screen (where an alert's box lies), a bell placed under an alert's
// button once it shows, and a plain button at its foot.
class EntranceScreen : public kit::ViewController, public PXAlarmEntrance {
 public:
  void viewDidLoad() override {
    const auto add = [this](kit::Rect frame, std::string name) {
      auto* button = view()->addSubview(std::make_unique<kit::Button>(frame));
      // Safe: the button belongs to this screen's view tree.
      button->addAction(kit::ControlEvent::kTouchUpInside, [this, name](kit::Control&) { taps.push_back(name); });
      return button;
    };
    top = add({0, 70, 320, 60}, "top");
    middle = add({100, 264, 120, 40}, "middle");
    bell = add({}, "bell");
    plain = add({0, 500, 320, 60}, "plain");
  }
  bool isAlarmEntrance(const kit::View& view) const override {
    return &view == top || &view == middle || &view == bell;
  }

  kit::Button* top = nullptr;
  kit::Button* middle = nullptr;
  kit::Button* bell = nullptr;
  kit::Button* plain = nullptr;
  std::vector<std::string> taps;
};

// Every alert but the alarm's own waits for the alarm: from its first moment
// on, a touch on a way to the alarm goes to that way wherever the alert lies
// (beside the box, under it, under the right end of its 好的), and never
// answers it; every other touch, the rest of 好的 included, stays the
// alert's. While the alarm is open it gives way to the alarm's own word,
// which takes every touch, and comes back once the alarm has closed.
TEST_F(PXMaskAlertViewTest, EveryAlertButTheAlarmsOwnLetsItsEntranceThroughAndHidesWhileItIsOpen) {
  auto* screen = push(std::make_unique<EntranceScreen>());
  PXMaskAlertView::Options alarmsOwn;
  alarmsOwn.waitsForAlarm = false;
  auto notice =
      std::make_unique<PXMaskAlertView>("", "", "报警未成功", delegate.weakFactory.weakPtr(),
                                        "确定", std::vector<std::string>{}, std::move(alarmsOwn));
  notice->context = std::string("A");
  PXMaskAlertView::show(std::move(notice));
  auto countdown = std::make_unique<PXMaskAlertView>("提示", "", "您已接近目的地",
                                                     delegate.weakFactory.weakPtr(), "继续保护",
                                                     std::vector<std::string>{"好的"});
  countdown->context = std::string("B");
  kit::WeakPtr<PXMaskAlertView> b = PXMaskAlertView::show(std::move(countdown));
  ASSERT_TRUE(b->window()->isAppearing());
  const kit::Rect ok = b->buttons()[1]->convertRectToView(b->buttons()[1]->bounds(), nullptr);
  screen->bell->setFrame({ok.x + ok.width * 2 / 3, ok.y - 10, ok.width / 3, ok.height + 20});
  ASSERT_TRUE(b->backgroundView()->frame().contains(kit::testing::screenCenterOf(*screen->middle)));

  for (kit::Button* button : {screen->top, screen->middle, screen->bell, screen->plain}) {
    kit::testing::tapAt(kit::testing::screenCenterOf(*button));
  }
  env().runUntilIdle();
  EXPECT_EQ(screen->taps, (std::vector<std::string>{"top", "middle", "bell"}));
  EXPECT_TRUE(delegate.calls.empty());
  EXPECT_EQ(visibility(), (std::vector<bool>{false, true}));

  std::shared_ptr<void> alarm = PXAlarmGate::sharedInstance().hold();
  EXPECT_EQ(visibility(), (std::vector<bool>{true, false}));
  EXPECT_EQ(RecordingDelegate::name(*PXMaskAlertViewManager::sharedInstance().shownAlertView()), "A");
  env().fastForwardBy(kit::Window::kModalAppearance);
  kit::testing::tapAt(kit::testing::screenCenterOf(*screen->top));
  env().runUntilIdle();
  EXPECT_EQ(screen->taps.size(), 3u) << "the alarm's own word let a touch through";
  alarm.reset();
  env().runUntilIdle();
  EXPECT_EQ(visibility(), (std::vector<bool>{false, true}));
  ASSERT_TRUE(tapAlertButton(1));
  EXPECT_EQ(delegate.calls, std::vector<std::string>{"B:1"});
}

// Nothing behind the veil shows through the box: not a QR code under the
// message, not a countdown.
TEST_F(PXMaskAlertViewTest, NothingBehindShowsThroughTheBox) {
  kit::WeakPtr<PXMaskAlertView> alert = showAlert("A", {"确定"}, "提示", "您没有安装QQ客户端，无法邀请好友");
  kit::View* box = alert->backgroundView();
  const kit::Rect frame = box->convertRectToView(box->bounds(), nullptr);
  const auto [overBlack, overWhite] = screenshotsOverBlackAndWhite();
  EXPECT_EQ(kit::testing::differingPixels(overBlack, overWhite, frame), 0)
      << "pixels of the box that change with what lies behind it";
}

// The divider on the cancel button's edge is drawing only: a touch on it
// is the cancel button's.
TEST_F(PXMaskAlertViewTest, ATouchOnTheCancelButtonsDividerCancels) {
  kit::WeakPtr<PXMaskAlertView> alert = showAlert("A");
  kit::View* divider = alert->cancelButton()->verticalLine();
  ASSERT_NE(divider, nullptr);
  kit::testing::tapAt(kit::testing::screenCenterOf(*divider));
  env().runUntilIdle();
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"cancel:A", "A:0"}));
}

TEST_F(PXMaskAlertViewTest, HighLevelAlertSitsOneLevelAbove) {
  PXMaskAlertView normal("", "", "x", nullptr, "取消");
  PXMaskAlertView::Options options;
  options.isHighLevel = true;
  PXMaskAlertView high("", "", "x", nullptr, "取消", {}, std::move(options));
  EXPECT_EQ(high.window()->windowLevel(), normal.window()->windowLevel() + 1);
  EXPECT_TRUE(high.window()->isHidden());  // until shown
}

TEST_F(PXMaskAlertViewTest, SignInLostAlertIsTheModalAlertAndItsButtonAsksForSignIn) {
  int mustLogin = 0;
  kit::ObserverToken token = kit::NotificationCenter::defaultCenter().addObserver(
      PXNotification::kUserMustLogin, [&](const kit::Notification&) { ++mustLogin; });
  EXPECT_TRUE(PXSignInAlert::rootIsNavigationStack());

  PXSignInAlert::show(PXSignInAlert::kSessionExpiredMessage);
  env().runUntilIdle();
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0]->message(), PXSignInAlert::kSessionExpiredMessage);
  EXPECT_EQ(alerts()[0]->cancelButton()->currentTitle(), PXSignInAlert::kButtonTitle);
  ASSERT_TRUE(tapAlertButton(0));
  EXPECT_EQ(mustLogin, 1);
  EXPECT_TRUE(alerts().empty());
}

TEST_F(PXMaskAlertViewTest, CorePromptsAreModalAlertsAndNoticesAreToasts) {
  std::vector<int> pressed;
  PXModalAlert::show({"提示", "您的守护人请求录音", {"取消", "查看"}, [&](int index) { pressed.push_back(index); }});
  PXModalAlert::show({"", "第二条", {"知道了"}, [&](int index) { pressed.push_back(10 + index); }});
  env().runUntilIdle();
  ASSERT_EQ(alerts().size(), 2u);
  EXPECT_EQ(alerts()[0]->message(), "您的守护人请求录音");
  ASSERT_EQ(alerts()[0]->buttons().size(), 2u);
  EXPECT_EQ(alerts()[0]->buttons()[1]->currentTitle(), "查看");

  ASSERT_TRUE(tapAlertButton(0));  // the newest first
  ASSERT_TRUE(tapAlertButton(1));
  env().runUntilIdle();
  EXPECT_EQ(pressed, (std::vector<int>{10, 1}));
  EXPECT_TRUE(alerts().empty());

  PXModalAlert::showToast("已发送");
  env().runUntilIdle();
  EXPECT_NE(PXFastServiceAlertView::sharedInstance().visibleText().find("已发送"), std::string::npos);
}

TEST_F(PXMaskAlertViewTest, LooksLikeTheGolden) {
  auto alert = std::make_unique<PXMaskAlertView>("提示", "", "确定要删除这条消息吗？删除后不能恢复。", nullptr, "取消",
                                                 std::vector<std::string>{"确定"});
  PXMaskAlertView::show(std::move(alert));
  env().runUntilIdle();
  const kit::testing::GoldenResult result = kit::testing::matchesGolden(screenshot(), "ui/mask_alert");
  EXPECT_TRUE(result) << result.message;
}

}  // namespace
