// The real Gameplay scene without its city: every level root, screen, manager, vehicle and
// camera exactly as the game has them, over the bare ground (/World keeps its Ground only: no
// roads, buildings, pedestrians or footstep trails). A frame of it costs a fraction of a frame of
// the whole city, so tests that run a level's countdown to its end step this one; what they check
// (timers, panels, payments, cut-scenes) lives in the level roots and managers it keeps.
// One folder per test program, made on first use; point an engine at it
// (`EngineConfig::assetsDir`) or a run of the binary (BUSDUTY_ASSETS_DIR).
#pragma once

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/support/fixture_assets.h"

namespace bdtest {

inline const std::filesystem::path& smallCityAssets() {
  static FixtureAssets assets;
  static const bool written = [] {
    std::ifstream in(std::filesystem::path(BUSDUTY_SOURCE_DIR) / "assets/scenes/Gameplay.scene.json");
    auto scene = nlohmann::ordered_json::parse(in);
    for (auto& node : scene.at("nodes")) {
      if (node.value("name", "") != "World") continue;
      // The scene names its generated world as a prefab: the copy takes the prefab's node in
      // its place, trimmed, so it needs nothing of the city's files.
      std::ifstream world(std::filesystem::path(BUSDUTY_SOURCE_DIR) / "assets/prefabs/city/world.prefab.json");
      node = nlohmann::ordered_json::parse(world);
      auto& children = node.at("children");
      for (auto it = children.begin(); it != children.end();)
        it = it->value("name", "") == "Ground" ? it + 1 : children.erase(it);
    }
    assets.writeScene("Gameplay", scene.dump());
    return true;
  }();
  (void)written;
  return assets.path();
}

}  // namespace bdtest
