#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/net/PXGenericRequest.h"
#include "testsupport/PXFakeAppServer.h"

// The requests a test server acts on, in the order it acts on them: when it
// answers them, not when they arrive, so that one held past the app's
// time-out counts when it is let go. What the server's state follows. Like
// a server that keeps one of the requests it got twice, it acts once on each
// Idempotency-Key and answers a repeated one without acting again, unless
// told to act on every request.
// Thread-safe; outlives the server's responders through a shared log.
class PXServerActions {
 public:
  enum class Keys { kActOncePerKey, kActOnEveryRequest };
  // Every later request to `path` is accepted (error 0) and acted on, once
  // per Idempotency-Key or (a server that does not keep them) every time.
  void accept(PXFakeAppServer& server, const std::string& path, Keys keys = Keys::kActOncePerKey) {
    actOn(server, path, keys, PXFakeAppServer::Reply::envelope(0));
  }
  // The same, but the answer is lost: the connection is reset once the
  // server has acted, and the app never hears of it.
  void acceptUnheard(PXFakeAppServer& server, const std::string& path) {
    actOn(server, path, Keys::kActOncePerKey, PXFakeAppServer::Reply::reset());
  }
  // The paths acted on so far, in order.
  std::vector<std::string> paths() const {
    std::lock_guard lock(log_->mutex);
    return log_->paths;
  }

 private:
  struct Log {
    std::mutex mutex;
    std::vector<std::string> paths;
    std::set<std::string> keys;
  };
  void actOn(PXFakeAppServer& server, const std::string& path, Keys keys, PXFakeAppServer::Reply reply) {
    server.replyBy(path, [log = log_, keys, reply = std::move(reply)](const PXFakeAppServer::Request& request) {
      std::lock_guard lock(log->mutex);
      const std::string key = request.header(PXGenericRequest::kIdempotencyKeyHeader);
      if (keys == Keys::kActOnEveryRequest || key.empty() || log->keys.insert(key).second) {
        log->paths.push_back(request.path);
      }
      return reply;
    });
  }

  std::shared_ptr<Log> log_ = std::make_shared<Log>();
};
