// The game as the real binary runs it: a direct start at a level against a full run through the
// splash, and the session's state in the dump.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/level/ve_car_trigger_handler.h"
#include "game_fixture.h"
#include "platform/core/assets.h"
#include "platform/core/world_dump.h"
#include "binary_run.h"
#include "tests/support/temp_dir.h"

namespace {

using nlohmann::json;

using gametest::BinaryRun;

// The splash takes the native rectangle off the screen at 2 s; a start at a level replaces the
// splash on the first frame and must leave the screen the same way.
TEST(SessionRun, NoNativeRectangleStaysOverTheHud) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* scene;
  } cases[] = {{"DirectStartAtALevel", {"--level", "4", "--seconds", "5"}, "Gameplay"},
               {"ThroughTheSplash", {"--seconds", "5"}, "Menus"}};
  for (const auto& c : cases) {
    BinaryRun run(c.args);
    ASSERT_EQ(run.result.exitCode, 0) << c.name << "\n" << run.result.output;
    ASSERT_TRUE(run.dump.is_object()) << c.name;
    EXPECT_EQ(run.dump["scene"], c.scene) << c.name;
    EXPECT_EQ(run.dump["overlay"]["banners"], json::array()) << c.name << ": " << run.dump["overlay"].dump();
    EXPECT_NE(run.result.output.find("nativerect-busduty\": hide"), std::string::npos) << c.name << "\n"
                                                                                        << run.result.output;
  }
}

TEST(SessionRun, TheDumpShowsTheSessionsLevelIndex) {
  struct Case {
    std::vector<std::string> args;
    const char* script;
    const char* scene;
    int32_t level;
    json soundManager;  // the splash has none; the others keep the first one made
  } cases[] = {{{"--level", "6", "--frames", "5"}, "", "Gameplay", 6, "/SoundManager"},
               {{"--level", "0", "--seconds", "2"}, "0.5 click text=NEXT\n1 click text=OK\n", "Gameplay", 0,
                "/SoundManager"},
               {{"--seconds", "1"}, "", "Splash", 1, nullptr}};
  for (const auto& c : cases) {
    BinaryRun run(c.args, c.script);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.output;
    EXPECT_EQ(run.dump["scene"], c.scene);
    const json& session = run.components("/Session")["GTSessionState"];
    ASSERT_TRUE(session.is_object()) << run.dump["nodes"].size() << " nodes, none is /Session";
    EXPECT_EQ(session["_selectedLvl"], c.level);
    EXPECT_EQ(session["GTSoundManager.instance_"], c.soundManager);
  }
}

// Completing a level advances the index, and the dump says so along with the level played.
class SessionDumpTest : public gametest::GameplayTest {};

TEST_F(SessionDumpTest, ShowsTheAdvancedLevelIndexAndTheCurrentLevel) {
  openLevel(4);
  startPlay();
  VECarTriggerHandler::onCarReached.raise();
  engine->stepSeconds(1.5);
  ASSERT_EQ(gametest::textAt("/Canvas/Panel/Title"), "LEVEL COMPLETE");
  const auto dump = platform::dumpWorld();
  const nlohmann::ordered_json* session = nullptr;
  const nlohmann::ordered_json* flow = nullptr;
  for (const auto& n : dump["nodes"]) {
    if (n["path"] == "/Session") session = &n["components"]["GTSessionState"];
    if (n["path"] == "/GameManager") flow = &n["components"]["GTGamePlayManager"];
  }
  ASSERT_NE(session, nullptr);
  EXPECT_EQ((*session)["_selectedLvl"], 5);
  EXPECT_EQ((*session)["VELevelParameters.instance"], "/Levels/Level5");
  EXPECT_EQ((*session)["SwitchState.instance"], "/Switchboard");
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ((*flow)["levelPhase"], "won");
  EXPECT_EQ((*flow)["levelPause"], "none");
}

}  // namespace
