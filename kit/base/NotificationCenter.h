#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/base/Value.h"

namespace kit {

struct Notification {
  std::string name;
  Value object;
  Value userInfo;  // A dictionary, or null.
};

class NotificationCenter;

// Keeps an observation alive; destroying it (or reset()) removes it.
class [[nodiscard]] ObserverToken {
 public:
  ObserverToken() = default;
  ~ObserverToken() { reset(); }
  ObserverToken(ObserverToken&& other) noexcept;
  ObserverToken& operator=(ObserverToken&& other) noexcept;
  ObserverToken(const ObserverToken&) = delete;
  ObserverToken& operator=(const ObserverToken&) = delete;

  void reset();
  bool isActive() const { return id_ != 0; }

 private:
  friend class NotificationCenter;
  ObserverToken(std::weak_ptr<void> center, uint64_t id) : center_(std::move(center)), id_(id) {}
  std::weak_ptr<void> center_;
  uint64_t id_ = 0;
};

// Named notifications, delivered synchronously on the posting (main) thread in
// the order observers were added. An observer removed while a notification is
// being delivered is not called afterwards; one added during delivery waits
// for the next post.
class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  NotificationCenter();
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // The current AppContext's centre.
  static NotificationCenter& defaultCenter();

  ObserverToken addObserver(std::string name, Handler handler);
  void post(const std::string& name, Value userInfo = Value(), Value object = Value());
  void post(const Notification& notification);
  // Posts on the main loop later, also when called on the main thread.
  // Thread-safe; dropped when the centre is gone by then.
  void postOnMainThread(std::string name, Value userInfo = Value(), Value object = Value());

  size_t observerCountForTesting(const std::string& name) const;

  struct State;  // Opaque; observer tokens hold it weakly.

 private:
  std::shared_ptr<State> state_;
};

}  // namespace kit
