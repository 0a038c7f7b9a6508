#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/services/PushService.h"

namespace kit::testing {

// A push service a test drives: it chooses whether the phone is registered,
// answers registrations with the token or the failure the test gives, hands
// payloads over as the system would, and records what the app asked of it.
//
//   auto& push = kit::testing::FakePushService::install();
//   push.deliverPayload(kit::Value{{"id", 7}, {"type", 2018}});
class FakePushService final : public PushService {
 public:
  static FakePushService& install();

  // PushService:
  bool isRegisteredForRemoteNotifications() const override { return registered_; }
  void registerForRemoteNotifications() override { ++registrationRequests_; }
  void setApplicationIconBadgeNumber(int number) override { badgeNumber_ = number; }
  void cancelAllLocalNotifications() override { ++localNotificationCancels_; }
  void openSettings() override { ++settingsOpened_; }
  void startApp(uint32_t accessId, const std::string& accessKey) override;
  void initForReregister(std::function<void()> reregister) override { reregister_ = std::move(reregister); }
  void handleLaunching(const kit::Value& launchOptions) override { launchOptions_ = launchOptions; }
  // "id-" followed by the token's bytes in hexadecimal.
  std::string registerDevice(const std::vector<uint8_t>& token) override;
  void handleReceiveNotification(const kit::Value& payload) override { received_.push_back(payload); }

  void setRegistered(bool registered) { registered_ = registered; }
  // As the system does, synchronously: the app's handler runs now.
  void deliverToken(const std::vector<uint8_t>& token);
  void deliverFailure(const std::string& error = "failed");
  void deliverPayload(const kit::Value& payload);
  // What the push client does when the device must register again.
  void reregister();

  int registrationRequests() const { return registrationRequests_; }
  int badgeNumber() const { return badgeNumber_; }
  int localNotificationCancels() const { return localNotificationCancels_; }
  int settingsOpened() const { return settingsOpened_; }
  std::optional<uint32_t> accessId() const { return accessId_; }
  const std::string& accessKey() const { return accessKey_; }
  const kit::Value& launchOptions() const { return launchOptions_; }
  const std::vector<std::vector<uint8_t>>& registeredTokens() const { return registeredTokens_; }
  const std::vector<kit::Value>& receivedPayloads() const { return received_; }

 private:
  bool registered_ = false;
  int registrationRequests_ = 0;
  int badgeNumber_ = -1;
  int localNotificationCancels_ = 0;
  int settingsOpened_ = 0;
  std::optional<uint32_t> accessId_;
  std::string accessKey_;
  std::function<void()> reregister_;
  kit::Value launchOptions_;
  std::vector<std::vector<uint8_t>> registeredTokens_;
  std::vector<kit::Value> received_;
};

}  // namespace kit::testing
