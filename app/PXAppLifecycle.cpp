#include "app/PXAppLifecycle.h"

#include <functional>
#include <utility>

#include "core/launch/AppDelegate.h"
#include "core/move/PXMoveContext.h"
#include "core/move/PXUploadManager.h"
#include "core/net/PXGenericRequest.h"
#include "core/net/PXOwedRequests.h"
#include "kit/base/AppContext.h"
#include "kit/base/Log.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Sandbox.h"
#include "kit/base/Value.h"
#include "reports/PXAlarmEvidence.h"
#include "travel/PXHistoryLocInfoManager.h"
#include "travel/PXMoveEndService.h"

void PXAppLaunch(AppDelegate& delegate) {
  // Owed work an earlier version left in the retry queue's folder goes to the
  // outbox before the queue's first pass could send it as its own.
  PXOwedRequests::sharedInstance().moveArchivesLeftInRetryQueue([](const PXGenericRequest& request) {
    return request.url() == PXAlarmEvidence::kAlarmPath || PXMoveEndService::isOwedToGuardians(request.url()) ||
           PXMoveContext::tripOfRequest(request.url(), "upload").has_value();
  });
  // What an earlier run left of its segments is sorted on the worker queue;
  // what this run records is not touched.
  const kit::Sandbox& sandbox = kit::AppContext::current().sandbox();
  PXAlarmEvidence::removeLeftSegments(sandbox.cachesPath(), sandbox.documentsPath(),
                                      PXAlarmEvidence::owedArchiveFolders(sandbox.cachesPath()));
  // Made now so that it hears of the segments the retry queue delivers; it
  // takes up the alarms an earlier run had not delivered.
  PXAlarmEvidence::sharedInstance();
  PXMoveEndService::adoptSavedRequests();
  // Made now so that it hears of the next sign-in, when destinations kept
  // without their person go.
  PXHistoryLocInfoManager::sharedInstance();
  PXUploadManager::adoptSavedUploads();
  delegate.didFinishLaunchingWithOptions(kit::Value());
  KIT_LOG(kInfo) << "first page: " << delegate.window()->rootViewController()->describe();
  kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kDidFinishLaunching);
  PXAppBecomeActive(delegate, /*fromBackground=*/false);
}

void PXAppEnterBackground(AppDelegate& delegate) {
  KIT_LOG(kInfo) << "entering the background";
  kit::NotificationCenter& center = kit::NotificationCenter::defaultCenter();
  delegate.applicationWillResignActive();
  center.post(kit::ApplicationNotification::kWillResignActive);
  center.post(kit::ApplicationNotification::kDidEnterBackground);
}

void PXAppBecomeActive(AppDelegate& delegate, bool fromBackground, const std::function<void()>& whileInactive) {
  kit::NotificationCenter& center = kit::NotificationCenter::defaultCenter();
  if (fromBackground) {
    KIT_LOG(kInfo) << "coming back to the foreground";
    center.post(kit::ApplicationNotification::kWillEnterForeground);
  }
  if (whileInactive) whileInactive();
  delegate.applicationDidBecomeActive();
  center.post(kit::ApplicationNotification::kDidBecomeActive);
}

void PXAppTerminate(std::function<void()> ended) {
  const auto end = [ended = std::move(ended)] {
    kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kWillTerminate);
    if (ended) ended();
  };
  PXAlarmEvidence* alarms = PXAlarmEvidence::existingInstance();
  if (!alarms) {
    end();
    return;
  }
  // The alarms' wait and last words may outlast a session manager's kill:
  // what the observers of the end store is on disk before them.
  alarms->beforeOrderlyEnd(end, [] {
    kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kShouldSaveBeforeTerminate);
  });
}

void PXAppDisplayGone() {
  if (PXAlarmEvidence* alarms = PXAlarmEvidence::existingInstance()) alarms->displayGone();
}
