// The window's real-time accumulator against a clock the test moves: how many fixed steps each
// displayed frame runs for slow frames, fast ones, a stall and the cap; and the engine's side of
// it, steps that are not drawn and the lead that moves the drawing's alpha on.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/real_time_steps.h"

namespace {

using platform::RealTimeSteps;
constexpr double kStep = RealTimeSteps::kStep;

// Frames of the given wall-time lengths; returns the steps each one ran.
std::vector<int> stepsFor(RealTimeSteps& steps, double& now, const std::vector<double>& frameLengths) {
  std::vector<int> out;
  for (double length : frameLengths) {
    now += length;
    out.push_back(steps.due());
  }
  return out;
}

struct Pace {
  const char* name;
  double frameSeconds;
  int frames;
};

// Whatever the frame rate, the steps run keep game time within one step of wall time.
TEST(RealTimeSteps, GameTimeFollowsWallTimeAtAnyFrameRate) {
  const Pace paces[] = {
      {"60 fps", 1.0 / 60.0, 600}, {"144 fps", 1.0 / 144.0, 1440}, {"45 fps", 1.0 / 45.0, 450},
      {"17 fps (software GL on one core)", 1.0 / 17.0, 170}, {"8 fps, just above the cap", 1.0 / 8.0, 80},
  };
  for (const Pace& p : paces) {
    double now = 100;
    RealTimeSteps steps([&] { return now; });
    long total = steps.due();  // the first call starts the clock and runs one step
    for (int i = 0; i < p.frames; ++i) {
      now += p.frameSeconds;
      total += steps.due();
      EXPECT_GE(steps.lead(), 0.0) << p.name;
      EXPECT_LT(steps.lead(), kStep) << p.name;
    }
    const double wall = p.frames * p.frameSeconds;
    EXPECT_NEAR(total * kStep, wall + kStep, kStep + 1e-9) << p.name << ": game time drifted from wall time";
    EXPECT_FALSE(steps.slowed()) << p.name << " is within the cap";
  }
}

TEST(RealTimeSteps, SlowFramesRunSeveralStepsAndFastOnesSomeNone) {
  double now = 0;
  RealTimeSteps steps([&] { return now; });
  EXPECT_EQ(steps.due(), 1) << "a run begins at once";
  EXPECT_EQ(stepsFor(steps, now, {3 * kStep, 3 * kStep, 2.5 * kStep, 2.5 * kStep}), (std::vector<int>{3, 3, 2, 3}));
  EXPECT_NEAR(steps.lead(), 0.0, 1e-9);
  EXPECT_EQ(stepsFor(steps, now, {0.4 * kStep, 0.4 * kStep, 0.4 * kStep}), (std::vector<int>{0, 0, 1}));
  EXPECT_NEAR(steps.lead(), 0.2 * kStep, 1e-9);
  EXPECT_NEAR(steps.untilNextStep(), 0.8 * kStep, 1e-9);
}

// A stall (a scene load, a stopped process) runs the cap and drops the rest: the frames after
// it are paced from where it ended, and the first such frame is the one that says so.
TEST(RealTimeSteps, AStallRunsTheCapAndDropsTheRestOnce) {
  double now = 0;
  RealTimeSteps steps([&] { return now; }, 8);
  steps.due();
  EXPECT_EQ(stepsFor(steps, now, {kStep, kStep}), (std::vector<int>{1, 1}));
  now += 2.0;
  EXPECT_EQ(steps.due(), 8);
  EXPECT_TRUE(steps.firstSlowdown());
  EXPECT_TRUE(steps.slowed());
  EXPECT_NEAR(steps.droppedSeconds(), 2.0 - 8 * kStep, 1e-9);
  EXPECT_EQ(steps.lead(), 0.0);
  EXPECT_EQ(stepsFor(steps, now, {kStep, 2 * kStep}), (std::vector<int>{1, 2})) << "no backlog after the stall";
  EXPECT_FALSE(steps.firstSlowdown());
  now += 1.0;
  EXPECT_EQ(steps.due(), 8);
  EXPECT_FALSE(steps.firstSlowdown()) << "the slowdown is reported once";
  EXPECT_NEAR(steps.droppedSeconds(), 2.0 + 1.0 - 16 * kStep, 1e-9);
}

TEST(RealTimeSteps, ARestartAfterASceneLoadNeitherCatchesUpNorCountsAsSlow) {
  double now = 0;
  RealTimeSteps steps([&] { return now; }, 8);
  steps.due();
  EXPECT_EQ(stepsFor(steps, now, {kStep, 0.5 * kStep}), (std::vector<int>{1, 0}));
  now += 3.0;  // the load
  steps.restart();
  EXPECT_EQ(steps.due(), 1);
  EXPECT_EQ(stepsFor(steps, now, {kStep, kStep}), (std::vector<int>{1, 1}));
  EXPECT_FALSE(steps.slowed());
  EXPECT_EQ(steps.lead(), 0.0) << "the half step before the load is forgotten with it";
}

TEST(RealTimeSteps, TheCapIsExactAndFramesJustPastItSlowTheGame) {
  double now = 0;
  RealTimeSteps steps([&] { return now; }, 4);
  steps.due();
  EXPECT_EQ(stepsFor(steps, now, {4 * kStep}), (std::vector<int>{4})) << "a frame of exactly the cap loses nothing";
  EXPECT_FALSE(steps.slowed());
  EXPECT_EQ(stepsFor(steps, now, {5 * kStep, 5 * kStep}), (std::vector<int>{4, 4}));
  EXPECT_NEAR(steps.droppedSeconds(), 2 * kStep, 1e-9) << "game time runs at 4/5 of wall time";
}

TEST(RealTimeSteps, AClockThatGoesBackAddsNothing) {
  double now = 50;
  RealTimeSteps steps([&] { return now; });
  steps.due();
  now -= 10;
  EXPECT_EQ(steps.due(), 0);
  now += kStep;
  EXPECT_EQ(steps.due(), 1);
}

// ---- the engine's side ----

class RenderCounter final : public platform::Module {
 public:
  const char* name() const override { return "counter"; }
  void render(double alpha) override {
    ++calls;
    lastAlpha = alpha;
  }
  int calls = 0;
  double lastAlpha = -1;
};

TEST(RealTimeSteps, TheEngineDrawsOnlyTheStepsAskedToAndCountsBoth) {
  platform::Engine engine;
  auto& counter = engine.addModule<RenderCounter>();
  for (int frame = 0; frame < 5; ++frame)
    for (int i = 0; i < 3; ++i) engine.step(kStep, {.draw = i == 2});
  EXPECT_EQ(counter.calls, 5);
  EXPECT_EQ(engine.stepsRun(), 15u);
  EXPECT_EQ(engine.framesDrawn(), 5u);
  EXPECT_DOUBLE_EQ(engine.frameTiming().average().steps, 3.0);
  engine.step(kStep);
  EXPECT_EQ(engine.framesDrawn(), 6u) << "a plain step is drawn";
}

// The alpha is how far the drawing stands past the last physics step (0.02 s): the lead adds
// the wall time since the last 60 Hz step.
TEST(RealTimeSteps, TheLeadMovesTheRenderAlphaOn) {
  platform::Engine engine;
  auto& counter = engine.addModule<RenderCounter>();
  engine.step(kStep);  // 1/60 s into the first 0.02 s physics step
  const double base = counter.lastAlpha;
  EXPECT_NEAR(base, (1.0 / 60.0) / 0.02, 1e-9);
  engine.step(kStep, {.draw = true, .lead = 0.002});
  EXPECT_NEAR(counter.lastAlpha, std::fmod(2.0 / 60.0, 0.02) / 0.02 + 0.1, 1e-9);
}

}  // namespace
