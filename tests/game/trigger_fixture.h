// Shared set-up for the trigger and prop tests: a headless engine over the small scenes of
// tests/game/fixtures/triggers (a floor, a kinematic box standing in for the bus or the walking
// character, trigger boxes), and helpers to move a body and count the arrival events.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "game/level/ve_car_trigger_handler.h"
#include "game/level/ve_player_trigger_handler.h"
#include "game/register_types.h"
#include "game/state/gt_session_manager.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/runtime/runtime.h"
#include "tests/support/temp_dir.h"

namespace triggertest {

inline platform::Node* node(std::string_view path) { return platform::SceneManager::findNode(path); }

inline bool activeAt(std::string_view path) {
  auto* n = node(path);
  return n && n->activeInHierarchy();
}

// Counts the raises of an argument-less static event while it lives.
class Counter {
 public:
  explicit Counter(platform::Event<>& event) : connection_(event.connect(this, [this] { ++count; })) {}
  int count = 0;

 private:
  platform::Connection connection_;
};

class TriggerTest : public ::testing::Test {
 protected:
  void SetUp() override { startEngine(); }
  void TearDown() override {
    engine.reset();
    dataDir.reset();
  }

  void startEngine() {
    engine.reset();
    dataDir = std::make_unique<bdtest::TempDir>("busduty-trigger-test");
    engine = platform::makeEngine(platform::EngineConfig{
        .dataDir = dataDir->path(), .assetsDir = BUSDUTY_TEST_FIXTURES "/game/fixtures/triggers", .headless = true});
    game::registerTypes();
    platform::Time::setTimeScale(1);
  }

  void loadScene(std::string_view name) {
    std::string error;
    ASSERT_TRUE(platform::SceneManager::loadSceneNow(name, &error)) << error;
  }

  // Puts the (kinematic) body of `path` at `position`; the next fixed step reports what it meets.
  void moveTo(std::string_view path, const glm::vec3& position) {
    auto* n = node(path);
    ASSERT_NE(n, nullptr) << path;
    n->setPosition(position);
  }

  std::unique_ptr<bdtest::TempDir> dataDir;
  std::unique_ptr<platform::Engine> engine;
};

}  // namespace triggertest
