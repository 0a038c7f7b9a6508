#include "core/system/PXAlarmGate.h"

#include "core/PXNotification.h"
#include "kit/base/AppContext.h"
#include "kit/base/MainQueue.h"
#include "kit/base/NotificationCenter.h"

PXAlarmGate& PXAlarmGate::sharedInstance() { return kit::AppContext::current().singleton<PXAlarmGate>(); }

PXAlarmGate::PXAlarmGate() = default;

PXAlarmGate::~PXAlarmGate() = default;

std::shared_ptr<void> PXAlarmGate::hold() {
  if (holds_++ == 0) postChange(/*open=*/true);
  // A token outliving the gate (its context) lets go of nothing.
  return std::shared_ptr<void>(nullptr, [weak = weakFactory_.weakPtr()](void*) {
    if (PXAlarmGate* self = weak.get()) self->release();
  });
}

void PXAlarmGate::release() {
  if (holds_ == 0 || --holds_ > 0 || closingPosted_) return;
  closingPosted_ = true;
  kit::MainQueue::post([weak = weakFactory_.weakPtr()] {
    PXAlarmGate* self = weak.get();
    if (!self) return;
    self->closingPosted_ = false;
    // Opened again meanwhile: nothing closed.
    if (self->holds_ == 0) self->postChange(/*open=*/false);
  });
}

void PXAlarmGate::postChange(bool open) {
  kit::NotificationCenter::defaultCenter().post(PXNotification::kAlarmGateChange, kit::Value{{"open", open}});
}
