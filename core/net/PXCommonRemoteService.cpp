#include "core/net/PXCommonRemoteService.h"

#include "core/PXNotification.h"
#include "core/kit/KFExtension.h"
#include "core/kit/PXCrashGuard.h"
#include "core/model/PXUser.h"
#include "core/move/PXMoveContext.h"
#include "core/storage/PXLiteStorage.h"
#include "core/system/PXSystemService.h"
#include "kit/base/AppContext.h"

namespace {

// A text value of the answer, trimmed of white space and line breaks (a
// padded alarm number would be dialled as it is); numbers as their
// description; nothing for an absent value or one of another kind.
std::optional<std::string> textOf(const kit::Value& dictionary, std::string_view key) {
  const kit::Value& value = dictionary[key];
  if (!value.isString() && !value.isNumber()) return std::nullopt;
  return stringValueForKey(dictionary, key, "");
}

}  // namespace

PXCommonRemoteService& PXCommonRemoteService::sharedInstance() {
  return kit::AppContext::current().singleton<PXCommonRemoteService>();
}

PXCommonRemoteService::PXCommonRemoteService() {
  kit::NotificationCenter& center = kit::NotificationCenter::defaultCenter();
  // Safe: the tokens are members; the observations end with this service.
  observers_.push_back(center.addObserver(kit::ApplicationNotification::kDidBecomeActive,
                                          [this](const kit::Notification&) { activeRequest(); }));
  observers_.push_back(center.addObserver(kit::ApplicationNotification::kDidEnterBackground,
                                          [this](const kit::Notification&) { deActiveRequest(); }));
}

PXCommonRemoteService::~PXCommonRemoteService() = default;

int PXCommonRemoteService::longVersion(const std::optional<std::string>& version) {
  if (!version) return 0;
  static constexpr int kWeights[] = {10000, 100, 1};
  int total = 0;
  size_t start = 0;
  for (int weight : kWeights) {
    if (start > version->size()) break;
    const size_t dot = version->find('.', start);
    const std::string part = version->substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    total += static_cast<int>(kit::integerValueOfText(part) % 100000) * weight;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return total;
}

void PXCommonRemoteService::initRequest() {
  // The answer is not used: the server only learns the device id.
  initRequest_ = PXGenericRequest::create("v2/common/pinit",
                                          PXParams{{"udid", PXLiteStorage::sharedInstance().udid().value_or("")}},
                                          nullptr, PXRecordClass::of<PXUser>("PXUser"));
  initRequest_->doGet();
}

void PXCommonRemoteService::activeRequest() {
  activeRequest_ = PXGenericRequest::create("common/active");
  // The answer's trip id is the server's as it answers, which may be before
  // a trip started here meanwhile: the trip run as the request leaves goes
  // with it.
  const int32_t askedDuring = PXMoveContext::sharedInstance().move_id();
  // Safe: activeRequest_ is a member; destroying it cancels the request.
  activeRequest_->onSuccess = [this, askedDuring](const PXResult& result) {
    didActivate(result.value(), activeRequest_->isForSignedInPerson(), askedDuring);
  };
  activeRequest_->doGet();
}

void PXCommonRemoteService::didActivate(const kit::Value& data, bool forSignedInPerson, int32_t askedDuring) {
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  const kit::Value& version = data["version"].isDictionary() ? data["version"] : kit::Value::null();
  const int current = longVersion(PXSystemService::sharedInstance().versionString());
  const int latest = longVersion(textOf(version, "latest"));
  const int ignored = longVersion(store.ignore_upgrade_version());

  // The secret code, the count of waiting messages and the latest trip are
  // the asker's: nobody signed in since may get them.
  if (forSignedInPerson) store.setSignal(textOf(data, "signal"));

  kit::NotificationCenter& center = kit::NotificationCenter::defaultCenter();
  if (current < latest) {
    if (version["force_upgrade"].boolValue()) {
      center.postOnMainThread(PXNotification::kUpgradeNotification,
                              kit::Value{{"version", version}, {"force_upgrade", true}});
    } else if (ignored < latest) {
      center.postOnMainThread(PXNotification::kUpgradeNotification,
                              kit::Value{{"version", version}, {"force_upgrade", false}});
    }
  }

  if (const kit::Value* count = data.find("message_count"); forSignedInPerson && count && count->intValue() > 0) {
    center.postOnMainThread(PXNotification::kNewMessage, kit::Value{{"message_count", *count}});
  }

  if (std::optional<std::string> number = textOf(data, "sms_alarm_number"); !PXLiteStorage::isEmptyText(number)) {
    store.setAlarm_sms_number(number);
  }
  if (std::optional<std::string> text = textOf(data, "sms_alarm_text"); !PXLiteStorage::isEmptyText(text)) {
    store.setAlarm_sms_text(text);
  }
  if (std::optional<std::string> text = textOf(data, "sms_alarm_text2"); !PXLiteStorage::isEmptyText(text)) {
    store.setAlarm_sms_text2(text);
  }

  if (!forSignedInPerson) return;
  // Without the key the trip context learns nothing: a made-up 0 would end
  // the trip that is running on this phone.
  kit::Value latestMove = kit::Value::dictionary();
  PXCrashGuard::setObject(latestMove, data["latest_move_id"], "latest_move_id");
  if (askedDuring > 0) latestMove.set(PXMoveContext::kAskedDuringMoveIdKey, askedDuring);
  center.postOnMainThread(PXNotification::kGetLatestMoveId, std::move(latestMove));
}
