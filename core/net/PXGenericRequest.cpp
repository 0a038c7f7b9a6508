#include "core/net/PXGenericRequest.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "core/PXNotification.h"
#include "core/kit/QKURL.h"
#include "core/kit/QKUTF8.h"
#include "core/model/PXJSONModel.h"
#include "core/net/PXReplyEnvelope.h"
#include "core/net/PXSignInAlert.h"
#include "core/storage/PXLiteStorage.h"
#include "core/system/PXFastServiceNetWorkState.h"
#include "core/system/PXSignature.h"
#include "core/system/PXSystemService.h"
#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Time.h"

namespace {

// Longer than any sensible time-out; keeps the conversion to microseconds in range.
constexpr double kLongestTimeOut = 24 * 60 * 60;

double saneTimeOut(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) return 0;
  return std::min(seconds, kLongestTimeOut);
}

int32_t hashOf(std::string_view text) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 16777619u;
  }
  return static_cast<int32_t>(hash);
}

std::string describeData(const kit::Value::Data& data) {
  std::string text = "<";
  char byte[3];
  for (size_t i = 0; i < data.size(); ++i) {
    if (i > 0 && i % 4 == 0) text += ' ';
    std::snprintf(byte, sizeof(byte), "%02x", data[i]);
    text += byte;
  }
  return text + ">";
}

// A text inside a described collection: bare when it is letters and digits
// only, else quoted, with quotes, backslashes and line breaks escaped and
// every other character outside printable ASCII as \Uxxxx (UTF-16 units).
std::string describeText(std::string_view text) {
  const bool bare = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
  if (bare) return std::string(text);
  std::string quoted = "\"";
  char escape[7];
  for (char16_t unit : QKUTF16FromUTF8(text)) {
    switch (unit) {
      case u'"': quoted += "\\\""; break;
      case u'\\': quoted += "\\\\"; break;
      case u'\n': quoted += "\\n"; break;
      case u'\t': quoted += "\\t"; break;
      case u'\r': quoted += "\\r"; break;
      default:
        if (unit >= 0x20 && unit < 0x7f) {
          quoted.push_back(static_cast<char>(unit));
        } else {
          std::snprintf(escape, sizeof(escape), "\\U%04x", static_cast<unsigned>(unit));
          quoted += escape;
        }
    }
  }
  return quoted + "\"";
}

// A value as the platform describes it, at `depth` levels of four-space
// indentation: arrays as "(\n    a,\n    b\n)", dictionaries as
// "{\n    key = value;\n}" with their keys in order.
std::string describeValue(const kit::Value& value, int depth) {
  const std::string inner(static_cast<size_t>(depth + 1) * 4, ' ');
  const std::string outer(static_cast<size_t>(depth) * 4, ' ');
  switch (value.type()) {
    case kit::Value::Type::kString:
      return describeText(value.asString());
    case kit::Value::Type::kNull:
      return "<null>";
    case kit::Value::Type::kData:
      return describeData(value.asData());
    case kit::Value::Type::kArray: {
      std::string text = "(\n";
      const kit::Value::Array& array = value.asArray();
      for (size_t i = 0; i < array.size(); ++i) {
        text += inner + describeValue(array[i], depth + 1) + (i + 1 < array.size() ? ",\n" : "\n");
      }
      return text + outer + ")";
    }
    case kit::Value::Type::kDictionary: {
      std::vector<const kit::Dictionary::Entry*> entries;
      for (const kit::Dictionary::Entry& entry : value.asDictionary()) entries.push_back(&entry);
      std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
      std::string text = "{\n";
      for (const kit::Dictionary::Entry* entry : entries) {
        text += inner + describeText(entry->first) + " = " + describeValue(entry->second, depth + 1) + ";\n";
      }
      return text + outer + "}";
    }
    default:
      return value.stringValue();
  }
}

}  // namespace

std::unique_ptr<PXGenericRequest> PXGenericRequest::create(std::string url) {
  return create(std::move(url), std::nullopt, nullptr, std::nullopt);
}

std::unique_ptr<PXGenericRequest> PXGenericRequest::create(std::string url, std::optional<PXParams> params) {
  return create(std::move(url), std::move(params), nullptr, std::nullopt);
}

std::unique_ptr<PXGenericRequest> PXGenericRequest::create(std::string url, PXRecordClass clz) {
  return create(std::move(url), std::nullopt, nullptr, std::move(clz));
}

std::unique_ptr<PXGenericRequest> PXGenericRequest::create(std::string url, std::optional<PXParams> params,
                                                           kit::WeakPtr<PXRequestDelegate> delegate,
                                                           std::optional<PXRecordClass> clz) {
  return std::make_unique<PXGenericRequest>(std::move(url), std::move(params), std::move(delegate), std::move(clz));
}

PXGenericRequest::PXGenericRequest(std::string url, std::optional<PXParams> params,
                                   kit::WeakPtr<PXRequestDelegate> delegate, std::optional<PXRecordClass> clz)
    : url_(std::move(url)), params_(std::move(params)), delegate_(std::move(delegate)), clz_(std::move(clz)) {
  uniqueIdentifier_ = uniqueIdentifierFor(url_, kit::Time::now().wholeSecondsSince1970());
}

PXGenericRequest::~PXGenericRequest() { cancel(); }

std::string PXGenericRequest::uniqueIdentifierFor(const std::string& url, int64_t secondsSince1970) {
  return std::to_string(static_cast<int32_t>(secondsSince1970)) + "_" + std::to_string(hashOf(url));
}

void PXGenericRequest::doGet() { sendRequest(); }

void PXGenericRequest::doSynchGet() {
  sync_ = true;
  sendRequest();
}

void PXGenericRequest::doPost() {
  method_ = kPost;
  sendRequest();
}

void PXGenericRequest::doSynchPost() {
  method_ = kPost;
  sync_ = true;
  sendRequest();
}

void PXGenericRequest::doDownloadFile(const std::string& path) {
  filePath_ = path;
  timeOutSeconds_ = kTransferTimeOut;
  sendRequest();
}

void PXGenericRequest::doDownloadFile(const std::string& path, bool cacheable) {
  if (cacheable && kit::fileExists(path)) {
    filePath_ = path;
    notifyComplete(PXResult(kit::Value(path)));
    return;
  }
  doDownloadFile(path);
}

void PXGenericRequest::doUploadFile(kit::Value object, const std::string& key) {
  setUpload(std::move(object), key);
  sendRequest();
}

void PXGenericRequest::setUpload(kit::Value object, const std::string& key) {
  uploadObject_ = std::move(object);
  uploadKey_ = key;
  method_ = kPost;
  timeOutSeconds_ = kTransferTimeOut;
}

void PXGenericRequest::doUploadMultiFiles(kit::Value::Array objects, const std::string& key) {
  doUploadFile(kit::Value(std::move(objects)), key);
}

void PXGenericRequest::cancel() {
  if (finished_) return;
  finished_ = true;
  // The transfer never calls back once cancelled: the code 89997 reaches nobody.
  transfer_.reset();
  timeout_.stop();
  sent_ = false;
}

void PXGenericRequest::discard(std::unique_ptr<PXGenericRequest> request) {
  if (!request) return;
  request->cancel();
  kit::MainQueue::deleteSoon(std::move(request));
}

std::string PXGenericRequest::getParamValue(const kit::Value& value) {
  switch (value.type()) {
    case kit::Value::Type::kDictionary:
      return PXJSONModel::toJSONString(value);
    case kit::Value::Type::kString:
      return value.asString();
    default:
      // Arrays too: the server reads them in the platform's description, not as JSON.
      return describeValue(value, 0);
  }
}

std::string PXGenericRequest::getAddress(const std::string& base, const std::string& path,
                                         const std::optional<PXParams>& params) {
  std::string address = base + path;
  if (!params) return address;
  std::string pairs;
  for (const auto& [name, value] : *params) {
    if (!pairs.empty()) pairs += '&';
    pairs += name;
    pairs += '=';
    pairs += qk_URLEncodedString(getParamValue(value));
  }
  address += address.find('?') == std::string::npos ? '?' : '&';
  return address + pairs;
}

std::optional<kit::HttpRequest> PXGenericRequest::buildHttpRequest() const {
  if (PXFastServiceNetWorkState::getNetWorkState() == 0) return std::nullopt;
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  kit::HttpRequest http;
  http.method = method_ == kPost ? kit::HttpMethod::kPost : kit::HttpMethod::kGet;
  const std::string base = store.domain_server();
  if (method_ == kPost) {
    http.url = base + url_;
    if (params_) {
      for (const auto& [name, value] : *params_) http.formFields.emplace_back(name, getParamValue(value));
    }
  } else {
    http.url = getAddress(base, url_, params_);
  }

  http.headers.push_back({"User-Agent", PXSystemService::sharedInstance().userAgent()});
  http.headers.push_back({"pid", "appstore"});
  const Identity who = identity_ ? *identity_ : Identity::signedIn();
  if (who.uid) http.headers.push_back({"uid", *who.uid});
  if (who.token) http.headers.push_back({"token", *who.token});
  if (!idempotencyKey_.empty()) http.headers.push_back({kIdempotencyKeyHeader, idempotencyKey_});
  if (std::optional<std::string> signature = PXSignature::headerValue()) {
    http.headers.push_back({"signature", *signature});
  }
  http.headers.push_back({"nettype", PXFastServiceNetWorkState::getNetWorkType()});

  http.downloadPath = filePath_;
  http.freshConnection = freshConnection_;
  // The time-out restarts whenever a byte moves; a reply trickling in slower
  // than the floor for as long still ends as a time-out.
  http.lowSpeedTime = kit::seconds(saneTimeOut(timeOutSeconds_));
  if (method_ == kPost && !uploadKey_.empty() && !uploadObject_.isNull()) {
    auto attach = [&http](const kit::Value& object, const std::string& name) {
      if (object.isString()) http.parts.push_back(kit::HttpPart::file(name, object.asString()));
      if (object.isData()) http.parts.push_back(kit::HttpPart::bytes(name, object.asData()));
    };
    if (uploadObject_.isArray()) {
      // Elements of other kinds attach nothing but keep their position number.
      const kit::Value::Array& objects = uploadObject_.asArray();
      for (size_t i = 0; i < objects.size(); ++i) attach(objects[i], uploadKey_ + std::to_string(i + 1));
    } else {
      attach(uploadObject_, uploadKey_);
    }
  }
  return http;
}

void PXGenericRequest::sendRequest() {
  if (sent_) return;  // An object is sent once.
  finished_ = false;
  std::optional<kit::HttpRequest> http = buildHttpRequest();
  if (!http) {
    // Reported on the caller's thread before the send returns; nothing goes out.
    notifyError(kNoNetwork, kNoNetworkMessage, kit::Value());
    return;
  }
  sent_ = true;
  captureIdentity();
  requestTime_ = static_cast<double>(kit::Time::now().wholeSecondsSince1970());
  const double timeOut = saneTimeOut(timeOutSeconds_);

  if (sync_) {
    kit::HttpResponse response = kit::HttpClient::current().send(*http, kit::seconds(timeOut), syncCancelled_);
    if (response.error == kit::kHttpCancelledError) return;  // cancelled by its caller: silent
    // The outcome is delivered on the main thread, after this call has returned.
    kit::bindToMainQueue(weakFactory_.weakPtr(), &PXGenericRequest::didFinish)(std::move(response));
    return;
  }

  kit::HttpClient::Handlers handlers;
  // Safe: transfer_ is a member, and a cancelled or destroyed transfer never calls back.
  handlers.onFinish = [this](kit::HttpResponse response) { didFinish(std::move(response)); };
  if (timeOut > 0) {
    // Time without activity: every movement of bytes starts the wait again.
    // Safe: timeout_ is a member of this request.
    handlers.onProgress = [this, timeOut] { timeout_.start(kit::seconds(timeOut), [this] { didTimeOut(); }); };
    timeout_.start(kit::seconds(timeOut), [this] { didTimeOut(); });
  }
  transfer_ = kit::HttpClient::current().start(std::move(*http), std::move(handlers));
}

void PXGenericRequest::didFinish(kit::HttpResponse response) {
  timeout_.stop();
  httpStatus_ = response.status;
  if (!response.succeeded) {
    requestFailed(response.error);
    return;
  }
  requestFinished(response);
}

void PXGenericRequest::didTimeOut() {
  // The transfer stays (the object is not sent again) but goes quiet.
  if (transfer_) transfer_->cancel();
  requestFailed(kit::kHttpTimedOutError);
}

void PXGenericRequest::requestFinished(const kit::HttpResponse& response) {
  if (finished_) return;
  finished_ = true;
  if (!filePath_.empty()) {
    notifyComplete(PXResult(kit::Value(filePath_)));
    return;
  }
  std::string reason;
  std::optional<PXReplyEnvelope> envelope = PXReplyEnvelope::read(response.body, &reason);
  if (!envelope) {
    // The whole reply is refused; the log says which and why, never what it held.
    KIT_LOG(kWarning) << "unreadable reply to " << url_ << " (HTTP " << response.status << ", "
                      << response.body.size() << " bytes): " << reason;
    notifyError(kUnreadableReply, kPXUnreadableReplyMessage, kit::Value());
    return;
  }
  if (envelope->error != 0) {
    notifyError(envelope->error, envelope->message, envelope->data);
    return;
  }
  // The parsed reply goes before the callbacks run: a long list would
  // otherwise be held twice while they keep what they were given.
  const PXResult result = mapData(std::move(envelope->data));
  envelope.reset();
  notifyComplete(result);
}

void PXGenericRequest::requestFailed(const std::string& error) {
  if (finished_) return;
  finished_ = true;
  notifyError(kTransportFailure, error, kit::Value());
}

PXResult PXGenericRequest::mapData(kit::Value data) const {
  if (!clz_) return PXResult(std::move(data));
  if (data.isDictionary()) {
    std::shared_ptr<PXJSONModel> record = clz_->make();
    if (!record->initWithDictionary(data)) record = clz_->make();
    return PXResult::ofRecord(std::move(record));
  }
  if (data.isArray()) {
    std::vector<std::shared_ptr<PXJSONModel>> records;
    std::shared_ptr<PXJSONModel> empty;  // shared by every element that cannot be filled
    for (const kit::Value& element : data.asArray()) {
      std::shared_ptr<PXJSONModel> record = clz_->make();
      if (!record->initWithDictionary(element)) {
        if (!empty) empty = clz_->make();
        record = empty;
      }
      records.push_back(std::move(record));
    }
    return PXResult::ofRecords(std::move(records));
  }
  return PXResult(std::move(data));
}

// A callback may destroy this request (a screen replacing it): every step
// checks that it still lives before the next.
void PXGenericRequest::notifyComplete(const PXResult& result) {
  kit::WeakPtr<PXGenericRequest> self = weakFactory_.weakPtr();
  const kit::WeakPtr<PXRequestDelegate> delegate = delegate_;
  const auto success = onSuccess;
  const auto complete = onComplete;
  if (PXRequestDelegate* d = delegate.get()) d->requestOnSuccess(*this, result);
  if (!self) return;
  if (PXRequestDelegate* d = delegate.get()) d->requestOnComplete(*this, result, 0, std::string());
  if (!self) return;
  if (success) success(result);
  if (!self) return;
  if (complete) complete(result, 0, std::string());
}

void PXGenericRequest::notifyError(int code, const std::string& message, const kit::Value& data) {
  kit::WeakPtr<PXGenericRequest> self = weakFactory_.weakPtr();
  handleSignInLoss(code, message);
  // The loss of the sign-in drops what was kept for the person, which may be this request.
  if (!self) return;
  const kit::WeakPtr<PXRequestDelegate> delegate = delegate_;
  const auto error = onError;
  const auto complete = onComplete;
  const PXResult result(data);
  if (PXRequestDelegate* d = delegate.get()) d->requestOnError(*this, code, message);
  if (!self) return;
  if (PXRequestDelegate* d = delegate.get()) d->requestOnComplete(*this, result, code, message);
  if (!self) return;
  if (error) error(code, message);
  if (!self) return;
  if (complete) complete(result, code, message);
}

void PXGenericRequest::handleSignInLoss(int code, const std::string& message) {
  if (code != 6001 && code != 6002 && code != 6015) return;
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  // A request sent as someone who has signed out since, or with a token the
  // same person has replaced by signing in again, speaks for nobody signed in
  // now: its refusal must not sign the present sign-in out.
  if (identity_ && (identity_->uid != store.user_id() || identity_->token != store.token())) return;
  if (code == 6001) {
    kit::NotificationCenter::defaultCenter().post(PXNotification::kUserInvalid);
    return;
  }
  if (code == 6015) {
    if (!store.token()) return;
    if (!store.is_user_kicked()) PXSignInAlert::show(message);
  } else if (!store.is_user_kicked() && PXSignInAlert::rootIsNavigationStack()) {
    PXSignInAlert::show(PXSignInAlert::kSessionExpiredMessage);
  }
  // The loss of sign-in is one event: later requests find the user kicked.
  store.endSignIn();
}

kit::Value PXGenericRequest::encode() const {
  kit::Value archived = kit::Value::dictionary();
  archived.set("url", url_);
  if (params_) archived.set("params", kit::Value(*params_));
  if (clz_) archived.set("clz", clz_->name());
  if (!filePath_.empty()) archived.set("file_path", filePath_);
  if (!uploadObject_.isNull()) archived.set("upload_file_object", uploadObject_);
  if (!uploadKey_.empty()) archived.set("upload_file_key", uploadKey_);
  archived.set("sync", sync_);
  archived.set("method", static_cast<int>(method_));
  // The request's own time-out: a replay must not wait for ever.
  archived.set("timeOutSeconds", timeOutSeconds_);
  if (freshConnection_) archived.set("fresh_connection", true);
  if (!idempotencyKey_.empty()) archived.set("idempotency_key", idempotencyKey_);
  if (identity_) {
    kit::Value who = kit::Value::dictionary();
    if (identity_->uid) who.set("uid", *identity_->uid);
    if (identity_->token) who.set("token", *identity_->token);
    archived.set("identity", who);
  }
  return archived;
}

PXGenericRequest::Identity PXGenericRequest::Identity::signedIn() {
  const PXLiteStorage& store = PXLiteStorage::sharedInstance();
  return {store.user_id(), store.token()};
}

void PXGenericRequest::captureIdentity() {
  if (!identity_) identity_ = Identity::signedIn();
}

bool PXGenericRequest::isForSignedInPerson() const {
  if (!identity_ || !identity_->uid) return false;
  return identity_->uid == PXLiteStorage::sharedInstance().user_id();
}

std::unique_ptr<PXGenericRequest> PXGenericRequest::copyForResend() const {
  std::unique_ptr<PXGenericRequest> copy = decode(encode());
  if (copy) copy->sync_ = false;
  return copy;
}

bool PXGenericRequest::isDeliveryOpen(int errNo, int httpStatus) {
  if (errNo == kNoNetwork || errNo == kTransportFailure) return true;
  // A page without an envelope proves the server had it only as a refusal;
  // a proxy's or an overloaded server's page says nothing of the request.
  if (errNo == kUnreadableReply) {
    return httpStatus < 400 || httpStatus == 408 || httpStatus == 429 || httpStatus >= 500;
  }
  // An envelope is the server's own answer, whatever the status around it.
  return false;
}

std::string PXGenericRequest::archive() const { return kit::Archive::encode(encode()); }

std::unique_ptr<PXGenericRequest> PXGenericRequest::decode(const kit::Value& archived) {
  if (!archived.isDictionary() || !archived["url"].isString()) return nullptr;
  const kit::Value* params = archived.find("params");
  if (params && !params->isDictionary()) return nullptr;
  for (const char* key : {"clz", "file_path", "upload_file_key"}) {
    const kit::Value* text = archived.find(key);
    if (text && !text->isString()) return nullptr;
  }
  std::optional<PXRecordClass> clz;
  if (const kit::Value* name = archived.find("clz")) {
    clz = PXRecordClass::named(name->asString());
    if (!clz) KIT_LOG(kWarning) << "archived request names an unknown record class " << name->asString();
  }
  auto request = create(archived["url"].asString(),
                        params ? std::optional<PXParams>(params->asDictionary()) : std::nullopt, nullptr, clz);
  request->filePath_ = archived["file_path"].asString();
  if (const kit::Value* object = archived.find("upload_file_object")) request->uploadObject_ = *object;
  request->uploadKey_ = archived["upload_file_key"].asString();
  request->sync_ = archived["sync"].boolValue();
  request->method_ = archived["method"].intValue() == kPost ? kPost : kGet;
  const kit::Value* timeOut = archived.find("timeOutSeconds");
  request->timeOutSeconds_ = timeOut && timeOut->isNumber() ? saneTimeOut(timeOut->doubleValue()) : kDefaultTimeOut;
  request->freshConnection_ = archived["fresh_connection"].boolValue();
  if (const kit::Value* key = archived.find("idempotency_key"); key && key->isString()) {
    // A header value: a line break would split the request.
    if (key->asString().size() <= 128 && key->asString().find_first_of("\r\n") == std::string::npos) {
      request->idempotencyKey_ = key->asString();
    }
  }
  if (const kit::Value* who = archived.find("identity"); who && who->isDictionary()) {
    Identity identity;
    if (const kit::Value* uid = who->find("uid"); uid && uid->isString()) identity.uid = uid->asString();
    if (const kit::Value* token = who->find("token"); token && token->isString()) identity.token = token->asString();
    request->identity_ = std::move(identity);
  }
  return request;
}

std::unique_ptr<PXGenericRequest> PXGenericRequest::unarchive(std::string_view text) {
  std::optional<kit::Value> archived = kit::Archive::decode(text);
  if (!archived) return nullptr;
  return decode(*archived);
}
