// The autopilot in the process: its arithmetic case by case, and whole levels of the small
// fixture city (tests/app/fixtures/autopilot, autopilot_fixture.h) played to the level-complete
// panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/autopilot.h"
#include "app/autopilot_drive.h"
#include "game/register_types.h"
#include "game/state/gt_session_manager.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/prefs/prefs.h"
#include "platform/runtime/runtime.h"
#include "platform/vehicle/vehicle.h"
#include "sdk/register_types.h"
#include "autopilot_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace drive = app::drive;

// ---- The arithmetic ----

struct SteerCase {
  const char* name;
  drive::Pose pose;
  drive::Leg leg;
  float expected;  // sign of the steering, or 0 for straight on
};

class Steering : public ::testing::TestWithParam<SteerCase> {};

TEST_P(Steering, TurnsTowardTheLeg) {
  const SteerCase& c = GetParam();
  const float steer = drive::pursuitSteering(c.pose, c.leg, 8, 6, 30);
  if (c.expected == 0)
    EXPECT_NEAR(steer, 0, 1e-4f);
  else
    EXPECT_GT(steer * c.expected, 0.05f) << steer;
  EXPECT_LE(std::abs(steer), 1.0f);
}

// +z forward, +x right.
INSTANTIATE_TEST_SUITE_P(
    Table, Steering,
    ::testing::Values(SteerCase{"OnTheLine", {{0, 0}, {0, 1}}, {{0, -10}, {0, 50}}, 0},
                      SteerCase{"LeftOfTheLine", {{-3, 0}, {0, 1}}, {{0, -10}, {0, 50}}, 1},
                      SteerCase{"RightOfTheLine", {{3, 0}, {0, 1}}, {{0, -10}, {0, 50}}, -1},
                      SteerCase{"LegTurnsRight", {{0, 0}, {0, 1}}, {{0, 0}, {50, 0}}, 1},
                      SteerCase{"LegTurnsLeft", {{0, 0}, {0, 1}}, {{0, 0}, {-50, 0}}, -1},
                      SteerCase{"GoalBehindOnTheRight", {{0, 0}, {0, 1}}, {{0, 0}, {5, -40}}, 1},
                      SteerCase{"FacingWestLegNorth", {{0, 0}, {-1, 0}}, {{0, 0}, {0, 50}}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AutopilotArithmetic, TheBrakingCurveAndThePedal) {
  EXPECT_NEAR(drive::approachKmh(0, 16, 1.6f), 16, 1e-3f);
  // 30 m to stop at 1.6 m/s^2: sqrt(96) m/s.
  EXPECT_NEAR(drive::approachKmh(30, 0, 1.6f), std::sqrt(96.0f) * 3.6f, 1e-3f);
  EXPECT_NEAR(drive::approachKmh(-5, 0, 1.6f), 0, 1e-6f) << "past the point: stand";
  EXPECT_GT(drive::pedal(10, 40), 0.5f);
  EXPECT_LT(drive::pedal(40, 10), -0.5f);
  EXPECT_EQ(drive::pedal(0.5f, 0), 0) << "below a walking pace the brake would reverse";
  EXPECT_EQ(drive::pedal(20, 20), 0);
}

TEST(AutopilotArithmetic, RemainingAndOffsetAlongALeg) {
  const drive::Leg leg{{0, 0}, {0, 100}};
  EXPECT_NEAR(drive::remainingAlong({{2, 30}, {0, 1}}, leg), 70, 1e-4f);
  EXPECT_NEAR(drive::remainingAlong({{0, 110}, {0, 1}}, leg), -10, 1e-4f);
  EXPECT_NEAR(drive::offsetFrom({{2, 30}, {0, 1}}, leg), 2, 1e-4f);
  EXPECT_NEAR(drive::offsetFrom({{-2, 30}, {0, 1}}, leg), -2, 1e-4f);
}

// The character turns to camera heading + 90 x Horizontal, 180 more (and the turn mirrored)
// when Vertical is negative: the axes walkAxes gives must land on the wanted heading.
TEST(AutopilotArithmetic, WalkAxesReachEveryHeadingFromAnyCamera) {
  for (float camera : {0.0f, 37.0f, -120.0f, 179.0f})
    for (float wanted = -180; wanted < 180; wanted += 15) {
      const drive::WalkAxes a = drive::walkAxes(camera, wanted);
      ASSERT_LE(std::abs(a.horizontal), 1.0f);
      ASSERT_NE(a.horizontal + a.vertical, 0.0f) << "inputs that cancel do not turn the character";
      const float sign = a.vertical < 0 ? -1.0f : 1.0f;
      const float reached = camera + (a.vertical < 0 ? 180.0f : 0.0f) + 90 * a.horizontal * sign;
      float diff = std::fmod(reached - wanted + 720.0f, 360.0f);
      if (diff > 180) diff -= 360;
      EXPECT_NEAR(diff, 0, 3.0f) << "camera " << camera << " wanted " << wanted;
    }
}

// ---- A whole level in the fixture city ----

struct FixtureLevel {
  const char* name;
  int index;
  std::vector<std::string> checkpoints;  // in the order they must be passed
  int unlocked;                          // "kKEYMaxUnlockedLvl" after the win
};

class AutopilotFixture : public ::testing::TestWithParam<FixtureLevel> {};

// Level 0 starts on foot behind the story screen and the on-foot tutorial, walks to the
// boarding marker, drives a left turn to a destination volume and ends after a cut-scene;
// level 1 starts at the wheel, turns right twice and parks in a bay; level 2 starts with the
// bus's nose against a wall and its destination beyond it, half right: only backing off first
// gets it there.
TEST_P(AutopilotFixture, PassesTheCheckpointsInOrderAndWins) {
  const FixtureLevel& level = GetParam();
  autopilottest::FixtureAssets assets;
  bdtest::TempDir data;
  platform::StandardEngine engine({.dataDir = data.path(), .assetsDir = assets.path(), .headless = true});
  game::registerTypes();
  sdk::registerTypes();
  GTSessionManager::_selectedLvl() = level.index;
  std::string error;
  ASSERT_TRUE(platform::SceneManager::loadSceneNow("Gameplay", &error)) << error;
  app::Autopilot pilot;
  std::vector<std::string> passed, seenActive;
  while (platform::Time::unscaledTime() < 300 && pilot.outcome() == app::Autopilot::Outcome::Playing) {
    pilot.beforeFrame(platform::Time::unscaledTime());
    engine.step(1.0 / 60.0);
    pilot.afterFrame();
    // A checkpoint is passed when it was shown and has hidden itself.
    for (const std::string& cp : level.checkpoints) {
      auto* n = platform::SceneManager::findNode(cp);
      const bool seen = std::find(seenActive.begin(), seenActive.end(), cp) != seenActive.end();
      if (n && n->activeInHierarchy() && !seen) seenActive.push_back(cp);
      if (n && !n->activeSelf() && seen && std::find(passed.begin(), passed.end(), cp) == passed.end())
        passed.push_back(cp);
    }
  }
  ASSERT_EQ(pilot.outcome(), app::Autopilot::Outcome::Won);
  EXPECT_GT(pilot.secondsLeft(), 180);
  EXPECT_EQ(passed, level.checkpoints);
  EXPECT_EQ(platform::PlayerPrefs::GetInt("kKEYTOTALCASH"), 300);
  EXPECT_EQ(platform::PlayerPrefs::GetInt("kKEYMaxUnlockedLvl", 1), level.unlocked);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AutopilotFixture,
    ::testing::Values(FixtureLevel{"OnFootThenDestination", 0, {"/Levels/Level1/CP1", "/Levels/Level1/CP2"}, 2},
                      FixtureLevel{"AtTheWheelThenBay", 1, {"/Levels/Level2/CP1", "/Levels/Level2/CP2"}, 1},
                      FixtureLevel{"NoseAgainstAWallReversesFirst", 2, {"/Levels/Level3/CP1"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
