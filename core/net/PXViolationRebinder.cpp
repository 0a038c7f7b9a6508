#include "core/net/PXViolationRebinder.h"

#include <utility>
#include <vector>

#include "core/kit/KFExtension.h"
#include "core/kit/PXDictionaryText.h"
#include "core/model/PXViolationQueryReault.h"
#include "core/move/PXMoveContext.h"
#include "core/net/PXResult.h"

namespace {

constexpr size_t kEngineDigits = 4;

// The last `n` characters (not bytes) of UTF-8 `text`, or none when it is shorter.
std::optional<std::string> lastCharacters(const std::string& text, size_t n) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  if (starts.size() < n) return std::nullopt;
  return text.substr(starts[starts.size() - n]);
}

}  // namespace

std::optional<int64_t> PXViolationRebinder::violationID(const kit::Value& car) {
  std::optional<int64_t> id = PXDictionaryInteger(car, "vio_id");
  if (id && *id == kNoBinding) return std::nullopt;
  return id;
}

void PXViolationRebinder::requestViolation(const kit::Value& car, int64_t vioID) {
  // A chain cut short here never reached its end: the new request gets its
  // own rebindings rather than what is left of the old one's.
  if (isPending()) rebindCount_ = 0;
  cancel();
  car_ = car;
  vioID_ = vioID;
  sendViolationRequest();
}

void PXViolationRebinder::cancel() {
  // Destroying a request cancels it: a released request never calls back.
  violationRequest_.reset();
  vioBindRequest_.reset();
  vioBindStateRequest_.reset();
}

bool PXViolationRebinder::isPending() const {
  for (const auto* request : {&violationRequest_, &vioBindRequest_, &vioBindStateRequest_}) {
    if (*request && !(*request)->isFinished()) return true;
  }
  return false;
}

void PXViolationRebinder::sendViolationRequest() {
  violationRequest_ =
      PXGenericRequest::create(PXViolationListItem::kResultPath, PXParams{{"vio_id", vioID_}},
                               weakFactory_.weakPtr(), PXViolationListItem::recordClass());
  violationRequest_->doGet();
}

void PXViolationRebinder::stop() {
  rebindCount_ = 0;
  if (onRebindStopped) onRebindStopped();
}

void PXViolationRebinder::requestVioBind() {
  const std::string plate = stringValueForKey(car_, "car_no", "");
  const std::optional<std::string> fdjh4 =
      lastCharacters(stringValueForKey(car_, "engine_no", ""), kEngineDigits);
  if (plate.empty() || !fdjh4) {
    stop();
    return;
  }
  vioBindRequest_ = PXGenericRequest::create(
      PXViolationQueryReault::kBindPath,
      PXParams{{"pos", PXMoveContext::sharedInstance().recentPositionParameter()},
               {"hphm", plate},
               {"fdjh4", *fdjh4}},
      weakFactory_.weakPtr(), std::nullopt);
  vioBindRequest_->doPost();
}

void PXViolationRebinder::requestBindStatus(const std::string& sid) {
  vioBindStateRequest_ = PXGenericRequest::create(
      PXViolationQueryReault::kBindStatusPath, PXParams{{"sid", sid}}, weakFactory_.weakPtr(), std::nullopt);
  vioBindStateRequest_->doGet();
}

void PXViolationRebinder::requestOnSuccess(PXGenericRequest& request, const PXResult& result) {
  const kit::Value& answer = result.value();
  if (&request == violationRequest_.get()) {
    rebindCount_ = 0;
    const auto* item = result.recordAs<PXViolationListItem>();
    if (item) {
      if (onViolation) onViolation(*item);
    } else if (onViolationWithoutRecord) {
      onViolationWithoutRecord();
    }
  } else if (&request == vioBindRequest_.get()) {
    const std::string sid = answer.isDictionary() ? stringValueForKey(answer, "sid", "") : "";
    if (sid.empty()) {
      stop();
      return;
    }
    requestBindStatus(sid);
  } else if (&request == vioBindStateRequest_.get()) {
    const std::optional<int64_t> id = violationID(answer);
    if (!id) {
      stop();
      return;
    }
    vioID_ = *id;
    sendViolationRequest();
  }
}

void PXViolationRebinder::requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) {
  if (&request == violationRequest_.get()) {
    if (err_no != kBindingGone) {
      if (onViolationError) onViolationError(err_no, msg);
    } else if (rebindCount_ < kMaxRebinds) {
      ++rebindCount_;
      requestVioBind();
    } else {
      rebindCount_ = 0;
      if (onRebindsExhausted) onRebindsExhausted();
    }
  } else if (&request == vioBindRequest_.get() || &request == vioBindStateRequest_.get()) {
    if (onRebindError) onRebindError(err_no, msg);
  }
}
