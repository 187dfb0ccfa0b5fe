// The engine's split of each frame's time: physics counts only the fixed steps, render only the
// modules' render calls, update the rest; the average is over the last frames only.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/core/engine.h"
#include "platform/core/frame_timing.h"
#include "platform/core/time.h"

namespace {

// A module that spends known time in the fixed step and in render.
class SlowModule final : public platform::Module {
 public:
  const char* name() const override { return "slow"; }
  void fixedStep(double) override { std::this_thread::sleep_for(std::chrono::milliseconds(fixedMs)); }
  void render(double) override { std::this_thread::sleep_for(std::chrono::milliseconds(renderMs)); }
  int fixedMs = 0, renderMs = 0;
};

TEST(FrameTiming, EachPartCountsWhereItsTimeWent) {
  platform::Engine engine;
  auto& slow = engine.addModule<SlowModule>();
  slow.renderMs = 4;
  engine.step(1.0 / 60.0);  // no fixed step is due yet in a 1/60 s frame (0.02 s steps)
  const platform::FrameSplit first = engine.frameTiming().last();
  EXPECT_GE(first.render, 0.004);
  EXPECT_LT(first.physics, 0.002) << "no fixed step ran, yet physics counted time";
  EXPECT_LT(first.update, 0.002) << "render time leaked into update";
  EXPECT_EQ(first.interval, 0.0) << "the first frame has no frame before it";
  slow.renderMs = 0;
  slow.fixedMs = 3;
  engine.step(0.05);  // two fixed steps
  const platform::FrameSplit second = engine.frameTiming().last();
  EXPECT_GE(second.physics, 0.006);
  EXPECT_LT(second.update, 0.002) << "physics time leaked into update";
  EXPECT_LT(second.render, 0.002);
  EXPECT_GE(second.interval, 0.004) << "the interval spans the whole previous frame";
}

TEST(FrameTiming, TheAverageForgetsFramesOlderThanItsWindow) {
  platform::FrameTiming t;
  EXPECT_EQ(t.average().total(), 0.0);
  t.add({1.0, 0, 0});
  for (int i = 0; i < platform::FrameTiming::kWindow - 1; ++i) t.add({0, 0.5, 0});
  EXPECT_EQ(t.samples(), platform::FrameTiming::kWindow);
  EXPECT_DOUBLE_EQ(t.average().update, 1.0 / platform::FrameTiming::kWindow);
  t.add({0, 0.5, 0.25});  // pushes the 1.0 out
  EXPECT_EQ(t.average().update, 0.0);
  EXPECT_DOUBLE_EQ(t.average().physics, 0.5);
  EXPECT_DOUBLE_EQ(t.last().render, 0.25);
}

}  // namespace
