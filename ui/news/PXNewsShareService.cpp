#include "ui/news/PXNewsShareService.h"

namespace {
std::unique_ptr<PXNewsShareService>& slot() {
  static std::unique_ptr<PXNewsShareService> service;
  return service;
}
}  // namespace

PXNewsShareService* PXNewsShareService::current() { return slot().get(); }
void PXNewsShareService::install(std::unique_ptr<PXNewsShareService> service) { slot() = std::move(service); }
