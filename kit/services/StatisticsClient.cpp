#include "kit/services/StatisticsClient.h"

#include "kit/base/AppContext.h"
#include "kit/base/Log.h"

namespace kit {

StatisticsClient& StatisticsClient::sharedInstance() { return AppContext::current().singleton<StatisticsClient>(); }

void StatisticsClient::startWithAppId(std::string appId) {
  appId_ = std::move(appId);
  KIT_LOG(kInfo) << "statistics: started " << appId_ << " version " << appVersion_ << " strategy " << logStrategy_
                 << (exceptionLog_ ? " with exception log" : "");
}

void StatisticsClient::pageviewStartWithName(const std::string& name) {
  if (isStarted()) KIT_LOG(kInfo) << "statistics: page start " << name;
}

void StatisticsClient::pageviewEndWithName(const std::string& name) {
  if (isStarted()) KIT_LOG(kInfo) << "statistics: page end " << name;
}

void StatisticsClient::logEvent(const std::string& eventId, const std::string& label) {
  if (isStarted()) KIT_LOG(kInfo) << "statistics: event " << eventId << " " << label;
}

}  // namespace kit
