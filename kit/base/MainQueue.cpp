#include "kit/base/MainQueue.h"

#include "kit/base/Check.h"
#include "kit/base/Log.h"

namespace kit {

TaskId MainQueue::post(Task task) {
  RunLoop* loop = RunLoop::main();
  KIT_CHECK(loop != nullptr);
  return loop->post(std::move(task));
}

TaskId MainQueue::postDelayed(TimeDelta delay, Task task) {
  RunLoop* loop = RunLoop::main();
  KIT_CHECK(loop != nullptr);
  return loop->postDelayed(delay, std::move(task));
}

void MainQueue::cancel(TaskId id) {
  if (RunLoop* loop = RunLoop::main()) loop->cancel(id);
}

void MainQueue::postFromAnyThread(Task task) {
  RunLoop::postToMainFromAnyThread(std::move(task));
}

bool MainQueue::isMainThread() {
  RunLoop* loop = RunLoop::main();
  return loop && loop->isOnLoopThread();
}

bool isMainThread() { return MainQueue::isMainThread(); }

void checkFailed(const char* file, int line, const char* condition) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace kit
