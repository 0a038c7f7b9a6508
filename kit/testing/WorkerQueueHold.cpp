#include "kit/testing/WorkerQueueHold.h"

#include <condition_variable>
#include <mutex>

namespace kit::testing {

struct WorkerQueueHold::Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
};

WorkerQueueHold::WorkerQueueHold(WorkerQueue& queue) : gate_(std::make_shared<Gate>()) {
  for (size_t i = 0; i < queue.threadCount(); ++i) {
    queue.postTask([gate = gate_] {
      std::unique_lock lock(gate->mutex);
      gate->opened.wait(lock, [&] { return gate->open; });
    });
  }
}

WorkerQueueHold::~WorkerQueueHold() { release(); }

void WorkerQueueHold::release() {
  {
    std::lock_guard lock(gate_->mutex);
    gate_->open = true;
  }
  gate_->opened.notify_all();
}

}  // namespace kit::testing
