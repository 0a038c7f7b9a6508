#include "core/move/PXMoveContextService.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/PXNotification.h"
#include "core/location/PXCoorUtil.h"
#include "core/move/PXMoveContext.h"
#include "kit/base/AppContext.h"
#include "kit/base/NotificationCenter.h"

namespace {

int32_t wholeNumber(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

}  // namespace

PXMoveContextService& PXMoveContextService::sharedInstance() {
  return kit::AppContext::current().singleton<PXMoveContextService>();
}

void PXMoveContextService::moveContextUpdate(bool isBackground) {
  isBackground_ = isBackground;
  if (PXMoveContext::sharedInstance().isMoving() && onTripFix) onTripFix(isBackground);
  kit::NotificationCenter::defaultCenter().post(PXNotification::kLocationUpdate);
  uploadLocation2Server();
}

PXUserLocInfo PXMoveContextService::getUserLocInfo(const kit::Location& fix) {
  PXUserLocInfo position = PXUserLocInfo::create(PXCoorUtil::wgs2gcj(fix.coordinate));
  position.alt = wholeNumber(fix.altitude);
  position.degree = wholeNumber(std::max(fix.horizontalAccuracy, fix.verticalAccuracy));
  return position;
}

void PXMoveContextService::uploadLocation2Server() {
  PXMoveContext& context = PXMoveContext::sharedInstance();
  if (!context.location()) return;
  PXUserLocInfo position = getUserLocInfo(*context.location());
  context.setCurr_pos(position);
  if (onUploadLocation) onUploadLocation(position, isBackground_);
}
