#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/net/PXRequestDelegate.h"
#include "core/net/PXResult.h"
#include "kit/base/Timer.h"
#include "kit/base/Value.h"
#include "kit/base/WeakPtr.h"
#include "kit/net/HttpClient.h"

// Parameter names to values, sent in insertion order.
using PXParams = kit::Dictionary;

// One call to the application server: a path relative to the server's base
// URL, parameters, an optional record class for the reply's data, a weak
// delegate and the blocks. Sent as GET, POST, multipart upload or download;
// the outcome reaches the delegate, then the blocks, on the main thread.
// Destroying a request cancels it: a released request never calls back.
//
// Main thread, except synchronous sends (the retry queue's replays), which
// run the transfer on the calling thread and deliver on the main thread.
//
//   request_ = PXGenericRequest::create("common/smscode", PXParams{{"phone_number", phone}});
//   // Safe: request_ is a member; destroying it cancels the request.
//   request_->onSuccess = [this](const PXResult&) { ... };
//   request_->doPost();
class PXGenericRequest {
 public:
  enum Method { kGet = 0, kPost = 1 };

  static constexpr int kCancelled = 89997;
  static constexpr int kUnreadableReply = 89998;
  static constexpr int kNoNetwork = 89999;
  static constexpr int kTransportFailure = 810000;
  static constexpr char kNoNetworkMessage[] = "无可用网络";
  static constexpr double kDefaultTimeOut = 20;
  static constexpr double kTransferTimeOut = 120;  // uploads and downloads

  static std::unique_ptr<PXGenericRequest> create(std::string url);
  static std::unique_ptr<PXGenericRequest> create(std::string url, std::optional<PXParams> params);
  static std::unique_ptr<PXGenericRequest> create(std::string url, PXRecordClass clz);
  static std::unique_ptr<PXGenericRequest> create(std::string url, std::optional<PXParams> params,
                                                  kit::WeakPtr<PXRequestDelegate> delegate,
                                                  std::optional<PXRecordClass> clz);

  PXGenericRequest(std::string url, std::optional<PXParams> params, kit::WeakPtr<PXRequestDelegate> delegate,
                   std::optional<PXRecordClass> clz);
  ~PXGenericRequest();
  PXGenericRequest(const PXGenericRequest&) = delete;
  PXGenericRequest& operator=(const PXGenericRequest&) = delete;

  std::function<void(const PXResult& result)> onSuccess;
  std::function<void(int err_no, const std::string& msg)> onError;
  // On success code 0 and an empty message; on error the envelope's data as result.
  std::function<void(const PXResult& result, int err_no, const std::string& msg)> onComplete;

  void doGet();
  void doSynchGet();
  void doPost();
  void doSynchPost();
  // The reply body goes to `path` (replaced only by a complete 2xx reply).
  void doDownloadFile(const std::string& path);
  // With `cacheable` and a file at `path`: succeeds at once with the path.
  void doDownloadFile(const std::string& path, bool cacheable);
  // `object`: a file path (text), data, or an array of them (parts key1, key2, ...).
  void doUploadFile(kit::Value object, const std::string& key);
  void doUploadMultiFiles(kit::Value::Array objects, const std::string& key);
  // Makes it a multipart POST of `object` under `key` (as doUploadFile does), not sent.
  void setUpload(kit::Value object, const std::string& key);
  // Silent: neither the delegate nor any block hears of it.
  void cancel();
  // Cancels `request` now and destroys it after the current task: for one
  // being replaced while it may be the request calling back right now.
  static void discard(std::unique_ptr<PXGenericRequest> request);
  // Sends with what is set (method, file path, upload); behind every operation above.
  void sendRequest();

  const std::string& url() const { return url_; }
  const std::optional<PXParams>& params() const { return params_; }
  void setParams(std::optional<PXParams> params) { params_ = std::move(params); }
  kit::WeakPtr<PXRequestDelegate> delegate() const { return delegate_; }
  void setDelegate(kit::WeakPtr<PXRequestDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::optional<PXRecordClass>& clz() const { return clz_; }
  Method method() const { return method_; }
  void setMethod(Method method) { method_ = method; }
  double timeOutSeconds() const { return timeOutSeconds_; }
  void setTimeOutSeconds(double seconds) { timeOutSeconds_ = seconds; }
  bool sync() const { return sync_; }
  void setSync(bool sync) { sync_ = sync; }
  // A synchronous send ends soon after `*cancelled` becomes true (set from any
  // thread), and then, as after cancel(), nobody hears of it. Not archived.
  void setSyncCancelFlag(const std::atomic<bool>* cancelled) { syncCancelled_ = cancelled; }
  const std::string& filePath() const { return filePath_; }
  const kit::Value& uploadObject() const { return uploadObject_; }
  const std::string& uploadKey() const { return uploadKey_; }
  // "<whole seconds since 1970>_<hash of url>", both signed 32-bit, made at creation.
  const std::string& uniqueIdentifier() const { return uniqueIdentifier_; }
  double requestTime() const { return requestTime_; }
  bool isFinished() const { return finished_; }
  // Sent and not yet answered, failed or cancelled.
  bool isInFlight() const { return sent_ && !finished_; }
  // The HTTP status of the last reply; 0 when none arrived.
  int httpStatus() const { return httpStatus_; }

  // Who the request is sent as. Unset, it is whoever is signed in when it is
  // first sent, and stays so from then on (also in its archive): work a person
  // was owed goes as that person, whoever signs in before it is delivered.
  struct Identity {
    std::optional<std::string> uid;
    std::optional<std::string> token;
    bool operator==(const Identity&) const = default;
    // The person signed in now, as stored.
    static Identity signedIn();
  };
  const std::optional<Identity>& identity() const { return identity_; }
  void setIdentity(Identity identity) { identity_ = std::move(identity); }
  // Takes the signed-in person as the identity unless one is set already.
  void captureIdentity();
  // Whether the request was sent as the person signed in now: an answer that
  // writes about the person is applied only then, never to whoever signed in
  // since. False before it was sent and when nobody is signed in.
  bool isForSignedInPerson() const;
  // On a connection of its own, closed after it: the transport never sends it
  // a second time on its own (as it may on a reused connection that died).
  // For requests whose repeats the app decides.
  bool freshConnection() const { return freshConnection_; }
  void setFreshConnection(bool fresh) { freshConnection_ = fresh; }
  // An id of the request's own, the same in every attempt (also in its
  // archive), sent as the header kIdempotencyKeyHeader so that a server that
  // got it twice can keep one; empty: none is sent.
  static constexpr char kIdempotencyKeyHeader[] = "Idempotency-Key";
  const std::string& idempotencyKey() const { return idempotencyKey_; }
  void setIdempotencyKey(std::string key) { idempotencyKey_ = std::move(key); }
  // A copy to send again: the same address, parameters, method, upload,
  // identity, id and connection rule; no delegate, no blocks.
  std::unique_ptr<PXGenericRequest> copyForResend() const;

  // Whether an outcome leaves open that the server had the request: no
  // network, a transport failure (a reset, a time-out), or a page without an
  // envelope under 408, 429, a 5xx or a status below 400. Any readable
  // envelope, whatever the HTTP status, and a 4xx page other than 408 and 429,
  // are the server's answer.
  static bool isDeliveryOpen(int errNo, int httpStatus);

  // The archived form, for the retry queue. Decoding restores no delegate or
  // blocks and makes a new identifier; nullptr for anything that is not a
  // request's archive.
  kit::Value encode() const;
  std::string archive() const;
  static std::unique_ptr<PXGenericRequest> decode(const kit::Value& archived);
  static std::unique_ptr<PXGenericRequest> unarchive(std::string_view text);

  // How requests are built, visible for tests.
  // The GET address: base + path, then "?" (or "&" when the path has a query)
  // and the encoded pairs; no params, no "?".
  static std::string getAddress(const std::string& base, const std::string& path,
                                const std::optional<PXParams>& params);
  // A parameter value as sent: dictionaries as JSON text, everything else as its description.
  static std::string getParamValue(const kit::Value& value);
  // The request as handed to the HTTP client; nullopt when there is no network.
  std::optional<kit::HttpRequest> buildHttpRequest() const;
  static std::string uniqueIdentifierFor(const std::string& url, int64_t secondsSince1970);

 private:
  void didFinish(kit::HttpResponse response);
  void didTimeOut();
  void requestFinished(const kit::HttpResponse& response);
  void requestFailed(const std::string& error);
  void notifyComplete(const PXResult& result);
  void notifyError(int code, const std::string& message, const kit::Value& data);
  void handleSignInLoss(int code, const std::string& message);
  PXResult mapData(kit::Value data) const;

  std::string url_;
  std::optional<PXParams> params_;
  kit::WeakPtr<PXRequestDelegate> delegate_;
  std::optional<PXRecordClass> clz_;
  Method method_ = kGet;
  double timeOutSeconds_ = kDefaultTimeOut;
  bool sync_ = false;
  bool freshConnection_ = false;
  std::optional<Identity> identity_;
  std::string idempotencyKey_;
  int httpStatus_ = 0;
  const std::atomic<bool>* syncCancelled_ = nullptr;
  std::string filePath_;
  kit::Value uploadObject_;
  std::string uploadKey_;
  std::string uniqueIdentifier_;
  double requestTime_ = 0;
  bool finished_ = false;
  // Set from the send until a cancel or a refused send: an object is sent once.
  bool sent_ = false;
  std::unique_ptr<kit::HttpTransfer> transfer_;
  kit::OneShotTimer timeout_;
  kit::WeakPtrFactory<PXGenericRequest> weakFactory_{this};  // Last member.
};
