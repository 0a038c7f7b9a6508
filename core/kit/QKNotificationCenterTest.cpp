#include "core/kit/QKNotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "kit/testing/TestEnvironment.h"

namespace {

class QKNotificationCenterTest : public ::testing::Test {
 protected:
  kit::ObserverToken listen(const std::string& name) {
    return QKNotificationCenter::qk_addObserverForName(name, [this](const kit::Notification& n) { heard_.push_back(n); });
  }

  kit::testing::TestEnvironment env_;
  std::vector<kit::Notification> heard_;
};

TEST_F(QKNotificationCenterTest, PostsReachTheObserversOfTheirNameAtOnceWithObjectAndUserInfo) {
  kit::ObserverToken token = listen("A");
  QKNotificationCenter::qk_postNotificationName("A", kit::Value(1), kit::Value({{"k", "v"}}));
  QKNotificationCenter::qk_postNotificationName("B", kit::Value(2));
  QKNotificationCenter::qk_postNotification({"A", kit::Value("o"), kit::Value({{"x", "y"}})});
  ASSERT_EQ(heard_.size(), 2u);
  EXPECT_EQ(heard_[0].name, "A");
  EXPECT_EQ(heard_[0].object, kit::Value(1));
  EXPECT_EQ(heard_[0].userInfo, kit::Value({{"k", "v"}}));
  EXPECT_EQ(heard_[1].object, kit::Value("o"));
  EXPECT_EQ(heard_[1].userInfo, kit::Value({{"x", "y"}}));

  // Removed, the observer hears nothing more.
  QKNotificationCenter::qk_removeObserver(token);
  QKNotificationCenter::qk_postNotificationName("A");
  EXPECT_EQ(heard_.size(), 2u);
}

TEST_F(QKNotificationCenterTest, MainThreadPostsArriveOnTheLoopFromAnyThread) {
  kit::ObserverToken token = listen("M");
  // From the main thread too, the post waits for the loop.
  QKNotificationCenter::qk_postNotificationNameOnMainThread("M", kit::Value(1), kit::Value({{"k", "v"}}));
  QKNotificationCenter::qk_postNotificationOnMainThread({"M", kit::Value(2), kit::Value()});
  EXPECT_TRUE(heard_.empty());
  env_.runUntilIdle();
  ASSERT_EQ(heard_.size(), 2u);
  EXPECT_EQ(heard_[0].object, kit::Value(1));
  EXPECT_EQ(heard_[0].userInfo, kit::Value({{"k", "v"}}));
  EXPECT_EQ(heard_[1].object, kit::Value(2));

  std::thread worker([] { QKNotificationCenter::qk_postNotificationNameOnMainThread("M", kit::Value(3)); });
  worker.join();
  ASSERT_TRUE(env_.runUntil([&] { return heard_.size() == 3; }));
  EXPECT_EQ(heard_[2].object, kit::Value(3));

  // A post still on its way when the observation ends reaches nobody.
  QKNotificationCenter::qk_postNotificationNameOnMainThread("M", kit::Value(4));
  token.reset();
  env_.runUntilIdle();
  EXPECT_EQ(heard_.size(), 3u);
}

}  // namespace
