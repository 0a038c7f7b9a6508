// Main-queue throughput beside a plain deque + mutex loop doing the same work.
// Both queues hold the same element (a sequence number and the task), so both
// allocate alike; freed memory stays with the process (no trimming), so no
// pass pays page faults that the other does not.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <deque>
#include <functional>
#include <mutex>
#include <queue>
#include <vector>

#include "kit/base/MainQueue.h"
#include "kit/base/RunLoop.h"
#include "kit/base/Timer.h"
#include "kit/base/VirtualClock.h"

namespace {

constexpr int kTasks = 1'000'000;
constexpr int kTimers = 100'000;

// Before the first benchmark: the million tasks' blocks are reused from pass
// to pass instead of going back to the system and faulting in again.
const bool kKeepFreedMemory = [] {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  return true;
}();

void BM_MainQueuePostAndRun(benchmark::State& state) {
  kit::RunLoop loop;
  kit::RunLoop::setMain(&loop);
  for (auto _ : state) {
    int64_t sum = 0;
    for (int i = 0; i < kTasks; ++i) kit::MainQueue::post([&sum, i] { sum += i; });
    loop.runUntilIdle();
    benchmark::DoNotOptimize(sum);
  }
  kit::RunLoop::setMain(nullptr);
  state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_MainQueuePostAndRun)->Unit(benchmark::kMillisecond);

void BM_PlainDequePostAndRun(benchmark::State& state) {
  std::deque<std::pair<uint64_t, std::function<void()>>> queue;
  std::mutex mutex;
  uint64_t sequence = 0;
  for (auto _ : state) {
    int64_t sum = 0;
    for (int i = 0; i < kTasks; ++i) {
      std::lock_guard lock(mutex);
      queue.emplace_back(++sequence, [&sum, i] { sum += i; });
    }
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(mutex);
        if (queue.empty()) break;
        task = std::move(queue.front().second);
        queue.pop_front();
      }
      task();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_PlainDequePostAndRun)->Unit(benchmark::kMillisecond);

void BM_TimersFire(benchmark::State& state) {
  kit::VirtualClock clock;
  kit::Clock::install(&clock);
  kit::RunLoop loop;
  kit::RunLoop::setMain(&loop);
  std::vector<kit::OneShotTimer> timers(kTimers);
  for (auto _ : state) {
    int fired = 0;
    for (int i = 0; i < kTimers; ++i) timers[i].start(kit::milliseconds(i % 1000), [&fired] { ++fired; });
    clock.jumpBy(kit::seconds(1));
    loop.runUntilIdle();
    if (fired != kTimers) state.SkipWithError("timers lost");
  }
  kit::RunLoop::setMain(nullptr);
  kit::Clock::install(nullptr);
  state.SetItemsProcessed(state.iterations() * kTimers);
}
BENCHMARK(BM_TimersFire)->Unit(benchmark::kMillisecond);

// The same 100,000 timers as a plain min-heap of (due, sequence, task) under a mutex.
void BM_PlainHeapTimers(benchmark::State& state) {
  struct Entry {
    int64_t due;
    uint64_t sequence;
    std::function<void()> task;
    bool operator>(const Entry& o) const { return due > o.due || (due == o.due && sequence > o.sequence); }
  };
  std::mutex mutex;
  for (auto _ : state) {
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap;
    int fired = 0;
    uint64_t sequence = 0;
    for (int i = 0; i < kTimers; ++i) {
      std::lock_guard lock(mutex);
      heap.push(Entry{i % 1000, sequence++, [&fired] { ++fired; }});
    }
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(mutex);
        if (heap.empty()) break;
        task = std::move(const_cast<Entry&>(heap.top()).task);
        heap.pop();
      }
      task();
    }
    if (fired != kTimers) state.SkipWithError("timers lost");
  }
  state.SetItemsProcessed(state.iterations() * kTimers);
}
BENCHMARK(BM_PlainHeapTimers)->Unit(benchmark::kMillisecond);

}  // namespace
