#include "identity/PXAntiFraudLookup.h"

#include <charconv>

#include "core/model/PXJSONModel.h"
#include "core/net/PXRequestKeeper.h"

namespace {

// A field of an answer as text: numbers as their decimal text, anything else (or nothing) empty.
std::string textOf(const kit::Value& data, const char* key) {
  std::string text;
  if (!data.isDictionary() || !PXJSONType<std::string>::read(data[key], text)) return {};
  return text;
}

int integerValue(const std::string& text) {
  int value = 0;
  size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  if (start < text.size() && text[start] == '+') ++start;
  std::from_chars(text.data() + start, text.data() + text.size(), value);
  return value;
}

}  // namespace

PXAntiFraudLookup::PXAntiFraudLookup() = default;
PXAntiFraudLookup::~PXAntiFraudLookup() {
  // A report or its withdrawal still reaches the server; the lookup hears no more of it.
  PXRequestKeeper::keep(std::move(fraudMarkRequest_));
  PXRequestKeeper::keep(std::move(fraudMarkCancelRequest_));
}

std::string PXAntiFraudLookup::networkTag(const std::string& count) { return "被网友举报" + count + "次"; }

bool PXAntiFraudLookup::isNetworkError(int code) {
  return code == PXGenericRequest::kNoNetwork || code == PXGenericRequest::kTransportFailure;
}

int PXAntiFraudLookup::changeMarkCount(int delta) {
  const int count = integerValue(markCount_) + delta;
  markCount_ = std::to_string(count);
  return count;
}

std::unique_ptr<PXGenericRequest> PXAntiFraudLookup::replace(std::unique_ptr<PXGenericRequest>& slot,
                                                             const std::string& path, PXParams params) {
  // The old one may be the request calling back right now.
  PXGenericRequest::discard(std::move(slot));
  return PXGenericRequest::create(path, std::move(params));
}

void PXAntiFraudLookup::query(const std::string& phoneNumber) {
  ++lookups_;
  PXRequestKeeper::keep(std::move(fraudMarkRequest_));
  PXRequestKeeper::keep(std::move(fraudMarkCancelRequest_));
  poll_.stop();
  PXGenericRequest::discard(std::move(fraudSearchRequest_));
  fraudQueryRequest_ = replace(fraudQueryRequest_, kQueryPath, PXParams{{"phone_number", phoneNumber}});
  // Safe: the requests are members; destroying one cancels it.
  fraudQueryRequest_->onSuccess = [this](const PXResult& result) { queryAnswered(result); };
  fraudQueryRequest_->onError = [this](int code, const std::string& message) { fail(code, message); };
  fraudQueryRequest_->doPost();
}

void PXAntiFraudLookup::queryAnswered(const PXResult& result) {
  const std::string sid = textOf(result.value(), "sid");
  // Without a lookup id there is nothing to wait for: end the lookup rather than poll for ever.
  if (sid.empty()) return fail(0, "");
  sid_ = sid;
  poll_.start();
}

void PXAntiFraudLookup::requestFraudSearch() {
  fraudSearchRequest_ = replace(fraudSearchRequest_, kResultPath, PXParams{{"sid", sid_}});
  fraudSearchRequest_->onSuccess = [this](const PXResult& result) { resultAnswered(result); };
  fraudSearchRequest_->onError = [this](int code, const std::string& message) {
    if (!poll_.askAgainAfter(code)) fail(code, message);
  };
  fraudSearchRequest_->doGet();
}

void PXAntiFraudLookup::resultAnswered(const PXResult& result) {
  const kit::Value& data = result.value();
  if (!data.isDictionary()) return fail(0, "");
  markCount_ = textOf(data, "mark_count");
  markSelf_ = textOf(data, "mark_self");
  const std::string status = textOf(data, "status");
  Verdict verdict;
  if (status == "0") {
    verdict = {kStatusSafe, textOf(data, "desc"), ""};
  } else if (status == "1") {
    verdict = {kStatusFraudOfficial, textOf(data, "desc"), kOfficialTag};
  } else if (status == "2") {
    verdict = {kStatusFraudNetwork, textOf(data, "desc"), networkTag(markCount_)};
  } else {
    verdict = {kStatusSafe, std::nullopt, ""};
  }
  if (onVerdict) onVerdict(verdict);
}

void PXAntiFraudLookup::mark(const std::string& phoneNumber) {
  const bool report = !isMarkedBySelf();
  std::unique_ptr<PXGenericRequest>& slot = report ? fraudMarkRequest_ : fraudMarkCancelRequest_;
  slot = replace(slot, report ? kMarkPath : kUnmarkPath, PXParams{{"phone_number", phoneNumber}, {"reason", ""}});
  // Kept when the lookup goes or moves on to another number: its answer
  // reaches the lookup only while it is there and still on this number.
  const auto current = [weak = weakFactory_.weakPtr(), lookup = lookups_]() -> PXAntiFraudLookup* {
    PXAntiFraudLookup* self = weak.get();
    return self && self->lookups_ == lookup ? self : nullptr;
  };
  slot->onSuccess = [current, report](const PXResult& result) {
    if (PXAntiFraudLookup* self = current()) self->markAnswered(report, result);
  };
  slot->onError = [current](int code, const std::string& message) {
    if (PXAntiFraudLookup* self = current()) self->fail(code, message);
  };
  slot->doPost();
}

void PXAntiFraudLookup::markAnswered(bool report, const PXResult& result) {
  if (onMarkAnswered) onMarkAnswered();
  if (textOf(result.value(), "result") != "0") return;
  // One character, not a C string: g++ 12 mistakes the copy of a short
  // literal into the string for an overlapping one (-Wrestrict).
  markSelf_.assign(1, report ? '1' : '0');
  if (onMarkDone) onMarkDone(report, report ? textOf(result.value(), "desc") : std::string(kWithdrawnTip));
}

void PXAntiFraudLookup::fail(int code, const std::string& message) {
  if (onFailure) onFailure(code, message);
}
