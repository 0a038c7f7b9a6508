#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>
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
    server.replyBy(path, [log = log_, keys](const PXFakeAppServer::Request& request) {
      std::lock_guard lock(log->mutex);
      const std::string key = request.header(PXGenericRequest::kIdempotencyKeyHeader);
      if (keys == Keys::kActOnEveryRequest || key.empty() || log->keys.insert(key).second) {
        log->paths.push_back(request.path);
      }
      return PXFakeAppServer::Reply::envelope(0);
    });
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
  std::shared_ptr<Log> log_ = std::make_shared<Log>();
};
