// Shared set-up for the on-foot character and switchboard tests: a headless engine over the
// game's own assets with an empty world built in code (a floor), into which the tests drop the
// real driver and vehicle prefabs.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "game_fixture.h"
#include "platform/core/scene_data.h"
#include "platform/physics/colliders.h"

namespace actorstest {

class ActorsTest : public gametest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    platform::Time::setTimeScale(1);
    auto* floor = platform::Node::create("Floor");
    floor->setPosition({0, -1, 0});  // top at y = 0
    floor->addComponent<platform::BoxCollider>()->size = {400, 2, 400};
  }

  platform::Node* spawn(std::string_view prefab, const glm::vec3& at) {
    platform::Node* n = platform::scene_data::instantiatePrefab(prefab);
    EXPECT_NE(n, nullptr) << prefab;
    if (n) n->setPosition(at);
    return n;
  }
};

}  // namespace actorstest
