#include "kit/linux/LinuxPushService.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/NotificationCenter.h"
#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

class LinuxPushServiceTest : public ::testing::Test {
 protected:
  LinuxPushServiceTest() {
    service_->onRemoteNotification = [this](const Value& payload) { received_.push_back(payload); };
  }

  testing::TestEnvironment env_;
  std::unique_ptr<LinuxPushService> service_ = std::make_unique<LinuxPushService>(env_.homePath());
  std::vector<Value> received_;
};

TEST_F(LinuxPushServiceTest, APayloadSentToTheHomeFolderArrivesOnTheMainLoop) {
  ASSERT_TRUE(service_->isListening());
  std::string error;
  ASSERT_TRUE(LinuxPushService::send(env_.homePath(), R"({"id":7,"type":2018,"aps":{"alert":"挪车"}})", &error))
      << error;
  ASSERT_TRUE(env_.runUntil([&] { return !received_.empty(); }));
  EXPECT_EQ(received_[0]["id"], Value(7));
  EXPECT_EQ(received_[0]["aps"]["alert"], Value("挪车"));
}

TEST_F(LinuxPushServiceTest, RefusesWhatIsNoPayloadAndSaysSo) {
  struct Case {
    const char* name;
    std::string payload;
    const char* error;
  };
  const Case kCases[] = {
      {"not JSON", "hello", "the payload is not a JSON object"},
      {"not an object", "[1,2]", "the payload is not a JSON object"},
      {"empty", "", "the payload is not a JSON object"},
      {"too large", "{\"a\":\"" + std::string(LinuxPushService::kMaxPayloadBytes, 'x') + "\"}",
       "the payload is larger than 262144 bytes"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(LinuxPushService::send(env_.homePath(), c.payload, &error));
    EXPECT_EQ(error, c.error);
  }
  // The listener goes on.
  EXPECT_TRUE(LinuxPushService::send(env_.homePath(), "{}", nullptr));
  ASSERT_TRUE(env_.runUntil([&] { return received_.size() == 1; }));
}

TEST_F(LinuxPushServiceTest, ClientsThatSendNothingDoNotHoldUpAnother) {
  // Two connections that stay silent for longer than a sender waits.
  std::vector<int> idle;
  for (int i = 0; i < 2; ++i) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = LinuxPushService::socketPath(env_.homePath());
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    idle.push_back(fd);
  }
  std::string error;
  EXPECT_TRUE(LinuxPushService::send(env_.homePath(), R"({"id":8})", &error)) << error;
  ASSERT_TRUE(env_.runUntil([&] { return received_.size() == 1; }));
  for (int fd : idle) ::close(fd);
}

// Whatever was answered "ok" reaches the application before it ends, though
// its main loop never runs again; later senders are told it is ending.
TEST_F(LinuxPushServiceTest, PayloadsAnsweredOkAreHandedOverWhenTheApplicationEnds) {
  for (int id = 1; id <= 20; ++id) {
    ASSERT_TRUE(LinuxPushService::send(env_.homePath(), "{\"id\":" + std::to_string(id) + "}", nullptr));
  }
  EXPECT_TRUE(received_.empty());
  NotificationCenter::defaultCenter().post(ApplicationNotification::kWillTerminate);
  ASSERT_EQ(received_.size(), 20u);
  for (int id = 1; id <= 20; ++id) EXPECT_EQ(received_[static_cast<size_t>(id - 1)]["id"], Value(id));

  std::string error;
  EXPECT_FALSE(LinuxPushService::send(env_.homePath(), "{}", &error));
  EXPECT_EQ(error, "the application is ending");
  env_.runUntilIdle();
  EXPECT_EQ(received_.size(), 20u);  // nothing twice
}

TEST_F(LinuxPushServiceTest, OneListenerPerHomeFolder) {
  // A second application on the same home folder leaves the first one listening.
  LinuxPushService second(env_.homePath());
  EXPECT_FALSE(second.isListening());
  EXPECT_TRUE(LinuxPushService::send(env_.homePath(), "{}", nullptr));
  ASSERT_TRUE(env_.runUntil([&] { return received_.size() == 1; }));

  // Gone, nobody answers; a later service takes over, also from a stale socket file.
  service_.reset();
  std::string error;
  EXPECT_FALSE(LinuxPushService::send(env_.homePath(), "{}", &error));
  EXPECT_EQ(error, "no application is running on " + env_.homePath());
  ASSERT_TRUE(writeFileAtomically(LinuxPushService::socketPath(env_.homePath()), "stale"));
  LinuxPushService next(env_.homePath());
  EXPECT_TRUE(next.isListening());
  EXPECT_TRUE(LinuxPushService::send(env_.homePath(), "{}", nullptr));
}

TEST_F(LinuxPushServiceTest, TheDeviceTokenIsKeptPerInstallation) {
  EXPECT_FALSE(service_->isRegisteredForRemoteNotifications());
  int reregistrations = 0;
  service_->initForReregister([&] { ++reregistrations; });
  std::vector<std::vector<uint8_t>> tokens;
  service_->onDeviceToken = [&](const std::vector<uint8_t>& token) { tokens.push_back(token); };
  service_->registerForRemoteNotifications();
  EXPECT_TRUE(tokens.empty());  // answered on the main loop
  env_.runUntilIdle();
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].size(), 32u);
  EXPECT_TRUE(service_->isRegisteredForRemoteNotifications());
  EXPECT_EQ(reregistrations, 0);
  const std::string deviceId = service_->registerDevice(tokens[0]);
  EXPECT_TRUE(deviceId.starts_with("LNX"));

  // The next start registers again and gets the same token.
  service_.reset();
  LinuxPushService again(env_.homePath());
  again.initForReregister([&] { ++reregistrations; });
  again.onDeviceToken = [&](const std::vector<uint8_t>& token) { tokens.push_back(token); };
  env_.runUntilIdle();
  EXPECT_EQ(reregistrations, 1);
  again.registerForRemoteNotifications();
  env_.runUntilIdle();
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[1], tokens[0]);
  EXPECT_EQ(again.registerDevice(tokens[1]), deviceId);
}

TEST_F(LinuxPushServiceTest, ADamagedTokenFileIsReplacedByANewToken) {
  const std::string path = LinuxPushService::tokenPath(env_.homePath());
  std::vector<std::vector<uint8_t>> tokens;
  service_->onDeviceToken = [&](const std::vector<uint8_t>& token) { tokens.push_back(token); };
  for (const std::string& damaged : {std::string(64, 'z'), "-1" + std::string(62, '0'), std::string(63, 'a') + " "}) {
    SCOPED_TRACE(damaged);
    ASSERT_TRUE(writeFileAtomically(path, damaged));
    service_->registerForRemoteNotifications();
    env_.runUntilIdle();
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens.back().size(), 32u);
    EXPECT_NE(readFile(path), damaged);
  }
  // The new token is kept.
  const std::vector<uint8_t> last = tokens.back();
  service_->registerForRemoteNotifications();
  env_.runUntilIdle();
  EXPECT_EQ(tokens.back(), last);
}

}  // namespace
}  // namespace kit
