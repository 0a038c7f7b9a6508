#pragma once

#include <string>

namespace kit {

// The mobile statistics client. Nothing leaves the device: page views and
// events are written to the log once the client has started. One per
// AppContext; main thread.
class StatisticsClient {
 public:
  static StatisticsClient& sharedInstance();

  void setLogStrategy(int strategy) { logStrategy_ = strategy; }
  void setAppVersion(std::string version) { appVersion_ = std::move(version); }
  void setEnableExceptionLog(bool enabled) { exceptionLog_ = enabled; }
  void startWithAppId(std::string appId);

  void pageviewStartWithName(const std::string& name);
  void pageviewEndWithName(const std::string& name);
  void logEvent(const std::string& eventId, const std::string& label);

  bool isStarted() const { return !appId_.empty(); }
  int logStrategy() const { return logStrategy_; }
  const std::string& appVersion() const { return appVersion_; }
  bool exceptionLogEnabled() const { return exceptionLog_; }
  const std::string& appId() const { return appId_; }

 private:
  int logStrategy_ = 0;
  std::string appVersion_;
  bool exceptionLog_ = false;
  std::string appId_;
};

}  // namespace kit
