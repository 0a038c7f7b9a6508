#include "core/move/PXMoveContextService.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/PXNotification.h"
#include "core/location/PXCoorUtil.h"
#include "core/move/PXMoveContext.h"
#include "core/move/PXMoveRescheduleService.h"
#include "core/system/PXFastServiceNetWorkState.h"
#include "kit/base/AppContext.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Time.h"
#include "kit/gui/Application.h"
#include "kit/services/LocalNotificationCenter.h"
#include "kit/services/MapComponent.h"

namespace {

// The near-destination reminder: more than a minute into the trip and
// within this many map units of the destination; the trip is then expected
// to end two minutes later.
constexpr int64_t kWillArriveAfter = 60;
constexpr double kWillArriveDistance = 200;
constexpr int64_t kWillArriveSeconds = 120;
// The got-in-car reminder: 20 km/h.
constexpr double kOnCarSpeed = 5.555555555555555;
constexpr int kMsgTypeWillArrive = 1001;
constexpr int kMsgTypeOnCar = 1002;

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
  PXMoveContext& context = PXMoveContext::sharedInstance();
  if (context.isMoving() && context.location()) remindDuringTrip(*context.location(), isBackground);
  kit::NotificationCenter::defaultCenter().post(PXNotification::kLocationUpdate);
  uploadLocation2Server();
}

void PXMoveContextService::remindDuringTrip(const kit::Location& fix, bool isBackground) {
  PXMoveContext& context = PXMoveContext::sharedInstance();
  const PXUserLocInfo here = getUserLocInfo(fix);
  const std::string kind = context.type() == 1 ? "走夜路" : "搭夜车";
  const int64_t elapsed = kit::Time::now().wholeSecondsSince1970() - context.start_time();
  if (elapsed > kWillArriveAfter && context.to_pos() && !context.will_arrive_reminded() &&
      PXCoorUtil::distanceFromCoordinate(here.coordinate(), context.to_pos()->coordinate()) <= kWillArriveDistance) {
    PXMoveRescheduleService::sharedInstance().sendMoveReschedule(kWillArriveSeconds);
    if (isBackground && autoQuitInBackground) autoQuitInBackground(kWillArriveSeconds);
    pushLocalNotification("您已接近目的地, 2分钟后将自动退出" + kind + ".", kMsgTypeWillArrive, "查看");
    context.setWill_arrive_reminded(true);
  }
  // An unknown speed is negative and never qualifies.
  if (context.type() != 1 && !context.on_car_reminded() && fix.speed >= kOnCarSpeed) {
    pushLocalNotification("您已上车, 向监护人报一下车牌号吧.", kMsgTypeOnCar, "好的");
    context.setOn_car_reminded(true);
    PXMoveRescheduleService::sharedInstance().schedule();
  }
}

void PXMoveContextService::pushLocalNotification(const std::string& text, int msgType, const std::string& action) {
  kit::LocalNotification notification;
  notification.alertBody = text;
  notification.alertAction = action.empty() ? "确定" : action;
  notification.userInfo = kit::Value{{"type", msgType},
                                     {"mid", PXMoveContext::sharedInstance().move_id()},
                                     {"time", kit::Time::now().wholeSecondsSince1970()},
                                     {"aps", kit::Value{{"alert", text}}}};
  notification.applicationIconBadgeNumber = 1;
  notification.soundName = "alarm.caf";
  kit::LocalNotificationCenter::current().presentLocalNotificationNow(std::move(notification));
}

PXUserLocInfo PXMoveContextService::getUserLocInfo(const kit::Location& fix) {
  return PXMoveContext::positionOfFix(fix);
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
  // Safe: the request belongs to this service.
  request_->onComplete = [this](const PXResult&, int, const std::string&) {
    uploading_ = false;
    endBackgroundTask();
  };
  if (isBackground_) {
    // A background upload keeps the application running until it is answered.
    endBackgroundTask();
    bgTask_ = kit::Application::shared().beginBackgroundTask(
        [weak = weakFactory_.weakPtr()] {
          if (PXMoveContextService* self = weak.get()) self->endBackgroundTask();
        });
  }
  uploading_ = true;
  request_->doPost();
}

void PXMoveContextService::endBackgroundTask() {
  if (bgTask_ == kit::Application::kInvalidBackgroundTask) return;
  kit::Application::shared().endBackgroundTask(bgTask_);
  bgTask_ = kit::Application::kInvalidBackgroundTask;
}
