#include "core/move/PXMoveContextService.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/PXNotification.h"
#include "core/location/PXCoorUtil.h"
#include "core/move/PXMoveContext.h"
#include "core/system/PXFastServiceNetWorkState.h"
#include "kit/base/AppContext.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Time.h"
#include "kit/services/MapComponent.h"

namespace {

int32_t wholeNumber(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

}  // namespace

PXMoveContextService& PXMoveContextService::sharedInstance() {
  return kit::AppContext::current().singleton<PXMoveContextService>();
}

PXMoveContextService::PXMoveContextService()
    : geoCodeSearch_(kit::MapComponent::current().createGeoCodeSearch()) {
  geoCodeSearch_->setDelegate(weakFactory_.weakPtr());
}

PXMoveContextService::~PXMoveContextService() = default;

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
  const std::optional<kit::Location> fix = PXMoveContext::sharedInstance().location();
  if (!fix) return;
  if (lastUploadedLocation_ && kit::Time::now().secondsSince1970() - lastUploadedTime_ < kUploadInterval &&
      PXCoorUtil::isCoordinateSameTo(getUserLocInfo(*lastUploadedLocation_).coordinate(),
                                     getUserLocInfo(*fix).coordinate(), kUploadBox)) {
    return;
  }
  if (PXFastServiceNetWorkState::getNetWorkState() != 0 &&
      geoCodeSearch_->reverseGeoCode({PXCoorUtil::wgs2bd(fix->coordinate)})) {
    return;  // the rest follows in onGetReverseGeoCodeResult
  }
  // Without network (or a geocoder that would not start) the raw fix goes
  // out; the request layer then refuses at once when there is no network.
  prepareUploadLocation(fix, nullptr);
}

void PXMoveContextService::onGetReverseGeoCodeResult(kit::MapGeoCodeSearch&,
                                                     const kit::MapReverseGeoCodeResult& result, int errorCode) {
  // A failed search carries an empty result; its point (0, 0) must never
  // become the trip's position, so it counts as no answer.
  prepareUploadLocation(PXMoveContext::sharedInstance().location(), errorCode == 0 ? &result : nullptr);
}

void PXMoveContextService::prepareUploadLocation(const std::optional<kit::Location>& fix,
                                                 const kit::MapReverseGeoCodeResult* result) {
  if (!fix) return;
  PXUserLocInfo position = getUserLocInfo(*fix);
  if (result) {
    const PXUserLocInfo raw = position;
    position = PXUserLocInfo::create(PXCoorUtil::bd2gcj(result->location));
    position.alt = raw.alt;
    position.degree = raw.degree;
    position.city_name = result->addressDetail.city;
    position.loc_name = result->addressDetail.streetName + result->addressDetail.streetNumber;
  }
  PXMoveContext::sharedInstance().setCurr_pos(position);
  uploadLocation(position);
}

void PXMoveContextService::uploadLocation(const PXUserLocInfo& position) {
  PXGenericRequest::discard(std::move(request_));
  request_ = PXGenericRequest::create(
      "loc", PXParams{{"move_id", PXMoveContext::sharedInstance().move_id()}, {"pos", position.toDictionary()}});
  // Safe: the request belongs to this service; destroying it cancels it.
  request_->onSuccess = [this](const PXResult&) {
    lastUploadedLocation_ = PXMoveContext::sharedInstance().location();
    lastUploadedTime_ = kit::Time::now().secondsSince1970();
  };
  request_->doPost();
}
