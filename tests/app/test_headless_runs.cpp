// The busduty binary run headless, as scripts and quality checks run it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/core/assets.h"
#include "tests/support/http_server.h"
#include "tests/support/run_binary.h"
#include "tests/support/small_city.h"
#include "tests/support/temp_dir.h"

namespace {

using nlohmann::json;

// Runs the built binary to its end and judges it by exit code, printed output and the JSON dump it
// leaves. GameRun does the round in its constructor: it writes the click script, runs the binary,
// then parses the dump, so a test just reads fields afterwards. An assets folder is handed over
// through an environment variable of the test process, so it must be set before a run and cleared
// after it. An absent dump becomes null and a malformed one a discarded value, without an
// exception.
json readDump(const std::filesystem::path& path) {
  auto text = platform::assets::readFile(path.string());
  return text ? json::parse(*text, nullptr, false) : json();
}

// Searches the nodes in dump order and returns a pointer into `dump`, so it is good only while
// that object lives; nullptr means no node has the path. The dump must hold "nodes": operator[] on
// a const json cannot add a missing key.
const json* node(const json& dump, const std::string& path) {
  for (const auto& n : dump["nodes"])
    if (n["path"] == path) return &n;
  return nullptr;
}

struct GameRun {
  bdtest::TempDir dir;
  bdtest::RunResult result;
  json dump;
  // `assets`: another assets folder for the run (BUSDUTY_ASSETS_DIR); empty: the game's own.
  GameRun(const std::string& script, const std::vector<std::string>& extra, const std::filesystem::path& assets = {}) {
    bdtest::writeFile(dir / "in.txt", script);
    // The options common to these runs come first, and the test's own follow them. --input is
    // passed every time, which is why the script file is written even for an empty script.
    std::vector<std::string> args{"--headless", "--data-dir", (dir / "data").string(), "--input", (dir / "in.txt").string(),
                                  "--dump", (dir / "dump.json").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    if (!assets.empty()) setenv("BUSDUTY_ASSETS_DIR", assets.c_str(), 1);
    result = bdtest::runBusduty(args);
    unsetenv("BUSDUTY_ASSETS_DIR");
    dump = readDump(dir / "dump.json");
  }
};

TEST(HeadlessRun, TheCountdownReads281TwentySecondsIntoLevelFive) {
  // --level counts from 0, so 4 is level five.
  GameRun run("0.5 click text=OK\n", {"--level", "4", "--seconds", "20.25"});
  ASSERT_EQ(run.result.exitCode, 0) << run.result.output;
  ASSERT_TRUE(run.dump.is_object());
  EXPECT_EQ(run.dump["scene"], "Gameplay");
  // 20.25 s at 60 frames a second: 20.25 * 60 = 1215.
  EXPECT_EQ(run.dump["frame"], 1215);
  EXPECT_NEAR(run.dump["time"].get<double>(), 20.25, 1e-6);
  EXPECT_EQ(run.dump["timeScale"], 1.0);
  const json* timer = node(run.dump, "/Canvas/HUD/Timer");
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ((*timer)["text"], "281");
}

TEST(HeadlessRun, RunningOutOfTimeShowsTheFailedPanelAndWritesNothing) {
  // Five minutes of countdown: the levels without the city.
  GameRun run("0.5 click text=OK\n", {"--level", "4", "--seconds", "305"}, bdtest::smallCityAssets());
  ASSERT_EQ(run.result.exitCode, 0) << run.result.output;
  EXPECT_EQ(run.dump["timeScale"], 0.0);
  EXPECT_TRUE(run.dump["prefs"].empty()) << run.dump["prefs"].dump();
  const json* panel = node(run.dump, "/Canvas/Panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ((*panel)["active"], true);
  EXPECT_EQ((*node(run.dump, "/Canvas/Panel/Title"))["text"], "LEVEL FAILED");
  EXPECT_NE((*node(run.dump, "/Canvas/Panel/Msg"))["text"].get<std::string>().find("TIME UP!"), std::string::npos);
}

TEST(HeadlessRun, AWatchedVideoOnTheFailedPanelPaysThroughTheSandboxAds) {
  // Fail level 5, let the fail interstitial close, then watch a rewarded video to the end.
  GameRun run("0.5 click text=OK\n303 click text=WATCH VIDEO\n", {"--level", "4", "--seconds", "308"},
              bdtest::smallCityAssets());
  ASSERT_EQ(run.result.exitCode, 0) << run.result.output;
  EXPECT_NE(run.result.output.find("ShowInterstitial(): PlaceholderName GamePlayFail Found"), std::string::npos);
  EXPECT_NE(run.result.output.find("HandleRewardedAdRewarded event received"), std::string::npos) << run.result.output;
  // The data folder is new, so the total is the reward alone: 0 + 1000.
  EXPECT_EQ(run.dump["prefs"]["kKEYTOTALCASH"], 1000);
  EXPECT_EQ((*node(run.dump, "/Canvas/Panel/DoubleReward"))["text"], "1000");
  EXPECT_EQ(run.dump["overlay"]["ad"], nullptr) << "the video closed";
  EXPECT_EQ(run.dump["overlay"]["audioPaused"], false);
}

// Script clicks press at the centre of the button through the canvas's hit test. PAUSE is free
// to press; it shows an interstitial, which stays on screen here, above the pause panel, so a
// click on the panel's CONTINUE meets the ad. The ads server is a closed loopback port, so the
// packaged ads configuration is in place at once (a slow name lookup would hold the game to
// real time and leave the ads unconfigured when PAUSE is pressed).
TEST(HeadlessRun, ScriptedClicksReachUncoveredButtonsOnlyAndTheAdIsANode) {
  const std::string closedServer = "http://127.0.0.1:" + std::to_string(platform::test::HttpServer::unusedPort()) + "/";
  // Shared by both runs, so the second differs from the first by its third click alone. With
  // autoCloseSeconds=never the ad is still up when that click comes at 3 s.
  const std::vector<std::string> args{"--level", "4", "--seconds", "5", "--ads-base-url", closedServer,
                                      "--ads-sandbox", "latencySeconds=0,autoCloseSeconds=never"};
  GameRun open("0.5 click text=OK\n2 click text=PAUSE\n", args);
  ASSERT_EQ(open.result.exitCode, 0) << open.result.output;
  ASSERT_NE(node(open.dump, "/Canvas/Panel"), nullptr);
  EXPECT_EQ((*node(open.dump, "/Canvas/Panel"))["active"], true) << "PAUSE was clicked";
  const json* ad = node(open.dump, "/Overlay/Ad");
  ASSERT_NE(ad, nullptr) << "the shown ad is a node of the overlay canvas\n" << open.result.output;
  const json& about = (*ad)["components"]["SandboxAdScreen"];
  EXPECT_EQ(about["network"], "AdMob");
  EXPECT_EQ(about["kind"], "interstitial");
  EXPECT_EQ(open.dump["overlay"]["ad"]["unit"], about["unit"]) << "the overlay section agrees with the node";
  EXPECT_NE(node(open.dump, "/Overlay/Ad/Close"), nullptr);

  GameRun covered("0.5 click text=OK\n2 click text=PAUSE\n3 click text=CONTINUE\n", args);
  EXPECT_EQ(covered.result.exitCode, 4) << covered.result.output;
  // The message gives the script's line, the time, the button's path, the point pressed and the
  // node in the way.
  EXPECT_NE(covered.result.output.find("in.txt:3: click \"text=CONTINUE\" at 3.000000 s did not reach the button "
                                       "/Canvas/Panel/CommonBtn: covered at (960, 210) by /Overlay/Ad\n"),
            std::string::npos)
      << covered.result.output;
}

// One row of the table: `args` are added to GameRun's own, and `expected` need only occur
// somewhere in the output. `name` becomes the test's suffix, so it must be unique.
struct BadRun {
  const char* name;
  std::vector<std::string> args;
  std::string script;
  int exitCode;
  const char* expected;
};

class BadRuns : public ::testing::TestWithParam<BadRun> {};

TEST_P(BadRuns, ExitNonZeroWithOneClearMessage) {
  GameRun run(GetParam().script, GetParam().args);
  EXPECT_EQ(run.result.exitCode, GetParam().exitCode) << run.result.output;
  EXPECT_NE(run.result.output.find(GetParam().expected), std::string::npos) << run.result.output;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadRuns,
    ::testing::Values(BadRun{"LevelNotANumber", {"--level", "abc"}, "", 2, "\"abc\" is not a level index"},
                      BadRun{"AdsBaseUrlNotHttp", {"--ads-base-url", "ftp://x/", "--frames", "1"}, "", 2, "--ads-base-url"},
                      BadRun{"BadScriptLine", {"--level", "1", "--frames", "5"}, "0.5 hop\n", 4, "in.txt:1: unknown action"},
                      BadRun{"SelectorMatchesNothing",
                             {"--level", "1", "--seconds", "2"},
                             "0.5 click text=OK\n1 click text=NO SUCH BUTTON\n",
                             4,
                             "in.txt:2: no active, interactable button matches \"text=NO SUCH BUTTON\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HeadlessRun, BadSceneDataExitsWithTheFileNodeAndField) {
  bdtest::TempDir assets;
  // A full copy with one scene replaced, so that scene is the one fault and the source tree stays
  // as it was.
  std::filesystem::copy(std::filesystem::path(BUSDUTY_SOURCE_DIR) / "assets", assets.path(),
                        std::filesystem::copy_options::recursive);
  bdtest::writeFile(assets / "scenes/Gameplay.scene.json",
                    R"({"nodes": [{"name": "Canvas", "components": [{"type": "Text", "fontSize": "big"}]}]})");
  setenv("BUSDUTY_ASSETS_DIR", assets.path().c_str(), 1);
  auto result = bdtest::runBusduty({"--headless", "--level", "0", "--frames", "1", "--data-dir", (assets / "data").string()});
  unsetenv("BUSDUTY_ASSETS_DIR");
  EXPECT_EQ(result.exitCode, 3) << result.output;
  EXPECT_NE(result.output.find("Gameplay.scene.json: node \"/Canvas\": Text.fontSize: expected an integer"), std::string::npos)
      << result.output;
}

}  // namespace

namespace {

TEST(HeadlessRun, ADamagedPrefsStoreIsKeptAsideAndPlayGoesOn) {
  bdtest::TempDir dir;
  // An SQLite file opens with a fixed header string; this text has none, so SQLite cannot take it
  // for a database.
  bdtest::writeFile(dir / "data/prefs.db", std::string("this is not a database\n") + std::string(4096, 'x'));
  auto result = bdtest::runBusduty({"--headless", "--level", "0", "--frames", "10", "--data-dir", (dir / "data").string()});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  bool keptAside = false;
  // The end of the new name is not known here, so the folder is searched for the prefix: rfind
  // with position 0 matches at the start of the name or not at all.
  for (const auto& entry : std::filesystem::directory_iterator(dir / "data"))
    if (entry.path().filename().string().rfind("prefs.db.damaged-", 0) == 0) keptAside = true;
  EXPECT_TRUE(keptAside) << "the damaged file is renamed, never deleted";
  EXPECT_NE(result.output.find("prefs.db.damaged-"), std::string::npos) << result.output;
}

}  // namespace
