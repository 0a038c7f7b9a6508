#include "core/system/PXOwedAlarms.h"

#include "kit/base/AppContext.h"

PXOwedAlarms& PXOwedAlarms::sharedInstance() {
  return kit::AppContext::current().singleton<PXOwedAlarms>();
}
