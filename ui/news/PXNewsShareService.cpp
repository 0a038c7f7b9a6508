#include "ui/news/PXNewsShareService.h"

#include "kit/base/AppContext.h"

namespace {

// The context owns the service, so a service that holds windows goes with the
// context's other objects, never after them.
struct Slot {
  std::unique_ptr<PXNewsShareService> service;
};

}  // namespace

PXNewsShareService* PXNewsShareService::current() {
  Slot* slot = kit::AppContext::current().existingSingleton<Slot>();
  return slot ? slot->service.get() : nullptr;
}

void PXNewsShareService::install(std::unique_ptr<PXNewsShareService> service) {
  kit::AppContext::current().singleton<Slot>().service = std::move(service);
}
