// The game's assets folder with scenes of a test's choosing: a temporary folder of links to every
// entry of assets/ but scenes/, whose Splash and Menus scenes link to the real ones. Point the
// game at it with BUSDUTY_ASSETS_DIR (a run of the binary) or EngineConfig::assetsDir. Removed
// with the object.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace bdtest {

class FixtureAssets {
 public:
  FixtureAssets();
  const std::filesystem::path& path() const { return dir_.path(); }
  // scenes/<name>.scene.json as a link to `file`, or holding `text`.
  void linkScene(const std::string& name, const std::filesystem::path& file);
  void writeScene(const std::string& name, const std::string& text);

 private:
  TempDir dir_{"busduty-fixture-assets"};
};

}  // namespace bdtest
