// The cameras' smoothing maths: the shortest turn, the critically damped angle smoother, the
// stepping and blending helpers and the angle clamp.
#include <gtest/gtest.h>

#include <cmath>

#include "game/cameras/camera_math.h"

namespace {

using namespace camera_math;

// The signed turn lies above -180 and goes up to 180, so an exact half turn is positive from
// either side: 0 to 180 and 180 to 0 both give 180. One degree more flips the sign, 0 to 181 being
// -179.
TEST(CameraMath, DeltaAngleTakesTheShorterWayRound) {
  struct Case {
    float from, to, turn;
  } cases[] = {{350, 10, 20},   {10, 350, -20}, {0, 180, 180},   {180, 0, 180},    {90, 90, 0},
               {-10, 10, 20},   {720, 5, 5},    {0, 181, -179},  {359.5f, 0.5f, 1}, {10, -350, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    EXPECT_NEAR(deltaAngle(c.from, c.to), c.turn, 1e-4f);
  }
}

// From 350 towards 10 the smoother passes through 360 (0), never back through 180, closes the
// gap monotonically, never passes the target and ends there with no velocity left.
TEST(CameraMath, SmoothDampAngleConvergesTheShortWayWithoutOvershoot) {
  struct Case {
    float from, to, smoothTime;
  } cases[] = {{350, 10, 0.3f}, {10, 350, 0.3f}, {0, 170, 0.1f}, {45, 44, 1.0f}, {0, 90, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " in " << c.smoothTime);
    // The goal is unwrapped, 350 + 20 = 370 rather than 10, so gap and overshoot are plain
    // differences. The smoother must therefore return angles that run on past 360 instead of
    // jumping back to 0.
    const float goal = c.from + deltaAngle(c.from, c.to);
    float angle = c.from, velocity = 0;
    float gap = std::abs(goal - angle);
    // 600 frames are 10 s, ten times the longest smooth time. A smooth time of 0 has to converge
    // as well; a NaN would fail the first assertion, because comparisons with NaN are false.
    for (int frame = 0; frame < 600; ++frame) {
      angle = smoothDampAngle(angle, c.to, velocity, c.smoothTime, 1.0f / 60);
      const float next = std::abs(goal - angle);
      ASSERT_LE(next, gap + 1e-4f) << "frame " << frame;
      ASSERT_TRUE(goal >= c.from ? angle <= goal + 1e-4f : angle >= goal - 1e-4f) << "overshoot at frame " << frame;
      gap = next;
    }
    EXPECT_NEAR(angle, goal, 1e-3f);
    EXPECT_NEAR(velocity, 0.0f, 1e-2f);
  }
}

TEST(CameraMath, SmoothDampAngleFirstStepsFollowTheDampedCurve) {
  // One 1/60 s step from 0 towards 20 with s = 0.3: omega = 6.667, x = 0.1111.
  float velocity = 0;
  const float x = (2.0f / 0.3f) / 60.0f;
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float temp = (2.0f / 0.3f) * -20.0f / 60.0f;
  // With x = 0.1111 the decay e is about 0.895 and temp is -2.222, so the first step reaches 20 -
  // 22.222 * 0.895, about 0.112 degrees.
  const float expected = 20.0f + (-20.0f + temp) * e;
  EXPECT_NEAR(smoothDampAngle(0, 20, velocity, 0.3f, 1.0f / 60), expected, 1e-4f);
  EXPECT_GT(velocity, 0.0f);
  // A zero time step leaves the angle where it is.
  float still = 0;
  EXPECT_NEAR(smoothDampAngle(30, 60, still, 0.3f, 0), 30.0f, 1e-5f);
}

// The third case has no direction to normalise and must still return the point itself. In the
// last, the distance is 5, so a step of 2.5 covers half of it.
TEST(CameraMath, MoveTowardsStepsAtMostTheDistanceAndLandsExactly) {
  struct Case {
    glm::vec3 from, to;
    float step;
    glm::vec3 result;
  } cases[] = {{{0, 0, 0}, {10, 0, 0}, 1, {1, 0, 0}},
               {{0, 0, 0}, {0.5f, 0, 0}, 1, {0.5f, 0, 0}},
               {{1, 2, 3}, {1, 2, 3}, 0.1f, {1, 2, 3}},
               {{0, 0, 0}, {3, 4, 0}, 2.5f, {1.5f, 2, 0}}};
  for (const auto& c : cases) {
    const glm::vec3 r = moveTowards(c.from, c.to, c.step);
    EXPECT_NEAR(glm::length(r - c.result), 0.0f, 1e-5f);
  }
}

TEST(CameraMath, BlendRotationGoesTheShorterWayAndClampsItsFactor) {
  const glm::quat a = glm::angleAxis(glm::radians(10.0f), glm::vec3(0, 1, 0));
  const glm::quat b = -glm::angleAxis(glm::radians(50.0f), glm::vec3(0, 1, 0));  // same turn, other sign
  const glm::quat half = blendRotation(a, b, 0.5f);
  // The angle reads as 30 only if the result keeps the sign of a; the negated quaternion would
  // read as 330.
  EXPECT_NEAR(glm::degrees(glm::angle(half)), 30.0f, 0.2f);
  EXPECT_NEAR(std::abs(glm::dot(blendRotation(a, b, 2.0f), b)), 1.0f, 1e-5f);
  EXPECT_NEAR(std::abs(glm::dot(blendRotation(a, b, -1.0f), a)), 1.0f, 1e-5f);
}

// 370 becomes 10 before the limits apply; clamped first, it would stop at 360. With reversed
// limits, 30 in 50..10, the upper limit wins and gives 10.
TEST(CameraMath, ClampAngleWrapsAFullTurnBeforeClamping) {
  struct Case {
    float angle, min, max, result;
  } cases[] = {{370, -360, 360, 10}, {-370, -360, 360, -10}, {360, -360, 360, 0},
               {90, -85, 85, 85},    {-90, -85, 85, -85},    {445, -85, 85, 85},
               {40, -85, 85, 40},    {30, 50, 10, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.angle << " in " << c.min << ".." << c.max);
    EXPECT_NEAR(clampAngle(c.angle, c.min, c.max), c.result, 1e-4f);
  }
}

TEST(CameraMath, LerpClampedKeepsItsFactorInRange) {
  EXPECT_FLOAT_EQ(lerpClamped(2, 4, 0.5f), 3);
  EXPECT_FLOAT_EQ(lerpClamped(2, 4, 3), 4);
  EXPECT_FLOAT_EQ(lerpClamped(2, 4, -1), 2);
  EXPECT_NEAR(glm::length(lerpClamped(glm::vec3(0), glm::vec3(10, 0, -10), 0.25f) - glm::vec3(2.5f, 0, -2.5f)), 0, 1e-5f);
}

}  // namespace
