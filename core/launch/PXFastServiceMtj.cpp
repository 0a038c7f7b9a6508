#include "core/launch/PXFastServiceMtj.h"

#include "core/PXBuildConstants.h"
#include "kit/base/AppContext.h"
#include "kit/services/StatisticsClient.h"

PXFastServiceMtj& PXFastServiceMtj::sharedInstance() { return kit::AppContext::current().singleton<PXFastServiceMtj>(); }

void PXFastServiceMtj::setupMTJService() {
  kit::StatisticsClient& client = kit::StatisticsClient::sharedInstance();
  client.setLogStrategy(0);
  client.setAppVersion(kPXShortVersion);
  client.setEnableExceptionLog(true);
  client.startWithAppId(kPXStatisticsAppKey);
}
