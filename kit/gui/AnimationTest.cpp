#include "kit/gui/Animation.h"

#include <gtest/gtest.h>

#include "kit/gui/Layer.h"
#include "kit/gui/View.h"
#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

class AnimationTest : public ::testing::Test {
 protected:
  testing::TestEnvironment env_;
};

TEST_F(AnimationTest, ViewAnimationAppliesAtOnceAndCompletesAfterItsDuration) {
  View view({0, 0, 10, 10});
  std::vector<bool> completions;
  View::animate(0.5, [&] { view.setAlpha(0); view.setCenter({50, 50}); },
                [&](bool finished) { completions.push_back(finished); });
  EXPECT_EQ(view.alpha(), 0);
  EXPECT_EQ(view.center(), (Point{50, 50}));
  env_.fastForwardBy(kit::seconds(0.4));
  EXPECT_TRUE(completions.empty());
  env_.fastForwardBy(kit::seconds(0.1));
  EXPECT_EQ(completions, (std::vector<bool>{true}));
}

TEST_F(AnimationTest, CompletionsChainInOrder) {
  View view;
  std::vector<std::string> steps;
  View::animate(0.3, [&] { view.setAlpha(0); }, [&](bool) {
    steps.push_back("faded");
    View::animate(0.4, [&] { view.setAlpha(1); }, [&](bool) { steps.push_back("back"); });
  });
  env_.fastForwardBy(kit::seconds(1));
  EXPECT_EQ(steps, (std::vector<std::string>{"faded", "back"}));
}

TEST_F(AnimationTest, RemovingReportsNotFinishedBeforeReturning) {
  View view;
  std::vector<bool> completions;
  View::animate(1, [&] { view.setAlpha(0.5f); }, [&](bool finished) { completions.push_back(finished); });
  view.layer()->removeAllAnimations();
  EXPECT_EQ(completions, (std::vector<bool>{false}));
  env_.fastForwardBy(kit::seconds(2));
  EXPECT_EQ(completions.size(), 1u);

  Layer layer;
  auto rotation = std::make_unique<BasicAnimation>("transform.rotation.z");
  rotation->repeatCount = Animation::kRepeatForever;
  std::vector<std::string> stops;
  rotation->onStop = [&](Animation& a, bool finished) {
    stops.push_back(std::to_string(static_cast<int>(*a.value("animationIndex"))) + (finished ? " done" : " stopped"));
  };
  rotation->setValue("animationIndex", 3);
  layer.addAnimation(std::move(rotation), "rotation");
  env_.fastForwardBy(kit::seconds(100));
  EXPECT_TRUE(stops.empty());  // endless
  layer.removeAnimation("rotation");
  EXPECT_EQ(stops, (std::vector<std::string>{"3 stopped"}));
  EXPECT_EQ(layer.animation("rotation"), nullptr);
}

TEST_F(AnimationTest, LayerAnimationsStartAtTheirBeginTimeAndMayStay) {
  Layer layer;
  std::vector<std::string> events;
  auto group = std::make_unique<AnimationGroup>();
  group->duration = 2;
  group->removedOnCompletion = false;
  group->fillMode = FillMode::kForwards;
  group->beginTime = Animation::mediaTime() + 1;
  group->onStart = [&](Animation&) { events.push_back("start"); };
  group->onStop = [&](Animation&, bool finished) { events.push_back(finished ? "done" : "stopped"); };
  layer.addAnimation(std::move(group), "group");
  env_.fastForwardBy(kit::seconds(0.5));
  EXPECT_TRUE(events.empty());
  env_.fastForwardBy(kit::seconds(0.5));
  EXPECT_EQ(events, (std::vector<std::string>{"start"}));
  env_.fastForwardBy(kit::seconds(2));
  EXPECT_EQ(events, (std::vector<std::string>{"start", "done"}));
  EXPECT_NE(layer.animation("group"), nullptr);  // not removed on completion
  // Adding under the same key replaces the old one, which already reported.
  layer.addAnimation(std::make_unique<BasicAnimation>("opacity"), "group");
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(AnimationTest, AutoreverseAndRepeatsLengthenTheAnimation) {
  BasicAnimation bounce("transform.translation.y");
  bounce.duration = 0.5;
  bounce.autoreverses = true;
  bounce.repeatCount = 3;
  EXPECT_DOUBLE_EQ(bounce.activeDuration(), 3);
  SpringAnimation spring("position");
  EXPECT_GT(spring.activeDuration(), 0.5);
  EXPECT_LT(spring.activeDuration(), 3);
}

}  // namespace
}  // namespace kit
