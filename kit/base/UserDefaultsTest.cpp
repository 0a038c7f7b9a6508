#include "kit/base/UserDefaults.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Time.h"
#include "kit/testing/TestEnvironment.h"

using namespace std::chrono_literals;

namespace kit {
namespace {

mode_t modeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

TEST(UserDefaultsTest, SurvivesARestartAndIsPrivate) {
  testing::TestEnvironment env;
  UserDefaults& defaults = UserDefaults::standard();
  defaults.setString("current_user_token", "secret");
  defaults.setInteger("count", 7);
  defaults.setObject("blob", Value(Value::Data{1, 2, 3}));
  defaults.setDouble("lat", 30.5);
  ASSERT_TRUE(defaults.synchronize());
  const std::string file = defaults.filePath();

  env.restartContext();
  UserDefaults& again = UserDefaults::standard();
  EXPECT_EQ(again.stringForKey("current_user_token"), "secret");
  EXPECT_EQ(again.integerForKey("count"), 7);
  EXPECT_EQ(again.objectForKey("blob"), Value(Value::Data{1, 2, 3}));
  EXPECT_DOUBLE_EQ(again.doubleForKey("lat"), 30.5);
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(modeOf(env.homePath()), 0700u);
}

// A run that ends abnormally (its window destroyed, a crash) writes nothing
// more: what was set before must already be in the file.
TEST(UserDefaultsTest, ASettingIsOnDiskWhenItIsSet) {
  testing::TestEnvironment env;
  UserDefaults& defaults = UserDefaults::standard();
  const auto onDisk = [&] { return UserDefaults(defaults.filePath()); };
  defaults.setBool("alarm_first_hint", true);
  EXPECT_TRUE(onDisk().boolForKey("alarm_first_hint"));
  defaults.setObject("place", Value(Dictionary{{"name", Value("南京路")}}));
  EXPECT_EQ(onDisk().objectForKey("place"), defaults.objectForKey("place"));
  defaults.setObject("place", Value());
  EXPECT_FALSE(onDisk().hasKey("place"));
  defaults.removeObject("alarm_first_hint");
  EXPECT_FALSE(onDisk().hasKey("alarm_first_hint"));
  EXPECT_EQ(modeOf(defaults.filePath()), 0600u);
}

TEST(UserDefaultsTest, ABrokenFileLoadsAsEmpty) {
  testing::TestEnvironment env;
  const std::string file = UserDefaults::standard().filePath();
  UserDefaults::standard().setString("phone", "13800138000");
  ASSERT_TRUE(UserDefaults::standard().synchronize());
  const std::string good = *readFile(file);
  const std::string kBroken[] = {good.substr(0, good.size() / 2), "garbage\x01\x02", "[1,2]", ""};
  for (const std::string& broken : kBroken) {
    SCOPED_TRACE(broken);
    ASSERT_TRUE(writeFileAtomically(file, broken));
    UserDefaults loaded(file);
    EXPECT_TRUE(loaded.dictionaryRepresentation().empty());
    loaded.setBool("works", true);  // Still usable.
    EXPECT_TRUE(loaded.boolForKey("works"));
    // What it held is kept beside it, private, before anything replaces it.
    const std::string kept = file + ".broken-" + std::to_string(Time::now().wholeSecondsSince1970());
    if (broken.empty()) {
      EXPECT_FALSE(fileExists(kept));  // nothing to keep
      continue;
    }
    ASSERT_TRUE(loaded.synchronize());
    EXPECT_EQ(readFile(kept), broken);
    EXPECT_EQ(modeOf(kept), 0600u);
    env.clock().jumpBy(std::chrono::seconds(1));  // the next one gets a name of its own
  }
}

TEST(UserDefaultsTest, TypedReadersConvertLikeThePlatform) {
  testing::TestEnvironment env;
  UserDefaults& d = UserDefaults::standard();
  d.setString("n", "42");
  d.setString("yes", "YES");
  d.setInteger("i", 5);
  d.setObject("dict", Value{{"a", 1}});
  EXPECT_EQ(d.integerForKey("n"), 42);
  EXPECT_TRUE(d.boolForKey("yes"));
  EXPECT_EQ(d.stringForKey("i"), "5");
  EXPECT_EQ(d.stringForKey("dict"), std::nullopt);
  EXPECT_EQ(d.stringForKey("absent"), std::nullopt);
  EXPECT_EQ(d.integerForKey("absent"), 0);
  d.setObject("n", Value());
  EXPECT_FALSE(d.hasKey("n"));
}

TEST(NotificationCenterTest, TokensUnregisterAndRemovalDuringDeliveryHolds) {
  testing::TestEnvironment env;
  NotificationCenter& center = NotificationCenter::defaultCenter();
  std::vector<std::string> calls;
  ObserverToken second;
  ObserverToken first = center.addObserver("NEW_MESSAGE", [&](const Notification& n) {
    calls.push_back("first:" + n.userInfo["message_count"].stringValue());
    second.reset();  // Removed while the post is being delivered.
  });
  second = center.addObserver("NEW_MESSAGE", [&](const Notification&) { calls.push_back("second"); });
  {
    ObserverToken scoped = center.addObserver("NEW_MESSAGE", [&](const Notification&) { calls.push_back("gone"); });
  }
  center.post("NEW_MESSAGE", Value{{"message_count", 3}});
  center.post("OTHER");
  EXPECT_EQ(calls, (std::vector<std::string>{"first:3"}));
  EXPECT_EQ(center.observerCountForTesting("NEW_MESSAGE"), 1u);
}

TEST(NotificationCenterTest, PostOnMainThreadReturnsBeforeObserversRun) {
  testing::TestEnvironment env;
  int seen = 0;
  ObserverToken token = NotificationCenter::defaultCenter().addObserver("X", [&](const Notification&) { ++seen; });
  NotificationCenter::defaultCenter().postOnMainThread("X");
  EXPECT_EQ(seen, 0);
  env.runUntilIdle();
  EXPECT_EQ(seen, 1);
}

struct Recorder {
  static std::vector<std::string>& log() {
    static std::vector<std::string> l;
    return l;
  }
};
struct ServiceA {
  ~ServiceA() { Recorder::log().push_back("A"); }
};
struct ServiceB {
  ServiceB() { AppContext::current().singleton<ServiceA>(); }
  ~ServiceB() { Recorder::log().push_back("B"); }
};

TEST(AppContextTest, SingletonsAreCreatedOnceAndDestroyedInReverseOrder) {
  Recorder::log().clear();
  {
    testing::TestEnvironment env;
    ServiceB& b = env.context().singleton<ServiceB>();
    EXPECT_EQ(&b, &env.context().singleton<ServiceB>());
    EXPECT_NE(env.context().existingSingleton<ServiceA>(), nullptr);
  }
  // A was created first (inside B's constructor), so it goes last.
  EXPECT_EQ(Recorder::log(), (std::vector<std::string>{"B", "A"}));
}

TEST(FilesTest, JoinPathPutsExactlyOneSeparator) {
  EXPECT_EQ(joinPath("/home/Documents/", "tollan.db"), "/home/Documents/tollan.db");
  EXPECT_EQ(joinPath("/home/Documents", "/x/"), "/home/Documents/x");
  EXPECT_EQ(joinPath("/", "a"), "/a");
}

}  // namespace
}  // namespace kit
