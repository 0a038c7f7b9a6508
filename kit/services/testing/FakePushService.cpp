#include "kit/services/testing/FakePushService.h"

#include <memory>

namespace kit::testing {

FakePushService& FakePushService::install() {
  // A service installed earlier would win: a test that installs late has a bug.
  return static_cast<FakePushService&>(PushService::install(std::make_unique<FakePushService>()));
}

void FakePushService::startApp(uint32_t accessId, const std::string& accessKey) {
  accessId_ = accessId;
  accessKey_ = accessKey;
}

std::string FakePushService::registerDevice(const std::vector<uint8_t>& token) {
  registeredTokens_.push_back(token);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id = "id-";
  for (uint8_t byte : token) {
    id += kHex[byte >> 4];
    id += kHex[byte & 15];
  }
  return id;
}

void FakePushService::deliverToken(const std::vector<uint8_t>& token) {
  if (onDeviceToken) onDeviceToken(token);
}

void FakePushService::deliverFailure(const std::string& error) {
  if (onRegisterFailed) onRegisterFailed(error);
}

void FakePushService::deliverPayload(const kit::Value& payload) {
  if (onRemoteNotification) onRemoteNotification(payload);
}

void FakePushService::reregister() {
  if (reregister_) reregister_();
}

}  // namespace kit::testing
