// Shared set-up for the trigger and prop tests: a headless engine over the small scenes of
// tests/game/fixtures/triggers (a floor, a kinematic box standing in for the bus or the walking
// character, trigger boxes), and helpers to move a body and count the arrival events.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "game/level/ve_car_trigger_handler.h"
#include "game/level/ve_player_trigger_handler.h"
#include "game/state/gt_session_manager.h"
#include "game_fixture.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"

namespace triggertest {

using gametest::activeAt;
using gametest::node;

// Counts the raises of an argument-less static event while it lives.
class Counter {
 public:
  explicit Counter(platform::Event<>& event) : connection_(event.connect(this, [this] { ++count; })) {}
  int count = 0;

 private:
  platform::Connection connection_;
};

// The fixture scenes of tests/game/fixtures/triggers, at time scale 1.
class TriggerTest : public gametest::EngineTest {
 protected:
  TriggerTest() { assetsDir = BUSDUTY_TEST_FIXTURES "/game/fixtures/triggers"; }
  void SetUp() override {
    EngineTest::SetUp();
    platform::Time::setTimeScale(1);
  }

  // Puts the (kinematic) body of `path` at `position`; the next fixed step reports what it meets.
  void moveTo(std::string_view path, const glm::vec3& position) {
    auto* n = node(path);
    ASSERT_NE(n, nullptr) << path;
    n->setPosition(position);
  }
};

}  // namespace triggertest
