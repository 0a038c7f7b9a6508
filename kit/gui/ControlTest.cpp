#include "kit/gui/Control.h"

#include <gtest/gtest.h>

#include "kit/gui/Application.h"
#include "kit/gui/Button.h"
#include "kit/gui/GestureRecognizer.h"
#include "kit/gui/Label.h"
#include "kit/gui/Window.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

class ControlTest : public ::testing::Test {
 protected:
  ControlTest() {
    window_.makeKeyAndVisible();
    button_ = window_.addSubview(std::make_unique<Button>(Rect{100, 100, 80, 40}));
    for (unsigned event : {ControlEvent::kTouchDown, ControlEvent::kTouchUpInside, ControlEvent::kTouchUpOutside,
                           ControlEvent::kTouchDragExit, ControlEvent::kTouchCancel}) {
      button_->addAction(event, [this, event](Control&) { events_.push_back(event); });
    }
  }

  testing::TestEnvironment env_;
  Window window_;
  Button* button_ = nullptr;
  std::vector<unsigned> events_;
};

TEST_F(ControlTest, TapSendsTouchDownThenUpInside) {
  EXPECT_TRUE(testing::tap(button_));
  EXPECT_EQ(events_, (std::vector<unsigned>{ControlEvent::kTouchDown, ControlEvent::kTouchUpInside}));
  EXPECT_FALSE(button_->isHighlighted());
}

TEST_F(ControlTest, DraggingFarAwayEndsOutside) {
  testing::drag(button_, {0, 200});
  EXPECT_EQ(events_, (std::vector<unsigned>{ControlEvent::kTouchDown, ControlEvent::kTouchDragExit,
                                            ControlEvent::kTouchUpOutside}));
}

TEST_F(ControlTest, HiddenDisabledOrCoveredButtonsDoNotReact) {
  struct Case {
    const char* name;
    std::function<void(Button&, Window&)> setUp;
  };
  const Case kCases[] = {
      {"hidden", [](Button& b, Window&) { b.setHidden(true); }},
      {"disabled", [](Button& b, Window&) { b.setEnabled(false); }},
      {"interaction off", [](Button& b, Window&) { b.setUserInteractionEnabled(false); }},
      {"covered by a sibling", [](Button&, Window& w) { w.addSubview(std::make_unique<View>(Rect{0, 0, 320, 568})); }},
      {"covered by an alert window", [](Button&, Window&) {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::TestEnvironment env;
    Window window;
    window.makeKeyAndVisible();
    auto* button = window.addSubview(std::make_unique<Button>(Rect{100, 100, 80, 40}));
    int taps = 0;
    button->addAction(ControlEvent::kTouchUpInside, [&](Control&) { ++taps; });
    Window veil;
    veil.setWindowLevel(Window::kLevelAlert);
    veil.setBackgroundColor(Color::fromARGB(0xB3000000));
    if (std::string(c.name) == "covered by an alert window") veil.setHidden(false);
    c.setUp(*button, window);
    EXPECT_FALSE(testing::tap(button));
    EXPECT_EQ(taps, 0);
  }
}

// Hears the touches that end in it or come up the responder chain to it.
struct TouchRecorder : View {
  std::vector<const View*> ended;
  void touchesEnded(const Touch& touch) override { ended.push_back(touch.view); }
};

// A control acts on a touch that began on itself or on a subview that takes
// no touches; one that began on a subview that takes touches (a card on a
// full-screen veil) travels up the responder chain without being its tap.
TEST_F(ControlTest, ActsOnlyOnTouchesThatBeganOnItOrOnASubviewThatTakesNone) {
  auto* host = window_.addSubview(std::make_unique<TouchRecorder>());
  host->setFrame(window_.bounds());
  auto* veil = host->addSubview(std::make_unique<Control>());
  veil->setFrame(window_.bounds());
  int veilTaps = 0;
  veil->addAction(ControlEvent::kTouchDown | ControlEvent::kTouchUpInside, [&](Control&) { ++veilTaps; });
  auto* card = veil->addSubview(std::make_unique<View>(Rect{40, 200, 240, 160}));
  auto* text = card->addSubview(std::make_unique<Label>(Rect{0, 0, 240, 40}));
  text->setText("暗号");
  auto* caption = veil->addSubview(std::make_unique<Label>(Rect{40, 400, 240, 40}));
  auto* cardButton = card->addSubview(std::make_unique<Button>(Rect{20, 100, 200, 40}));
  int cardButtonTaps = 0;
  cardButton->addAction(ControlEvent::kTouchUpInside, [&](Control&) { ++cardButtonTaps; });

  EXPECT_FALSE(testing::isReachable(*veil));  // its centre is the card's
  EXPECT_TRUE(testing::tap(card));
  EXPECT_TRUE(testing::tap(text));  // the label passes the touch to the card, which takes it
  testing::drag(card, {0, 5});
  EXPECT_EQ(veilTaps, 0);
  EXPECT_FALSE(veil->isHighlighted());
  // Not lost either: the touches the card does not handle went on up the chain.
  EXPECT_EQ(host->ended, (std::vector<const View*>{card, card, card}));

  EXPECT_TRUE(testing::tap(cardButton));
  EXPECT_EQ(cardButtonTaps, 1);
  EXPECT_EQ(veilTaps, 0);
  cardButton->setEnabled(false);  // a disabled button passes its touch on, still not the veil's
  testing::tapAt(testing::screenCenterOf(*cardButton));
  EXPECT_EQ(veilTaps, 0);

  EXPECT_TRUE(testing::tap(caption));  // takes no touches: the veil's own
  EXPECT_EQ(veilTaps, 2);              // touch down and up inside
  testing::tapAt({10, 10});
  EXPECT_EQ(veilTaps, 4);
}

TEST_F(ControlTest, AnActionThatDestroysItsButtonStopsTheRest) {
  int later = 0;
  button_->addAction(ControlEvent::kTouchUpInside, [](Control& sender) { sender.removeFromSuperview(); });
  button_->addAction(ControlEvent::kTouchUpInside, [&](Control&) { ++later; });
  testing::tap(button_);
  EXPECT_EQ(later, 0);
  EXPECT_TRUE(window_.subviews().empty());
}

TEST_F(ControlTest, EnlargedTouchAreaNeedsAllFourEdges) {
  const Point above{140, 92};  // 8 points above the top edge
  int taps = 0;
  button_->addAction(ControlEvent::kTouchUpInside, [&](Control&) { ++taps; });
  testing::tapAt(above);
  EXPECT_EQ(taps, 0);
  button_->setEnlargedTouchEdges(10, 10, 10, std::nullopt);
  testing::tapAt(above);
  EXPECT_EQ(taps, 0);
  button_->setEnlargedTouchEdges(10, 10, 10, 10);
  EXPECT_EQ(button_->enlargedRect(), (Rect{-10, -10, 100, 60}));
  testing::tapAt(above);
  EXPECT_EQ(taps, 1);
  button_->setHidden(true);
  testing::tapAt(above);
  EXPECT_EQ(taps, 1);
}

TEST_F(ControlTest, TitlesAndImagesFallBackToTheNormalState) {
  button_->setTitle("确定", ControlState::kNormal);
  button_->setTitleColor(Color::fromARGB(0xFF5897D5), ControlState::kNormal);
  button_->setTitleColor(Color::white(), ControlState::kHighlighted);
  button_->setHighlighted(true);
  EXPECT_EQ(button_->currentTitle(), "确定");
  EXPECT_EQ(button_->currentTitleColor(), Color::white());
  button_->setHighlighted(false);
  button_->setSelected(true);
  EXPECT_EQ(button_->currentTitleColor(), Color::fromARGB(0xFF5897D5));
  EXPECT_FALSE(button_->titleForState(ControlState::kSelected));
}

TEST_F(ControlTest, TitleIsMeasuredAgainWhenItsLabelChangesAfterLayout) {
  button_->setTitle("知道了", ControlState::kNormal);
  Label* label = button_->titleLabel();  // lays the button out with the default font
  label->setFont(Font::system(24));
  window_.layoutIfNeeded();
  EXPECT_EQ(label->frame().width, label->sizeThatFits({0, 0}).width);
  EXPECT_EQ(label->frame().height, label->sizeThatFits({0, 0}).height);

  label->setFont(Font::system(12));  // smaller again: the title stays centred
  window_.layoutIfNeeded();
  EXPECT_EQ(label->frame().width, label->sizeThatFits({0, 0}).width);
  EXPECT_DOUBLE_EQ(label->frame().midX(), 40);
}

TEST_F(ControlTest, TapRecognizersOfAncestorsLeaveControlsAlone) {
  int recognized = 0;
  window_.addGestureRecognizer(std::make_unique<TapGestureRecognizer>([&](GestureRecognizer& g) {
    if (g.state() == GestureRecognizer::State::kEnded) ++recognized;
  }));
  testing::tap(button_);
  EXPECT_EQ(recognized, 0);
  EXPECT_EQ(events_.back(), ControlEvent::kTouchUpInside);
  testing::tapAt({10, 500});
  EXPECT_EQ(recognized, 1);
}

TEST_F(ControlTest, RecognizerRemovedAfterItsTapIsForgottenByTheWindow) {
  View* plain = window_.addSubview(std::make_unique<View>(Rect{0, 300, 100, 100}));
  GestureRecognizer* recognizer = plain->addGestureRecognizer(std::make_unique<TapGestureRecognizer>());
  testing::tap(plain);
  plain->removeGestureRecognizer(recognizer);
  // The window's touch state must not point at the destroyed recognizer
  // (the address sanitizer reports its use otherwise).
  plain->removeFromSuperview();
  testing::tapAt({10, 500});
}

TEST_F(ControlTest, LongPressBeginsOnceAfterHalfASecond) {
  View* plain = window_.addSubview(std::make_unique<View>(Rect{0, 300, 100, 100}));
  std::vector<GestureRecognizer::State> states;
  plain->addGestureRecognizer(std::make_unique<LongPressGestureRecognizer>(
      [&](GestureRecognizer& g) { states.push_back(g.state()); }));
  testing::longPress(plain, env_);
  EXPECT_EQ(states, (std::vector<GestureRecognizer::State>{GestureRecognizer::State::kBegan,
                                                             GestureRecognizer::State::kEnded}));
  states.clear();
  testing::tap(plain);
  EXPECT_TRUE(states.empty());
}

}  // namespace
}  // namespace kit
