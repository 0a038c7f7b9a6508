#include "kit/base/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "kit/base/MainQueue.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/testing/TestEnvironment.h"

using namespace std::chrono_literals;

namespace kit {
namespace {

TEST(RunLoopTest, DelayedTasksRunInDueOrderThenPostingOrder) {
  testing::TestEnvironment env;
  std::vector<std::string> ran;
  MainQueue::postDelayed(3s, [&] { ran.push_back("3s"); });
  MainQueue::postDelayed(1s, [&] { ran.push_back("1s-a"); });
  MainQueue::post([&] { ran.push_back("now"); });
  MainQueue::postDelayed(1s, [&] { ran.push_back("1s-b"); });

  env.runUntilIdle();
  EXPECT_EQ(ran, (std::vector<std::string>{"now"}));
  env.fastForwardBy(999ms);
  EXPECT_EQ(ran.size(), 1u);
  env.fastForwardBy(5s);
  EXPECT_EQ(ran, (std::vector<std::string>{"now", "1s-a", "1s-b", "3s"}));
}

TEST(RunLoopTest, TaskPostedByATaskForLaterRunsAtItsOwnTime) {
  testing::TestEnvironment env;
  std::vector<TimeTicks> at;
  MainQueue::postDelayed(1s, [&] {
    at.push_back(TimeTicks::now());
    MainQueue::postDelayed(2s, [&] { at.push_back(TimeTicks::now()); });
  });
  const TimeTicks start = TimeTicks::now();
  env.fastForwardBy(10s);
  ASSERT_EQ(at.size(), 2u);
  EXPECT_EQ(at[0] - start, TimeDelta(1s));
  EXPECT_EQ(at[1] - start, TimeDelta(3s));
}

TEST(RunLoopTest, CancelledTaskNeverRuns) {
  testing::TestEnvironment env;
  std::string ran;
  const TaskId first = MainQueue::postDelayed(1s, [&] { ran += "1"; });
  const TaskId middle = MainQueue::postDelayed(2s, [&] { ran += "2"; });
  MainQueue::postDelayed(3s, [&] { ran += "3"; });
  const TaskId last = MainQueue::postDelayed(4s, [&] { ran += "4"; });
  MainQueue::cancel(middle);
  MainQueue::cancel(first);
  MainQueue::cancel(first);  // Twice is harmless.
  // The earliest waiting task is the first one not cancelled.
  EXPECT_EQ(env.loop().nextDueTime(), TimeTicks::now() + 3s);
  env.fastForwardBy(3s);
  EXPECT_EQ(ran, "3");
  MainQueue::cancel(last);
  EXPECT_FALSE(env.loop().hasPendingTasks());
  env.fastForwardBy(2s);
  EXPECT_EQ(ran, "3");
}

TEST(RunLoopTest, PostFromAnotherThreadArrivesOnTheMainLoop) {
  testing::TestEnvironment env;
  std::thread::id ranOn;
  bool done = false;
  std::thread worker([&] {
    MainQueue::postFromAnyThread([&] {
      ranOn = std::this_thread::get_id();
      done = true;
    });
  });
  EXPECT_TRUE(env.runUntil([&] { return done; }));
  worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(RunLoopTest, PostsAfterTheLoopIsGoneAreDropped) {
  { testing::TestEnvironment env; }
  MainQueue::postFromAnyThread([] { FAIL() << "no loop should run this"; });
}

TEST(RunLoopTest, DeleteSoonDestroysAfterTheCurrentTask) {
  testing::TestEnvironment env;
  struct Flagged {
    explicit Flagged(bool* d) : destroyed(d) {}
    ~Flagged() { *destroyed = true; }
    bool* destroyed;
  };
  bool destroyed = false;
  auto object = std::make_unique<Flagged>(&destroyed);
  MainQueue::post([&] {
    MainQueue::deleteSoon(std::move(object));
    EXPECT_FALSE(destroyed);
  });
  env.runUntilIdle();
  EXPECT_TRUE(destroyed);
}

TEST(RunLoopTest, RunReturnsOnQuitFromAnotherThread) {
  RunLoop loop;
  int ran = 0;
  loop.post([&] { ++ran; });
  std::thread quitter([&] { loop.postFromAnyThread([&] { loop.quit(); }); });
  loop.run();
  quitter.join();
  EXPECT_EQ(ran, 1);
}

TEST(TimerTest, OneShotFiresOnceAndRepeatingKeepsItsBeat) {
  testing::TestEnvironment env;
  int once = 0;
  std::vector<int64_t> beats;
  const TimeTicks start = TimeTicks::now();
  OneShotTimer oneShot;
  RepeatingTimer repeating;
  oneShot.start(2s, [&] { ++once; });
  repeating.start(1s, [&] {
    beats.push_back(std::chrono::duration_cast<std::chrono::seconds>(TimeTicks::now() - start).count());
    if (beats.size() == 3) repeating.stop();
  });
  EXPECT_TRUE(oneShot.isRunning());
  env.fastForwardBy(10s);
  EXPECT_EQ(once, 1);
  EXPECT_FALSE(oneShot.isRunning());
  EXPECT_EQ(beats, (std::vector<int64_t>{1, 2, 3}));
  EXPECT_FALSE(repeating.isRunning());
}

TEST(TimerTest, TimersNeverFireAfterTheirOwnerIsDestroyed) {
  testing::TestEnvironment env;
  int fired = 0;
  {
    OneShotTimer oneShot;
    RepeatingTimer repeating;
    DelayedPerforms performs;
    oneShot.start(1s, [&] { ++fired; });
    repeating.start(1s, [&] { ++fired; });
    performs.perform(1s, [&] { ++fired; });
  }
  env.fastForwardBy(5s);
  EXPECT_EQ(fired, 0);
}

TEST(TimerTest, RestartingAOneShotMovesItsDeadline) {
  testing::TestEnvironment env;
  int fired = 0;
  OneShotTimer timer;
  timer.start(2s, [&] { ++fired; });
  env.fastForwardBy(1s);
  timer.start(2s, [&] { ++fired; });
  env.fastForwardBy(1500ms);
  EXPECT_EQ(fired, 0);
  env.fastForwardBy(500ms);
  EXPECT_EQ(fired, 1);
}

TEST(TimerTest, DelayedPerformsCancelAllAndForgetWhatRan) {
  testing::TestEnvironment env;
  std::vector<int> ran;
  DelayedPerforms performs;
  performs.perform(1s, [&] { ran.push_back(1); });
  performs.perform(3s, [&] { ran.push_back(3); });
  env.fastForwardBy(2s);
  EXPECT_EQ(performs.pendingCount(), 1u);
  performs.cancelAll();
  env.fastForwardBy(5s);
  EXPECT_EQ(ran, (std::vector<int>{1}));
}

struct Target {
  int calls = 0;
  std::string last;
  void hit(std::string s) {
    ++calls;
    last = std::move(s);
  }
  WeakPtrFactory<Target> weakFactory_{this};
};

TEST(WeakPtrTest, BoundCallsStopWhenTheOwnerIsGone) {
  testing::TestEnvironment env;
  auto target = std::make_unique<Target>();
  auto bound = target->weakFactory_.bind(&Target::hit);
  WeakPtr<Target> weak = target->weakFactory_.weakPtr();
  bound("a");
  EXPECT_EQ(target->calls, 1);
  target.reset();
  EXPECT_FALSE(weak);
  bound("b");  // Nothing to call; must not touch freed memory.
}

TEST(WeakPtrTest, MainQueueBindingFromAWorkerDropsTheCallForADeadOwner) {
  testing::TestEnvironment env;
  auto alive = std::make_unique<Target>();
  auto doomed = std::make_unique<Target>();
  auto toAlive = bindToMainQueue(alive->weakFactory_.weakPtr(), &Target::hit);
  auto toDoomed = bindToMainQueue(doomed->weakFactory_.weakPtr(), &Target::hit);
  std::thread worker([&] {
    toDoomed("late");
    toAlive("result");
  });
  worker.join();
  doomed.reset();
  EXPECT_TRUE(env.runUntil([&] { return alive->calls == 1; }));
  EXPECT_EQ(alive->last, "result");
}

struct Base {
  virtual ~Base() = default;
};
struct Derived : Base {
  WeakPtrFactory<Derived> weakFactory_{this};
};

TEST(WeakPtrTest, ConvertsToABaseAndInvalidatesTogether) {
  auto d = std::make_unique<Derived>();
  WeakPtr<Base> base = d->weakFactory_.weakPtr();
  EXPECT_EQ(base.get(), d.get());
  d->weakFactory_.invalidateWeakPtrs();
  EXPECT_FALSE(base);
}

// A window's event queue stands in for the loop's own wait.
class RecordingEventSource : public RunLoop::EventSource {
 public:
  struct Wait {
    bool didWork;
    std::optional<TimeDelta> timeout;
    friend bool operator==(const Wait&, const Wait&) = default;
  };
  std::vector<Wait> waits;
  std::atomic<int> wakeUps{0};
  std::function<void()> onWait;

  void waitForWork(bool didWork, std::optional<TimeDelta> timeout) override {
    waits.push_back({didWork, timeout});
    if (onWait) onWait();
  }
  void wakeUp() override { ++wakeUps; }
};

TEST(RunLoopTest, RunWaitsOnTheInstalledEventSourceUntilQuit) {
  testing::TestEnvironment env;
  RecordingEventSource source;
  env.loop().setEventSource(&source);
  int ran = 0;
  MainQueue::post([&] { ++ran; });
  MainQueue::postDelayed(5s, [&] { ++ran; });
  source.onWait = [&] {
    switch (source.waits.size()) {
      case 1:
        env.clock().jumpBy(5s);  // as if the wait had lasted until the timer
        break;
      case 2:
        break;  // an event that ran no task
      default:
        // Quitting from another thread wakes the source.
        std::thread([&] { env.loop().quit(); }).join();
        break;
    }
  };
  env.loop().run();
  env.loop().setEventSource(nullptr);

  EXPECT_EQ(ran, 2);
  using Wait = RecordingEventSource::Wait;
  EXPECT_EQ(source.waits, (std::vector<Wait>{{true, TimeDelta(5s)}, {true, std::nullopt}, {false, std::nullopt}}));
  EXPECT_GE(source.wakeUps.load(), 1);
}

TEST(RunLoopTest, PostFromAnotherThreadWakesTheEventSource) {
  testing::TestEnvironment env;
  RecordingEventSource source;
  env.loop().setEventSource(&source);
  std::thread([] { RunLoop::postToMainFromAnyThread([] {}); }).join();
  EXPECT_EQ(source.wakeUps.load(), 1);
  env.loop().setEventSource(nullptr);
  std::thread([] { RunLoop::postToMainFromAnyThread([] {}); }).join();
  EXPECT_EQ(source.wakeUps.load(), 1);
  env.runUntilIdle();
}

}  // namespace
}  // namespace kit
