/*
 * Builds a temporary assets folder out of symbolic links, so a test can swap scenes in and out of
 * its own copy.
 */
#include "tests/support/fixture_assets.h"

namespace bdtest {

namespace fs = std::filesystem;

FixtureAssets::FixtureAssets() {
  const fs::path source = fs::path(BUSDUTY_SOURCE_DIR) / "assets";
  // scenes is left out because it must be a real directory here: through a link, new scenes would
  // land in the source tree.
  for (const auto& entry : fs::directory_iterator(source))
    if (entry.path().filename() != "scenes")
      fs::create_directory_symlink(entry.path(), dir_ / entry.path().filename().string());
  fs::create_directory(dir_ / "scenes");
  for (const char* scene : {"Splash", "Menus"}) linkScene(scene, source / "scenes" / (std::string(scene) + ".scene.json"));
}

void FixtureAssets::linkScene(const std::string& name, const fs::path& file) {
  // Throws when the name is already taken.
  fs::create_symlink(file, dir_ / "scenes" / (name + ".scene.json"));
}

void FixtureAssets::writeScene(const std::string& name, const std::string& text) {
  writeFile(dir_ / "scenes" / (name + ".scene.json"), text);
}

}  // namespace bdtest
