#pragma once

#include <memory>

#include "kit/base/WorkerQueue.h"

namespace kit::testing {

// Keeps every thread of a worker queue busy until released (or destroyed), so
// that work posted meanwhile waits its turn: a test sees what the main loop
// does while that work is slow, without timing anything. The queue takes its
// tasks in order, so nothing posted after the hold runs before release().
//
//   testing::WorkerQueueHold hold;
//   camera.currentFrame();          // its decode now waits behind the hold
//   ... the main loop runs ...
//   hold.release();
class WorkerQueueHold {
 public:
  explicit WorkerQueueHold(WorkerQueue& queue = WorkerQueue::shared());
  ~WorkerQueueHold();
  WorkerQueueHold(const WorkerQueueHold&) = delete;
  WorkerQueueHold& operator=(const WorkerQueueHold&) = delete;

  void release();

  struct Gate;

 private:
  std::shared_ptr<Gate> gate_;
};

}  // namespace kit::testing
