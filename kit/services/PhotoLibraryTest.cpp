#include "kit/services/PhotoLibrary.h"

#include <gtest/gtest.h>

#include <thread>

#include "kit/base/MainQueue.h"
#include "kit/base/NotificationCenter.h"
#include "kit/services/testing/FakePhotoLibrary.h"
#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

TEST(PhotoLibraryTest, GroupsArriveOnePerTurnThenTheEnd) {
  testing::TestEnvironment env;
  auto& library = testing::FakePhotoLibrary::install();
  library.addGroup("相机胶卷", testing::FakePhotoLibrary::assets("a", 2));
  library.addGroup("相机胶卷", testing::FakePhotoLibrary::assets("b", 1));
  std::vector<std::string> seen;
  library.enumerateGroups(
      [&](std::shared_ptr<const PhotoGroup> group) {
        seen.push_back(group ? group->name() + "(" + std::to_string(group->numberOfAssets()) + ")" : "end");
      },
      [&] { seen.push_back("failure"); });
  EXPECT_TRUE(seen.empty());
  env.runUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"相机胶卷(2)", "相机胶卷(1)", "end"}));

  seen.clear();
  library.setAccessRefused(true);
  library.enumerateGroups([&](std::shared_ptr<const PhotoGroup>) { seen.push_back("group"); },
                          [&] { seen.push_back("failure"); });
  env.runUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"failure"}));
}

TEST(PhotoLibraryTest, ChangesFromOtherThreadsShareOneNoticeOnTheMainLoop) {
  testing::TestEnvironment env;
  auto& library = testing::FakePhotoLibrary::install();
  int notices = 0;
  ObserverToken token = NotificationCenter::defaultCenter().addObserver(PhotoLibrary::kChangedNotification,
                                                                         [&](const Notification&) {
                                                                           EXPECT_TRUE(MainQueue::isMainThread());
                                                                           ++notices;
                                                                         });
  std::thread watcher([&] {
    for (int i = 0; i < 5; ++i) library.postChanged();
  });
  watcher.join();
  EXPECT_EQ(notices, 0);
  ASSERT_TRUE(env.runUntil([&] { return notices > 0; }));
  env.runUntilIdle();
  EXPECT_EQ(notices, 1);
  // A change after the notice went out brings another.
  library.postChanged();
  ASSERT_TRUE(env.runUntil([&] { return notices == 2; }));
}

}  // namespace
}  // namespace kit
