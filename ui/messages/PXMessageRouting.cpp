#include "ui/messages/PXMessageRouting.h"

namespace {
PXMessageRouting& slot() {
  static PXMessageRouting routing;
  return routing;
}
}  // namespace

PXMessageRouting& PXMessageRouting::current() { return slot(); }
void PXMessageRouting::install(PXMessageRouting routing) { slot() = std::move(routing); }
