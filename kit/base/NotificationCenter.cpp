#include "kit/base/NotificationCenter.h"

#include "kit/base/AppContext.h"
#include "kit/base/MainQueue.h"

namespace kit {

struct NotificationCenter::State {
  struct Observer {
    uint64_t id;
    std::string name;
    std::shared_ptr<Handler> handler;
  };
  std::vector<Observer> observers;
  uint64_t nextId = 1;

  void remove(uint64_t id) {
    std::erase_if(observers, [id](const Observer& o) { return o.id == id; });
  }
};

ObserverToken::ObserverToken(ObserverToken&& other) noexcept
    : center_(std::move(other.center_)), id_(std::exchange(other.id_, 0)) {}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
  if (this != &other) {
    reset();
    center_ = std::move(other.center_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void ObserverToken::reset() {
  if (id_ == 0) return;
  if (auto state = std::static_pointer_cast<NotificationCenter::State>(center_.lock())) state->remove(id_);
  id_ = 0;
  center_.reset();
}

NotificationCenter::NotificationCenter() : state_(std::make_shared<State>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() { return AppContext::current().notificationCenter(); }

ObserverToken NotificationCenter::addObserver(std::string name, Handler handler) {
  const uint64_t id = state_->nextId++;
  state_->observers.push_back({id, std::move(name), std::make_shared<Handler>(std::move(handler))});
  return ObserverToken(std::static_pointer_cast<void>(state_), id);
}

void NotificationCenter::post(const std::string& name, Value userInfo, Value object) {
  post(Notification{name, std::move(object), std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
  // Snapshot the ids: handlers may add or remove observers while we deliver.
  std::vector<uint64_t> ids;
  for (const auto& o : state_->observers) {
    if (o.name == notification.name) ids.push_back(o.id);
  }
  std::shared_ptr<State> keepAlive = state_;
  for (uint64_t id : ids) {
    std::shared_ptr<Handler> handler;
    for (const auto& o : keepAlive->observers) {
      if (o.id == id) {
        handler = o.handler;
        break;
      }
    }
    if (handler) (*handler)(notification);
  }
}

void NotificationCenter::postOnMainThread(std::string name, Value userInfo, Value object) {
  std::weak_ptr<State> weak = state_;
  MainQueue::postFromAnyThread([this, weak, n = Notification{std::move(name), std::move(object), std::move(userInfo)}] {
    // The state lives exactly as long as this centre, so it tells whether `this` still does.
    if (weak.lock()) post(n);
  });
}

size_t NotificationCenter::observerCountForTesting(const std::string& name) const {
  size_t n = 0;
  for (const auto& o : state_->observers) n += o.name == name;
  return n;
}

}  // namespace kit
