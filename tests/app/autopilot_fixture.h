// The game's assets with the autopilot's fixture city in place of the real Gameplay scene: a
// folder of links that lives as long as the object. The fixture (tests/app/fixtures/autopilot)
// is the real scene's screens and managers over a flat floor, with three levels:
//   index 0  on foot: walk to the boarding marker beside a bus, two checkpoints with a left
//            turn, a destination volume, an end cut-scene;
//   index 1  at the wheel: two checkpoints with a right turn after each, a parking bay;
//   index 2  at the wheel, the bus's nose against a wall, the destination beyond it half right.
#pragma once

#include <filesystem>

#include "tests/support/fixture_assets.h"

namespace autopilottest {

class FixtureAssets : public bdtest::FixtureAssets {
 public:
  FixtureAssets() {
    linkScene("Gameplay", std::filesystem::path(BUSDUTY_TEST_FIXTURES) / "app/fixtures/autopilot/scenes/Gameplay.scene.json");
  }
};

}  // namespace autopilottest
