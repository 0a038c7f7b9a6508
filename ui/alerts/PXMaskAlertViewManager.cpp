#include "ui/alerts/PXMaskAlertViewManager.h"

#include <algorithm>

#include "core/PXNotification.h"
#include "core/system/PXAlarmGate.h"
#include "kit/base/AppContext.h"
#include "kit/base/MainQueue.h"
#include "kit/gui/Application.h"
#include "ui/alerts/PXMaskAlertView.h"

PXMaskAlertViewManager& PXMaskAlertViewManager::sharedInstance() {
  return kit::AppContext::current().singleton<PXMaskAlertViewManager>();
}

// The application object is made first, so it outlives the alerts' windows.
PXMaskAlertViewManager::PXMaskAlertViewManager() {
  kit::Application::shared();
  // Safe: the token is a member; the observation ends with this stack.
  alarmObservation_ = kit::NotificationCenter::defaultCenter().addObserver(
      PXNotification::kAlarmGateChange, [this](const kit::Notification&) { showOne(); });
}
PXMaskAlertViewManager::~PXMaskAlertViewManager() = default;

PXMaskAlertView* PXMaskAlertViewManager::addAlertView(std::unique_ptr<PXMaskAlertView> alert) {
  if (!alert) return nullptr;
  PXMaskAlertView* raw = alert.get();
  alertViewArray_.push_back(std::move(alert));
  showOne();
  return raw;
}

void PXMaskAlertViewManager::removeAlertView() {
  if (alertViewArray_.empty()) return;
  std::unique_ptr<PXMaskAlertView> popped = std::move(alertViewArray_.back());
  alertViewArray_.pop_back();
  showOne();
  release(std::move(popped));
}

bool PXMaskAlertViewManager::removeAlertView(PXMaskAlertView* alert) {
  auto it = std::find_if(alertViewArray_.begin(), alertViewArray_.end(),
                         [&](const std::unique_ptr<PXMaskAlertView>& a) { return a.get() == alert; });
  if (it == alertViewArray_.end()) return false;
  if (it + 1 == alertViewArray_.end()) {
    removeAlertView();
    return true;
  }
  std::unique_ptr<PXMaskAlertView> removed = std::move(*it);
  alertViewArray_.erase(it);
  removed->hideWindow();
  // It may have been the one shown, over a newer one that waits for the alarm.
  showOne();
  release(std::move(removed));
  return true;
}

void PXMaskAlertViewManager::clearAlertView() {
  std::vector<std::unique_ptr<PXMaskAlertView>> all = std::move(alertViewArray_);
  alertViewArray_.clear();
  for (std::unique_ptr<PXMaskAlertView>& alert : all) {
    alert->delegate.reset();
    alert->hideWindow();
    release(std::move(alert));
  }
}

PXMaskAlertView* PXMaskAlertViewManager::shownAlertView() const {
  const bool alarmOpen = PXAlarmGate::sharedInstance().isAlarmOpen();
  for (auto it = alertViewArray_.rbegin(); it != alertViewArray_.rend(); ++it) {
    if (!alarmOpen || !(*it)->waitsForAlarm()) return it->get();
  }
  return nullptr;
}

void PXMaskAlertViewManager::showOne() {
  PXMaskAlertView* shown = shownAlertView();
  for (const auto& alert : alertViewArray_) {
    if (alert.get() != shown) alert->hideWindow();
  }
  if (shown) shown->reShow();
}

std::vector<PXMaskAlertView*> PXMaskAlertViewManager::alertViews() const {
  std::vector<PXMaskAlertView*> list;
  for (const auto& alert : alertViewArray_) list.push_back(alert.get());
  return list;
}

bool PXMaskAlertViewManager::contains(const PXMaskAlertView* alert) const {
  return std::any_of(alertViewArray_.begin(), alertViewArray_.end(),
                     [&](const std::unique_ptr<PXMaskAlertView>& a) { return a.get() == alert; });
}

void PXMaskAlertViewManager::release(std::unique_ptr<PXMaskAlertView> alert) {
  kit::MainQueue::deleteSoon(std::move(alert));
}
