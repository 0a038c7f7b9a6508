#pragma once

#include <memory>
#include <string>

#include "kit/base/WeakPtr.h"
#include "kit/linux/DBusConnection.h"

namespace kit {

// A short vibration through feedbackd (org.sigxcpu.Feedback on the session
// bus), which plays it as the user's feedback profile says. Without feedbackd
// one log line says so and each vibration is only logged. Main thread only.
class FeedbackdVibrator {
 public:
  FeedbackdVibrator(std::shared_ptr<DBusConnection> sessionBus, std::string appId);
  ~FeedbackdVibrator();

  void vibrate();

 private:
  void didTrigger(DBusConnection::Reply reply);

  std::shared_ptr<DBusConnection> bus_;
  std::string appId_;
  bool reportedMissing_ = false;
  WeakPtrFactory<FeedbackdVibrator> weakFactory_{this};  // Last member.
};

}  // namespace kit
