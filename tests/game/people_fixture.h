// Set-up for the pedestrian and footstep-trail tests: a headless engine over a temporary assets
// folder holding the small scenes of tests/game/fixtures/people and the game's own pedestrian
// prefabs, clips, materials and models (so the real prefabs are what walks), and baked .navmesh files
// land beside the copies and go away with the test. Frames are stepped at a chosen rate.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <glm/geometric.hpp>

#include "game_fixture.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/nav/nav.h"
#include "tests/support/temp_dir.h"

namespace peopletest {

using gametest::node;

inline void copyTree(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::create_directories(to);
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

// The game's people assets and the fixture scenes, in one folder that the test owns.
struct PeopleAssets {
  bdtest::TempDir dir{"busduty-people"};
  PeopleAssets() {
    const std::filesystem::path game = std::filesystem::path(BUSDUTY_SOURCE_DIR) / "assets";
    copyTree(game / "prefabs" / "characters", dir.path() / "prefabs" / "characters");
    copyTree(game / "anim" / "people", dir.path() / "anim" / "people");
    copyTree(game / "materials" / "characters", dir.path() / "materials" / "characters");
    copyTree(game / "models", dir.path() / "models");  // the people are drawn with models
    copyTree(std::filesystem::path(BUSDUTY_TEST_FIXTURES) / "game" / "fixtures" / "people" / "scenes", dir.path() / "scenes");
  }
};

class PeopleTest : public gametest::EngineTest {
 protected:
  PeopleTest() { assetsDir = assets_.dir.path(); }
  void SetUp() override {
    EngineTest::SetUp();
    platform::Time::setTimeScale(1);
  }

  void open(const std::string& scene) {
    loadScene(scene);
    engine->step(frame);
  }

  // Steps frames of `frame` seconds until `done` holds or `seconds` of them pass; calls `each`
  // after every frame. Returns whether `done` held.
  bool run(double seconds, const std::function<bool()>& done = {}, const std::function<void()>& each = {}) {
    for (double t = 0; t < seconds; t += frame) {
      engine->step(frame);
      if (each) each();
      if (done && done()) return true;
    }
    return false;
  }

  template <class T>
  T& component(const std::string& path) {
    platform::Node* n = node(path);
    EXPECT_NE(n, nullptr) << path;
    T* c = n ? n->getComponent<T>() : nullptr;
    EXPECT_NE(c, nullptr) << path << " has no " << T::kTypeName;
    return *c;
  }

  glm::vec3 at(const std::string& path) { return node(path)->position(); }
  float distance(const std::string& a, const std::string& b) { return glm::distance(at(a), at(b)); }

  double frame = 1.0 / 60.0;

 private:
  PeopleAssets assets_;
};

}  // namespace peopletest
