#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kit/base/NotificationCenter.h"
#include "kit/base/Value.h"
#include "kit/base/WeakPtr.h"
#include "kit/services/PushService.h"

namespace kit {

// Push on Linux. The device token is kept per installation (made once, in the
// home folder), and payloads reach the running application through a local
// socket in its home folder: `tollan --home D --push FILE` (send()) hands one
// JSON object to the application running on D, which receives it as a remote
// notification on its main loop. A payload that is not a JSON object or is
// larger than kMaxPayloadBytes is refused and reported to the sender.
// Connections are served side by side, so a client that sends nothing cannot
// make another one's answer late.
//
// "ok" means the payload is queued for the application: when the application
// is told it will terminate, the queued payloads are handed over at once, and
// from then on payloads are refused.
//
// The first registration of an installation delivers its new token; after
// that the installation counts as registered, and the client asks for a
// registration again at every start.
class LinuxPushService final : public PushService {
 public:
  static constexpr size_t kMaxPayloadBytes = 256 * 1024;

  // Listens on socketPath(homePath) until destroyed. Main thread.
  explicit LinuxPushService(std::string homePath);
  ~LinuxPushService() override;

  static std::string socketPath(const std::string& homePath);
  static std::string tokenPath(const std::string& homePath);
  // Sends `payload` to the application running on `homePath`; false with
  // `error` set when there is none or it refused the payload.
  static bool send(const std::string& homePath, std::string_view payload, std::string* error);

  bool isListening() const { return listenFd_ >= 0; }

  // PushService:
  bool isRegisteredForRemoteNotifications() const override;
  void registerForRemoteNotifications() override;
  // A desktop window has no badge to show.
  void setApplicationIconBadgeNumber(int) override {}
  void cancelAllLocalNotifications() override {}
  void openSettings() override;
  void startApp(uint32_t accessId, const std::string& accessKey) override;
  void initForReregister(std::function<void()> reregister) override;
  void handleLaunching(const kit::Value&) override {}
  std::string registerDevice(const std::vector<uint8_t>& token) override;
  void handleReceiveNotification(const kit::Value&) override {}

 private:
  struct Client;

  void listen();
  void serve();
  // Reads what has arrived; true once the client is done with (answered or failed).
  bool readFrom(Client& client);
  // The answer to a whole payload text: "ok" once it is queued.
  std::string accept(const std::string& text);
  // Hands the queued payloads over, in their order. Main thread.
  void deliverQueued();
  void willTerminate();

  std::string home_;
  int listenFd_ = -1;
  int wakeFd_ = -1;
  std::thread listener_;
  std::mutex inboxMutex_;
  std::deque<kit::Value> inbox_;  // answered "ok", not yet handed over
  bool ending_ = false;           // the application is terminating: payloads are refused
  kit::ObserverToken terminateObservation_;
  kit::WeakPtr<LinuxPushService> weakSelf_;
  kit::WeakPtrFactory<LinuxPushService> weakFactory_{this};  // Last member.
};

}  // namespace kit
