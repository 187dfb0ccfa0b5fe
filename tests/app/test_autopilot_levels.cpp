// Every level of the game played by the autopilot through the real binary, one case per level
// so they run side by side: `busduty --headless --level I --autopilot --seconds 300` on a fresh
// data folder must end on the level-complete panel with the reward paid (and, for the first
// level, the second one unlocked). The seconds left on the clock are printed for each level.
//
// A level whose scene data has no vehicle and no character yet (its content is still to come)
// is skipped by name, never counted as won. The fixture city (tests/app/fixtures/autopilot)
// runs the same way, so a fault of the driver shows even while the real city is incomplete.
#include <gtest/gtest.h>

#include <cstdio>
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

json readJson(const fs::path& path) {
  auto text = platform::assets::readFile(path.string());
  return text ? json::parse(*text, nullptr, false) : json();
}

const json* findNode(const json& nodes, const std::string& path, const std::string& prefix = "") {
  for (const auto& n : nodes) {
    const std::string p = prefix + "/" + n.value("name", "");
    if (p == path) return &n;
    if (path.rfind(p + "/", 0) == 0 && n.contains("children"))
      if (const json* found = findNode(n["children"], path, p)) return found;
  }
  return nullptr;
}

// Whether level `index` of the scene file has something to play: a vehicle record with its
// vehicle, or a character.
bool hasContent(const json& scene, int index) {
  const json* manager = findNode(scene["nodes"], "/GameManager");
  if (!manager) return false;
  for (const auto& c : (*manager)["components"]) {
    if (c["type"] != "GTGamePlayManager" || !c["_levelsParms"].is_array() || index >= int(c["_levelsParms"].size()))
      continue;
    const json* root = findNode(scene["nodes"], c["_levelsParms"][index].get<std::string>());
    if (!root) return false;
    for (const auto& lc : root->value("components", json::array())) {
      if (lc["type"] != "VELevelParameters") continue;
      if (lc.contains("_character") && lc["_character"].is_string()) return true;
      for (const auto& record : lc.value("_vehicles", json::array()))
        if (record.contains("vehical") && record["vehical"].is_string()) return true;
    }
  }
  return false;
}

const json* dumpNode(const json& dump, const std::string& path) {
  for (const auto& n : dump["nodes"])
    if (n["path"] == path) return &n;
  return nullptr;
}

std::string textOf(const json& dump, const std::string& path) {
  const json* n = dumpNode(dump, path);
  return n && (*n)["text"].is_string() ? (*n)["text"].get<std::string>() : std::string();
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
  EXPECT_EQ((*panel)["active"], true) << run.result.output;
  EXPECT_EQ(textOf(run.dump, "/Canvas/Panel/Title"), "LEVEL COMPLETE") << run.result.output;
  EXPECT_EQ(run.dump["prefs"]["kKEYTOTALCASH"], 300) << run.dump["prefs"].dump();
  if (index == 0) {
    EXPECT_EQ(run.dump["prefs"]["kKEYMaxUnlockedLvl"], 2) << run.dump["prefs"].dump();
  }
  std::printf("level %d: \"%s\" with %s seconds left\n", index, textOf(run.dump, "/Canvas/Panel/Title").c_str(),
              textOf(run.dump, "/Canvas/Panel/TotalTime").c_str());
}

class AutopilotLevel : public ::testing::TestWithParam<int> {};

TEST_P(AutopilotLevel, EndsOnTheLevelCompletePanelWithTheRewardPaid) {
  const int index = GetParam();
  const json scene = readJson(fs::path(BUSDUTY_SOURCE_DIR) / "assets/scenes/Gameplay.scene.json");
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
  EXPECT_EQ((*a)["position"], (*b)["position"]);
  EXPECT_EQ((*a)["rotation"], (*b)["rotation"]);
  EXPECT_EQ(textOf(first.dump, "/Canvas/Panel/TotalTime"), textOf(second.dump, "/Canvas/Panel/TotalTime"));
}

}  // namespace
