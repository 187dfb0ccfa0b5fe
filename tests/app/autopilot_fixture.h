// The game's assets with the autopilot's fixture city in place of the real Gameplay scene: a
// folder of links that lives as long as the object. The fixture (tests/app/fixtures/autopilot)
// is the real scene's screens and managers over a flat floor, with three levels:
//   index 0  on foot: walk to the boarding marker beside a bus, two checkpoints with a left
//            turn, a destination volume, an end cut-scene;
//   index 1  at the wheel: two checkpoints with a right turn after each, a parking bay;
//   index 2  at the wheel, the bus's nose against a wall, the destination beyond it half right.
#pragma once

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace autopilottest {

class FixtureAssets {
 public:
  FixtureAssets() {
    namespace fs = std::filesystem;
    const fs::path source = fs::path(BUSDUTY_SOURCE_DIR) / "assets";
    for (const auto& entry : fs::directory_iterator(source))
      if (entry.path().filename() != "scenes")
        fs::create_directory_symlink(entry.path(), dir_ / entry.path().filename().string());
    fs::create_directory(dir_ / "scenes");
    for (const char* scene : {"Splash.scene.json", "Menus.scene.json"})
      fs::create_symlink(source / "scenes" / scene, dir_ / "scenes" / scene);
    fs::create_symlink(fs::path(BUSDUTY_TEST_FIXTURES) / "app/fixtures/autopilot/scenes/Gameplay.scene.json",
                       dir_ / "scenes/Gameplay.scene.json");
  }
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  bdtest::TempDir dir_{"busduty-autopilot-assets"};
};

}  // namespace autopilottest
