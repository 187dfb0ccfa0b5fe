// Every level of the game played by the autopilot through the real binary, one case per level
// so they run side by side: `busduty --headless --level I --autopilot --seconds 300` on a fresh
// data folder (the city's traffic at Normal) must end on the level-complete panel with the
// reward paid and at least 60 seconds left (and, for the first
// level, the second one unlocked). The seconds left on the clock are printed for each level.
//
// A level whose scene data has no vehicle and no character is skipped by name, never counted
// as won (every level has both today). The fixture city (tests/app/fixtures/autopilot) runs the
// same way on a small city of its own, so a fault of the driver shows apart from the content.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "autopilot_fixture.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// `j[key]`, or null when `j` is no object or lacks the key: a const subscript of a missing key
// would be undefined behaviour, and a lost level's dump lacks the keys a won one has.
const json& field(const json& j, const std::string& key) {
  static const json none;
  if (!j.is_object()) return none;
  auto it = j.find(key);
  return it == j.end() ? none : *it;
}

json readJson(const fs::path& path) {
  auto text = platform::assets::readFile(path.string());
  return text ? json::parse(*text, nullptr, false) : json();
}

// The Gameplay scene file with each top-level use of a prefab replaced by that prefab (the
// generated world and levels are prefabs of their own: assets/prefabs/city).
json readGameplay() {
  const fs::path assets = fs::path(BUSDUTY_SOURCE_DIR) / "assets";
  json scene = readJson(assets / "scenes/Gameplay.scene.json");
  if (scene.is_object() && scene["nodes"].is_array())
    for (auto& n : scene["nodes"])
      if (field(n, "prefab").is_string())
        n = readJson(assets / "prefabs" / (n["prefab"].get<std::string>() + ".prefab.json"));
  return scene;
}

const json* findNode(const json& nodes, const std::string& path, const std::string& prefix = "") {
  for (const auto& n : nodes) {
    const std::string p = prefix + "/" + n.value("name", "");
    if (p == path) return &n;
    if (path.rfind(p + "/", 0) == 0 && n.contains("children"))
      if (const json* found = findNode(field(n, "children"), path, p)) return found;
  }
  return nullptr;
}

// Whether level `index` of the scene file has something to play: a vehicle record with its
// vehicle, or a character.
bool hasContent(const json& scene, int index) {
  const json* manager = findNode(field(scene, "nodes"), "/GameManager");
  if (!manager) return false;
  for (const auto& c : field(*manager, "components")) {
    const json& roots = field(c, "_levelsParms");
    if (field(c, "type") != "GTGamePlayManager" || !roots.is_array() || index >= int(roots.size()) ||
        !roots[index].is_string())
      continue;
    const json* root = findNode(field(scene, "nodes"), roots[index].get<std::string>());
    if (!root) return false;
    for (const auto& lc : root->value("components", json::array())) {
      if (field(lc, "type") != "VELevelParameters") continue;
      if (field(lc, "_character").is_string()) return true;
      for (const auto& record : lc.value("_vehicles", json::array()))
        if (field(record, "vehical").is_string()) return true;
    }
  }
  return false;
}

const json* dumpNode(const json& dump, const std::string& path) {
  for (const auto& n : field(dump, "nodes"))
    if (field(n, "path") == path) return &n;
  return nullptr;
}

std::string textOf(const json& dump, const std::string& path) {
  const json* n = dumpNode(dump, path);
  return n && field(*n, "text").is_string() ? field(*n, "text").get<std::string>() : std::string();
}

struct LevelRun {
  bdtest::TempDir dir{"busduty-autopilot"};
  bdtest::RunResult result;
  json dump;
  explicit LevelRun(int index) {
    fs::create_directories(dir / "data");
    result = bdtest::runBusduty({"--headless", "--level", std::to_string(index), "--autopilot", "--seconds", "300",
                                 "--data-dir", (dir / "data").string(), "--dump", (dir / "dump.json").string()},
                                170);
    dump = readJson(dir / "dump.json");
  }
};

// What every won level shows at the end of the run.
void expectWon(const LevelRun& run, int index) {
  ASSERT_EQ(run.result.exitCode, 0) << run.result.output;
  ASSERT_TRUE(run.dump.is_object()) << run.result.output;
  const json* panel = dumpNode(run.dump, "/Canvas/Panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(field(*panel, "active"), true) << run.result.output;
  EXPECT_EQ(textOf(run.dump, "/Canvas/Panel/Title"), "LEVEL COMPLETE") << run.result.output;
  const json& prefs = field(run.dump, "prefs");
  EXPECT_EQ(field(prefs, "kKEYTOTALCASH"), 300) << prefs.dump();
  if (index == 0) {
    EXPECT_EQ(field(prefs, "kKEYMaxUnlockedLvl"), 2) << prefs.dump();
  }
  // Won in good time although the city's traffic (at its fresh-install density, Normal) and
  // lights held the bus up.
  EXPECT_GE(std::atoi(textOf(run.dump, "/Canvas/Panel/TotalTime").c_str()), 60) << run.result.output;
  std::printf("level %d: \"%s\" with %s seconds left\n", index, textOf(run.dump, "/Canvas/Panel/Title").c_str(),
              textOf(run.dump, "/Canvas/Panel/TotalTime").c_str());
}

class AutopilotLevel : public ::testing::TestWithParam<int> {};

TEST_P(AutopilotLevel, EndsOnTheLevelCompletePanelWithTheRewardPaid) {
  const int index = GetParam();
  const json scene = readGameplay();
  ASSERT_TRUE(scene.is_object()) << "the Gameplay scene file can't be read";
  if (!hasContent(scene, index)) GTEST_SKIP() << "level " << index << " has no content in Gameplay.scene.json yet";
  LevelRun run(index);
  expectWon(run, index);
}

INSTANTIATE_TEST_SUITE_P(Levels, AutopilotLevel, ::testing::Range(0, 15),
                         [](const auto& info) { return "Index" + std::to_string(info.param); });

// The fixture city in place of the real one (the game's other assets as they are).
// Twice, on two fresh data folders: the same run must end the same way, to the bus's pose.
TEST(AutopilotBinary, WinsTheFixtureLevelTheSameWayTwice) {
  autopilottest::FixtureAssets assets;
  setenv("BUSDUTY_ASSETS_DIR", assets.path().c_str(), 1);
  LevelRun first(1), second(1);
  unsetenv("BUSDUTY_ASSETS_DIR");
  expectWon(first, 1);
  EXPECT_NE(first.result.output.find("autopilot: driving to /Levels/Level2/CP2"), std::string::npos)
      << first.result.output;
  const json* a = dumpNode(first.dump, "/Levels/Level2/Bus");
  const json* b = dumpNode(second.dump, "/Levels/Level2/Bus");
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(field(*a, "position").is_array());
  EXPECT_EQ(field(*a, "position"), field(*b, "position"));
  EXPECT_EQ(field(*a, "rotation"), field(*b, "rotation"));
  EXPECT_EQ(textOf(first.dump, "/Canvas/Panel/TotalTime"), textOf(second.dump, "/Canvas/Panel/TotalTime"));
}

}  // namespace
