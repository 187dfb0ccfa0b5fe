// Navigation tests' engine: the standard modules over a temporary assets folder holding copies
// of the navigation fixture scenes, so that baked .navmesh files land beside them and go away
// with the test.
#pragma once

#include <filesystem>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/nav/nav.h"
#include "platform/nav/nav_module.h"
#include "platform/runtime/runtime.h"
#include "tests/support/temp_dir.h"

namespace navtest {

inline std::filesystem::path fixtureScenes() {
  return std::filesystem::path(BUSDUTY_TEST_FIXTURES) / "platform" / "fixtures" / "nav";
}

// The assets and data folders outlive single engines, so a test can bake with one and load with
// the next (a rebuilt mesh is kept in the data folder's cache).
struct NavAssets {
  bdtest::TempDir dir{"busduty-nav"};
  bdtest::TempDir data{"busduty-nav-data"};
  NavAssets() {
    std::filesystem::create_directories(dir.path() / "scenes");
    for (const auto& entry : std::filesystem::directory_iterator(fixtureScenes()))
      std::filesystem::copy_file(entry.path(), dir.path() / "scenes" / entry.path().filename());
  }
  std::filesystem::path scene(const std::string& name) const { return dir.path() / "scenes" / (name + ".scene.json"); }
  std::filesystem::path navmesh(const std::string& name) const { return dir.path() / "scenes" / (name + ".navmesh"); }
  std::filesystem::path cached(const std::string& name) const {
    return data.path() / "cache" / "navmesh" / (name + ".navmesh");
  }
};

struct NavEngine {
  platform::Engine engine;
  platform::nav::NavModule& nav;
  explicit NavEngine(const NavAssets& assets)
      : engine({.dataDir = assets.data.path(), .assetsDir = assets.dir.path(), .headless = true}),
        nav((platform::addStandardModules(engine, {.persistentPrefs = false}),
             *engine.module<platform::nav::NavModule>())) {}

  // Loads the scene and runs the frame in which its mesh is read or baked.
  void load(const std::string& name) {
    std::string error;
    ASSERT_TRUE(platform::SceneManager::loadSceneNow(name, &error)) << error;
    engine.step(0.0);
  }
  platform::Scene& scene() { return *platform::SceneManager::activeScene(); }
  platform::nav::NavMeshAgent& agent(const std::string& path) {
    platform::Node* n = platform::SceneManager::findNode(path);
    EXPECT_NE(n, nullptr) << path;
    return *n->getComponent<platform::nav::NavMeshAgent>();
  }
};

// Fresh assets, one engine, one scene loaded.
struct NavScene {
  NavAssets assets;
  NavEngine e{assets};
  explicit NavScene(const std::string& name) { e.load(name); }
};

}  // namespace navtest
