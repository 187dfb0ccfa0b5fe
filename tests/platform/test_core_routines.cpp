// Routines, delayed calls, time and events.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "platform/core/event.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "tests/platform/core_fixtures.h"

using namespace platform;

namespace {

// The routines report progress through these public fields, so a test can step the engine a known
// number of frames and read how far each body got.
class Ticker : public Behaviour {
  BD_TYPE(Ticker)
 public:
  int ticks = 0;
  bool flag = false;
  bool finished = false;
  int fixedSteps = 0;
  Routine scaledSeconds() {
    for (;;) {
      // The wait stands before the count, so ticks equals the number of whole seconds completed
      // and is still 0 before the first has passed.
      co_await WaitForSeconds{1};
      ++ticks;
    }
  }
  Routine realSeconds() {
    for (;;) {
      co_await WaitForSecondsRealtime{1};
      ++ticks;
    }
  }
  Routine untilFlag() {
    // The predicate captures this and reads flag when it is evaluated, so a test can set the flag
    // between frames and have the waiting routine see it.
    co_await WaitUntil{[this] { return flag; }};
    finished = true;
  }
  Routine everyFrame() {
    for (;;) {
      // Counting before waiting means that starting the routine already gives 1, and n frames
      // later ticks is 1 + n. The totals expected below rest on this.
      ++ticks;
      co_await NextFrame{};
    }
  }
  Routine stopsItself() {
    ++ticks;
    co_await NextFrame{};
    stopAllRoutines();
    ++ticks;  // still runs: the routine ends at its next wait
    co_await NextFrame{};
    ++ticks;  // never reached
  }
  Routine throws() {
    co_await NextFrame{};
    // The throw comes after a wait, so it is raised while the engine steps a frame and not inside
    // startRoutine.
    throw std::runtime_error("routine failed");
  }

 protected:
  void fixedUpdate() override { ++fixedSteps; }
};

Ticker* ticker() { return Node::create("t")->addComponent<Ticker>(); }

TEST(Routines, ScaledSecondsStandStillAtTimeScaleZero) {
  coretest::CoreEngine e;
  Ticker* t = ticker();
  t->startRoutine(t->scaledSeconds());
  // The waits end at 1 s and 2 s, and the third is left half done at 2.5 s.
  e.engine.stepSeconds(2.5);
  EXPECT_EQ(t->ticks, 2);
  Time::setTimeScale(0);
  e.engine.stepSeconds(10);
  EXPECT_EQ(t->ticks, 2);
  Time::setTimeScale(1);
  // The third wait had 0.5 s behind it before the freeze, so another 0.5 s completes it. Had it
  // restarted, ticks would still be 2.
  e.engine.stepSeconds(0.5);
  EXPECT_EQ(t->ticks, 3) << "the frozen second resumes where it stood";
}

TEST(Routines, RealSecondsRunAtTimeScaleZero) {
  coretest::CoreEngine e;
  Ticker* t = ticker();
  Time::setTimeScale(0);
  t->startRoutine(t->realSeconds());
  // The extra hundredth carries the clock past the third whole second, so the count does not hinge
  // on rounding right at the boundary.
  e.engine.stepSeconds(3.01);
  EXPECT_EQ(t->ticks, 3);
}

TEST(Routines, SixtyFramesMakeExactlyOneSecond) {
  coretest::CoreEngine e;
  Ticker* t = ticker();
  t->startRoutine(t->scaledSeconds());
  // A frame is 1/60 s, so 59 frames make about 0.983 s. Sixty floating-point additions of 1/60
  // need not give exactly 1, and a wait that demanded a strict 1.0 could resume a frame late.
  e.engine.stepFrames(59);
  EXPECT_EQ(t->ticks, 0);
  e.engine.step();
  EXPECT_EQ(t->ticks, 1);
}

TEST(Routines, NextFrameResumesOncePerFrameAndStartsAtOnce) {
  coretest::CoreEngine e;
  Ticker* t = ticker();
  t->startRoutine(t->everyFrame());
  EXPECT_EQ(t->ticks, 1) << "a routine runs up to its first wait when started";
  e.engine.stepFrames(3);
  EXPECT_EQ(t->ticks, 4);
}

TEST(Routines, WaitUntilChecksEachFrame) {
  coretest::CoreEngine e;
  Ticker* t = ticker();
  t->startRoutine(t->untilFlag());
  e.engine.stepFrames(5);
  EXPECT_FALSE(t->finished);
  t->flag = true;
  e.engine.step();
  EXPECT_TRUE(t->finished);
}

struct StopCase {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*stop)(Ticker*);
  int ticksAfter;
};

class RoutineStops : public ::testing::TestWithParam<StopCase> {};

TEST_P(RoutineStops, StoppedRoutinesNeverResume) {
  coretest::CoreEngine e;
  Ticker* t = ticker();
  // One row destroys the node, which would leave t dangling, so the count after stopping is read
  // through this reference.
  Ref<Ticker> ref(t);
  t->startRoutine(t->everyFrame());
  e.engine.step();
  GetParam().stop(t);
  e.engine.stepFrames(5);
  // By the stop, ticks is 2: one from the start and one from the step. The NodeDestroyed row
  // expects 0, which a surviving Ticker could not match, so that row passes just when get()
  // returns null.
  if (Ticker* alive = ref.get()) {
    EXPECT_EQ(alive->ticks, GetParam().ticksAfter);
  }
  // Using the raw pointer is fine in this row because its stop action merely deactivates the node.
  // The count must hold at 2 after the node is active again.
  if (std::string(GetParam().name) == "ReactivatingDoesNotRestart") {
    t->node()->setActive(true);
    e.engine.stepFrames(3);
    EXPECT_EQ(t->ticks, GetParam().ticksAfter);
  }
}

// The last lambda turns each row's name into the test name, so names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, RoutineStops,
                         ::testing::Values(StopCase{"NodeDeactivated", [](Ticker* t) { t->node()->setActive(false); }, 2},
                                           StopCase{"ReactivatingDoesNotRestart",
                                                    [](Ticker* t) { t->node()->setActive(false); }, 2},
                                           StopCase{"ParentDeactivated",
                                                    [](Ticker* t) {
                                                      // The node's own active flag is left alone here. The
                                                      // stop has to reach the routine from the parent
                                                      // through the hierarchy.
                                                      Node* p = Node::create("p");
                                                      t->node()->setParent(p);
                                                      p->setActive(false);
                                                    },
                                                    2},
                                           StopCase{"StopAll", [](Ticker* t) { t->stopAllRoutines(); }, 2},
                                           StopCase{"NodeDestroyed", [](Ticker* t) { destroy(t->node()); }, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Routines, DisablingTheBehaviourAloneKeepsItsRoutines) {
  coretest::CoreEngine e;
  Ticker* t = ticker();
  t->startRoutine(t->everyFrame());
  // This disables the component and leaves the node active. The routine goes on: 1 at the start
  // plus 2 frames gives 3.
  t->setEnabled(false);
  e.engine.stepFrames(2);
  EXPECT_EQ(t->ticks, 3);
}

TEST(Routines, ARoutineThatStopsItselfEndsAtItsNextWait) {
  coretest::CoreEngine e;
  Ticker* t = ticker();
  const RoutineId id = t->startRoutine(t->stopsItself());
  // The first frame resumes the body, which stops itself and still counts to 2. The further frames
  // would expose a routine that got past its second wait.
  e.engine.stepFrames(4);
  EXPECT_EQ(t->ticks, 2);
  EXPECT_FALSE(t->isRoutineRunning(id));
}

TEST(Routines, AnExceptionEndsOnlyThatRoutine) {
  coretest::CoreEngine e;
  log::Capture capture;
  Ticker* t = ticker();
  t->startRoutine(t->throws());
  // Started after the throwing routine on the same component, this one must still get all its
  // frames: 1 + 3 = 4.
  t->startRoutine(t->everyFrame());
  e.engine.stepFrames(3);
  EXPECT_TRUE(capture.contains("Exception in a routine of t (Ticker): routine failed"));
  EXPECT_EQ(t->ticks, 4);
}

TEST(Routines, StartingOnAnInactiveNodeIsRefused) {
  coretest::CoreEngine e;
  log::Capture capture;
  Ticker* t = ticker();
  t->node()->setActive(false);
  // An id of 0 means refused. The body does not even run to its first wait, which is why ticks
  // stays 0 instead of 1.
  EXPECT_EQ(t->startRoutine(t->everyFrame()), 0u);
  EXPECT_EQ(t->ticks, 0);
  EXPECT_TRUE(capture.contains("inactive"));
}

TEST(DelayedCalls, InvokeWaitsScaledSecondsAndRepeatingKeepsItsInterval) {
  coretest::CoreEngine e;
  Ticker* t = ticker();
  int once = 0, repeated = 0;
  t->invoke([&] { ++once; }, 1.0);
  t->invokeRepeating([&] { ++repeated; }, 0.5, 1.0);
  e.engine.stepFrames(59);
  EXPECT_EQ(once, 0);
  // This makes 180 frames, or 3 s in all. The next repeat would be due at 3.5 s.
  e.engine.stepFrames(121);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(repeated, 3);  // at 0.5, 1.5, 2.5
}

TEST(Time, FixedStepsFollowScaledTimeAndStopAtZero) {
  coretest::CoreEngine e;
  Ticker* t = ticker();
  e.engine.stepSeconds(1.0);
  // Fifty steps in one second means a fixed step of 0.02 s. At scale 2, one real second holds two
  // scaled ones and adds 100 steps.
  EXPECT_EQ(t->fixedSteps, 50);
  Time::setTimeScale(0);
  e.engine.stepSeconds(1.0);
  EXPECT_EQ(t->fixedSteps, 50);
  Time::setTimeScale(2);
  e.engine.stepSeconds(1.0);
  EXPECT_EQ(t->fixedSteps, 150);
  EXPECT_NEAR(Time::unscaledTime(), 3.0, 1e-6);
  EXPECT_NEAR(Time::time(), 3.0, 1e-6);  // 1 + 0 + 2
}

// ---- events -------------------------------------------------------------------------------

struct Listener : Behaviour {
  BD_TYPE(Listener)
  static inline Event<int> Changed;
  std::vector<int> seen;
  bool removeSelf = false;
  Listener* alsoRemove = nullptr;
  void OnChanged(int v) {
    seen.push_back(v);
    if (removeSelf) Changed.remove(this, &Listener::OnChanged);
    if (alsoRemove) Changed.remove(alsoRemove, &Listener::OnChanged);
  }
};

TEST(Events, HandlersMayRemoveThemselvesOrOthersDuringARaise) {
  coretest::CoreEngine e;
  // Changed is static and outlives a single test, so the tests that use it clear it first to keep
  // subscriber counts independent of run order.
  Listener::Changed.clear();
  auto* a = Node::create("a")->addComponent<Listener>();
  auto* b = Node::create("b")->addComponent<Listener>();
  auto* c = Node::create("c")->addComponent<Listener>();
  a->removeSelf = true;
  b->alsoRemove = c;
  Listener::Changed.add(a, &Listener::OnChanged);
  Listener::Changed.add(b, &Listener::OnChanged);
  Listener::Changed.add(c, &Listener::OnChanged);
  // In this raise a records 1 and leaves, then b records 1 and removes c before c is reached. In
  // the second raise b is alone, and its repeated removal of c finds nothing to take.
  Listener::Changed.raise(1);
  Listener::Changed.raise(2);
  EXPECT_EQ(a->seen, (std::vector<int>{1}));
  EXPECT_EQ(b->seen, (std::vector<int>{1, 2}));
  EXPECT_TRUE(c->seen.empty()) << "removed before its turn in the raise";
  EXPECT_EQ(Listener::Changed.subscriberCount(), 1u);
}

TEST(Events, AddingDuringARaiseWaitsForTheNextRaise) {
  coretest::CoreEngine e;
  Event<> ev;
  int late = 0;
  // The first argument is the key an entry belongs to, and here plain addresses serve. Each raise
  // adds one more handler: the first adds one, the second runs it and adds another that has not
  // run yet, so late is 1.
  ev.add(&ev, [&] { ev.add(&late, [&] { ++late; }); });
  ev.raise();
  EXPECT_EQ(late, 0);
  ev.raise();
  EXPECT_EQ(late, 1);
}

TEST(Events, ADestroyedSubscriberIsSkippedNeverCalled) {
  coretest::CoreEngine e;
  Listener::Changed.clear();
  auto* a = Node::create("a")->addComponent<Listener>();
  Listener::Changed.add(a, &Listener::OnChanged);
  destroy(a->node());
  // The frame between destroy and raise gives the destruction time to complete. No remove is
  // called, yet the dead entry must not be counted.
  e.engine.step();
  Listener::Changed.raise(7);  // would touch freed memory if the entry were used
  EXPECT_EQ(Listener::Changed.subscriberCount(), 0u);
}

TEST(Events, RemoveTakesThePairAndRaisingWithoutSubscribersIsANoOp) {
  coretest::CoreEngine e;
  Listener::Changed.clear();
  Listener::Changed.raise(1);
  auto* a = Node::create("a")->addComponent<Listener>();
  Listener::Changed.add(a, &Listener::OnChanged);
  Listener::Changed.add(a, &Listener::OnChanged);
  Listener::Changed.remove(a, &Listener::OnChanged);
  Listener::Changed.raise(3);
  EXPECT_EQ(a->seen, (std::vector<int>{3})) << "one of the two entries is left";
}

}  // namespace

namespace {

TEST(MainThread, APostedFunctionThatThrowsIsLoggedAndRunsOnce) {
  coretest::CoreEngine e;
  log::Capture capture;
  int throwing = 0, after = 0;
  postToMainThread([&] {
    ++throwing;
    throw std::runtime_error("posted boom");
  });
  // Posted behind the throwing function and before any step, so an exception that abandoned the
  // queue would leave after at 0.
  postToMainThread([&] { ++after; });
  EXPECT_NO_THROW(e.engine.stepFrames(3));
  EXPECT_EQ(throwing, 1) << "a failed call is dropped, not queued again";
  EXPECT_EQ(after, 1) << "the calls after it still run";
  EXPECT_TRUE(capture.contains("posted boom"));
}

TEST(Pacing, AHeadlessClockWithARealtimeHoldDoesNotRunAheadOfWallTime) {
  coretest::CoreEngine e;
  const auto start = std::chrono::steady_clock::now();
  {
    // The hold lasts until the end of this block, so it covers the stepping and is released before
    // the elapsed time is taken.
    RealtimeHold hold;  // what an outstanding web request takes
    e.engine.stepFrames(31);  // the first paced frame anchors; 30 more are 0.5 s of play
  }
  const double held = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(held, 0.45) << "game time ran ahead of real time while the hold was taken";
  EXPECT_NEAR(Time::unscaledTime(), 31.0 / 60.0, 1e-9) << "pacing waits; it never changes the frame step";
}

}  // namespace
