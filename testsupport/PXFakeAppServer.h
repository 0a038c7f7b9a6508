#pragma once

#include <atomic>
#include <cstdint>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kit/base/Value.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

// The application server for tests: HTTP on 127.0.0.1 and a free port, with
// replies scripted per path and every request recorded. Paths are written
// without the leading "/" and without the query ("common/smscode"). Thread-
// safe; stops in its destructor (stalled requests are released first).
//
//   PXFakeAppServer server;
//   server.reply("common/smscode", R"({"error":0,"message":"","data":{}})");
//   ... point the app at server.baseUrl(), send, then:
//   EXPECT_EQ(server.lastRequest("common/smscode").method, "POST");
class PXFakeAppServer {
 public:
  enum class Outcome {
    kAnswer,     // status, headers and body
    kReset,      // the connection is reset before anything is sent
    kTruncated,  // the headers promise the whole body; half of it comes, then the connection closes
    kTrickle,    // the headers promise the whole body, which comes one byte per `interval`
  };

  struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;
    Outcome outcome = Outcome::kAnswer;
    // Real time waited before answering (for a person trying the app; tests
    // use stall() and release()).
    std::chrono::milliseconds delay{0};
    std::chrono::milliseconds interval{0};  // kTrickle: real time between bytes

    static Reply json(std::string body, int status = 200);
    // {"error":error,"message":message,"data":data}; no "data" member when data is null.
    static Reply envelope(int error, std::string message = "", kit::Value data = kit::Value());
    static Reply raw(std::string body, std::string contentType, int status = 200);
    static Reply reset();
    static Reply truncated(std::string body);
    static Reply trickle(std::string body, std::chrono::milliseconds interval);
  };

  struct Part {
    std::string name;
    std::string fileName;
    std::string contentType;
    std::string content;
  };

  // One request as it arrived. Headers come in the server library's order
  // (sorted by name), so their order on the wire is not visible here, and the
  // library drops headers with an empty value: PXRawHttpRecorder sees both.
  struct Request {
    std::string method;
    std::string path;   // without the leading "/" and the query
    std::string query;  // the raw text after "?", empty when none
    bool hasQueryMark = false;
    std::vector<std::pair<std::string, std::string>> queryParams;  // decoded, in order
    std::vector<std::pair<std::string, std::string>> headers;
    // The fields of a URL-encoded body (decoded, in order), or the text fields of a multipart body.
    std::vector<std::pair<std::string, std::string>> form;
    std::vector<Part> parts;  // multipart parts that carry a file name
    std::string body;         // the raw body (empty for multipart)

    bool hasHeader(const std::string& name) const;
    std::string header(const std::string& name) const;  // case-insensitive; empty when missing
    std::string formValue(const std::string& name) const;
    std::string queryValue(const std::string& name) const;  // decoded; empty when missing
    std::string value(const std::string& name) const;       // the query's, else the form's
    const Part* part(const std::string& name) const;
  };

  // port 0: a free port.
  explicit PXFakeAppServer(int port = 0);
  ~PXFakeAppServer();
  PXFakeAppServer(const PXFakeAppServer&) = delete;
  PXFakeAppServer& operator=(const PXFakeAppServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>/", the form of the app's base URL.
  std::string baseUrl() const;

  // The reply for every later request to `path` (replaces what was scripted).
  void reply(const std::string& path, Reply reply);
  void reply(const std::string& path, std::string jsonBody, int status = 200);
  // A reply for the next request only; queued ones go before the standing one.
  void replyOnce(const std::string& path, Reply reply);
  // Every later request to `path` is answered by `responder` (called on the
  // server's thread with the request as recorded); queued replies still go
  // first, and reply(path, ...) takes the path back.
  using Responder = std::function<Reply(const Request&)>;
  void replyBy(const std::string& path, Responder responder);
  // Requests to paths under `prefix` ("tiles/") that have nothing scripted
  // for their own path are answered by `responder`.
  void replyUnder(const std::string& prefix, Responder responder);
  // Unscripted paths answer 404 with a non-JSON body.

  // `logger` hears of every request as it is answered, with the reply it
  // gets (on the server's threads, one call at a time; set before the first
  // request). For a long-running server that logs what it answered.
  using AnswerLogger = std::function<void(const Request&, const Reply&)>;
  void setAnswerLogger(AnswerLogger logger);

  // Requests to `path` wait (unanswered) until release(path).
  void stall(const std::string& path);
  void release(const std::string& path);
  // Every request waits, whatever its path, until releaseAll().
  void stallAll();
  void releaseAll();
  // Requests the server holds on purpose right now, their clients still
  // connected: stalled, delayed, or between two bytes of a trickle. Each is
  // also a kit::testing::HeldRequest, so moving virtual time waits for every
  // other transfer on its way; a held request's time-out fires as it would.
  size_t heldRequests() const;

  // Requests are recorded as they arrive, stalled ones included. Recording
  // wakes the main loop, so env.runUntil() can wait for a request to arrive.
  std::vector<Request> requests() const;
  std::vector<Request> requestsTo(const std::string& path) const;
  size_t requestCount(const std::string& path) const;
  // The last request to `path`; an empty Request when none came.
  Request lastRequest(const std::string& path) const;
  void clearRequests();
  // The requests recorded so far, which are then forgotten (for a long-running
  // server that logs them).
  std::vector<Request> takeRequests();
  // For a benchmark that waits only for replies: the wake on arrival would
  // cost its client a thread switch that no real server causes.
  void stopWakingOnArrival() { wakesOnArrival_ = false; }

 private:
  struct Client {
    int localPort = 0;
    int remotePort = 0;
  };
  void handle(const httplib::Request& request, httplib::Response& response);
  // Holds the request while `holding` (checked under the lock) and its client
  // is still connected; counted in heldRequests() and kit::testing::HeldRequest.
  void holdWhile(std::unique_lock<std::mutex>& lock, const Client& client, const std::function<bool()>& holding);
  // Wakes the holders and waits until each has seen the release.
  void letGoOfReleased(std::unique_lock<std::mutex>& lock);
  Reply nextReply(const Request& request);

  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::thread thread_;

  mutable std::mutex mutex_;
  std::condition_variable released_;
  // Each holder's view of releaseEpoch_, so that release() returns only once
  // the requests it let go of no longer count as held.
  std::condition_variable holdersCaughtUp_;
  uint64_t releaseEpoch_ = 0;
  uint64_t nextHolder_ = 0;
  std::map<uint64_t, uint64_t> holderEpochs_;
  bool stopping_ = false;
  std::map<std::string, Reply> standing_;
  std::map<std::string, Responder> responders_;
  std::map<std::string, Responder> prefixResponders_;
  bool stalledAll_ = false;
  std::map<std::string, std::deque<Reply>> queued_;
  std::map<std::string, bool> stalled_;
  std::vector<Request> requests_;
  size_t held_ = 0;
  std::atomic<bool> wakesOnArrival_{true};
  std::mutex loggerMutex_;
  AnswerLogger logger_;
};
