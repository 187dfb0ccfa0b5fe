// The level flow on the real Gameplay scene with the HUD following it: what the player sees at
// each change of phase, the moves the flow refuses, the pauses of the HUD's own buttons, and the
// switchboard's hand-overs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/hud/gt_dialogs.h"
#include "game/level/ve_car_trigger_handler.h"
#include "game/level/ve_player_trigger_handler.h"
#include "game/state/gt_constants.h"
#include "game/state/ve_level_parameters.h"
#include "game/world/switch_state.h"
#include "game_fixture.h"
#include "tests/support/small_city.h"
#include "platform/core/log.h"

using namespace gametest;

namespace {

// What the player sees right after a change of the flow's phase.
struct Seen {
  LevelPhase phase;
  bool hud;            // the HUD's node (the canvas)
  bool mainUI;         // the in-play HUD with the countdown (itself, under the canvas)
  bool driving;        // the driving UI, the switchboard's vehicle canvas (itself)
  std::string panel;   // the shared panel's title, "" while it is hidden
  friend bool operator==(const Seen&, const Seen&) = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "{" << levelPhaseName(s.phase) << ", hud " << s.hud << ", mainUI " << s.mainUI << ", driving "
            << s.driving << ", \"" << s.panel << "\"}";
}

class FlowHudTest : public GameplayTest {
 protected:
  void TearDown() override {
    if (auto* m = manager.get()) m->flowChanged().remove(this);
    GameplayTest::TearDown();
  }

  // Records, after the HUD has reacted, what each phase change shows.
  void watch() {
    manager->flowChanged().add(this, [this](LevelFlow::Change c) {
      if (c.from == c.to) return;
      seen.push_back({c.to, activeAt("/Canvas"), node("/Canvas/HUD")->activeSelf(),
                      node("/Canvas/DrivingUI")->activeSelf(),
                      activeAt("/Canvas/Panel") ? textAt("/Canvas/Panel/Title") : ""});
    });
  }

  std::vector<Seen> seen;
};

using Raise = void (*)();
void byCar() { VECarTriggerHandler::onCarReached.raise(); }
void onFoot() { VEPlayerTriggerHandler::onPlayerRached.raise(); }
void intermediate() { VEPlayerTriggerHandler::onIntermediateCutScene.raise(); }

TEST_F(FlowHudTest, TheHudFollowsEachPhaseOfTheLevel) {
  // Levels 3 and 4 start at the wheel (the driving UI in place of the HUD), 11 and 12 on foot.
  const Seen atTheWheel{LevelPhase::Playing, true, false, true, ""};
  const Seen walking{LevelPhase::Playing, true, true, false, ""};
  struct Case {
    const char* name;
    int32_t level;
    double raiseAt;  // seconds after the start of play; < 0: nothing raised
    Raise raise;
    double runFor;
    std::vector<Seen> expected;
  } cases[] = {
      {"ByCarWithoutCutScene", 4, 2, byCar, 3,
       {atTheWheel, {LevelPhase::EndCutScene, true, false, true, ""},
        {LevelPhase::Won, true, false, true, "LEVEL COMPLETE"}}},
      // The player leaves the vehicle for the cut-scene: the HUD takes the driving UI's place.
      {"ByCarWithCutSceneKeepsTheHud", 3, 2, byCar, 8,
       {atTheWheel, {LevelPhase::EndCutScene, true, true, false, ""},
        {LevelPhase::Won, true, false, false, "LEVEL COMPLETE"}}},
      {"OnFootCutSceneHidesTheHudUntilTheWin", 12, 2, onFoot, 8,
       {walking, {LevelPhase::EndCutScene, false, true, false, ""},
        {LevelPhase::Won, true, false, false, "LEVEL COMPLETE"}}},
      // Play resumes before the switchboard puts the player at the wheel (the switchboard's
      // test sees the driving UI come).
      {"IntermediateCutSceneThenPlayAgain", 11, 2, intermediate, 8,
       {walking, {LevelPhase::CutScene, false, true, false, ""}, walking}},
      {"TimeRunsOut", 4, -1, nullptr, 301,
       {atTheWheel, {LevelPhase::Failed, true, false, true, "LEVEL FAILED"}}},
      {"TimeRunsOutDuringTheIntermediateCutScene", 11, 299.5, intermediate, 6,
       {walking, {LevelPhase::CutScene, false, true, false, ""},
        {LevelPhase::Failed, true, true, false, "LEVEL FAILED"}}},
  };
  for (const auto& c : cases) {
    startEngine();
    seen.clear();
    platform::PlayerPrefs::SetInt(GTConstants::kKEYPLAYERCONTROLSTUTORIAL, 1);
    openLevel(c.level);
    watch();
    startPlay();
    if (c.raise) {
      engine->stepSeconds(c.raiseAt);
      c.raise();
    }
    engine->stepSeconds(c.runFor);
    EXPECT_EQ(seen, c.expected) << c.name;
    manager->flowChanged().remove(this);
  }
}

// A move the flow refuses leaves the level as it was and says so once.
TEST_F(FlowHudTest, RefusedMovesChangeNothing) {
  struct Case {
    const char* name;
    int32_t level;
    Raise before;  // brings the level to the state under test; null: just playing
    double wait;
    Raise refused;
    const char* logged;
  } cases[] = {
      {"IntermediateCutSceneAfterTheWin", 11, byCar, 1.5, intermediate, "refused the move to cut-scene (level won)"},
      {"ArrivalAfterTheFailure", 4, nullptr, 301, byCar, "refused the move to end cut-scene (level failed)"},
      {"SecondIntermediateCutScene", 11, intermediate, 1, intermediate,
       "refused the move to cut-scene (level cut-scene)"},
      {"SecondStart", 4, nullptr, 0.5, [] { GTGamePlayUIManager::OnStartGame.raise(); },
       "refused the move to playing (level playing)"},
  };
  for (const auto& c : cases) {
    startEngine();
    openLevel(c.level);
    startPlay();
    if (c.before) c.before();
    engine->stepSeconds(c.wait);
    const LevelPhase phase = manager->flow().phase();
    const bool hud = activeAt("/Canvas");
    const std::string panel = activeAt("/Canvas/Panel") ? textAt("/Canvas/Panel/Title") : "";
    const bool cutScene = activeAt("/Levels/Level12/IntermediateCutScene");
    {
      platform::log::Capture log;
      c.refused();
      EXPECT_EQ(log.count(c.logged), 1u) << c.name;
    }
    EXPECT_EQ(manager->flow().phase(), phase) << c.name;
    EXPECT_EQ(activeAt("/Canvas"), hud) << c.name << ": the HUD (and its panel) stays as it was";
    EXPECT_EQ(activeAt("/Canvas/Panel") ? textAt("/Canvas/Panel/Title") : "", panel) << c.name;
    EXPECT_EQ(activeAt("/Levels/Level12/IntermediateCutScene"), cutScene) << c.name;
  }
}

TEST_F(FlowHudTest, ASecondStartDoesNotRunASecondCountdown) {
  openLevel(4);
  startPlay();
  GTGamePlayUIManager::OnStartGame.raise();
  engine->stepSeconds(2.05);
  EXPECT_EQ(textAt("/Canvas/HUD/Timer"), "298");
}

// The HUD's OBJECTIVE pauses like its PAUSE does; neither reaches a level that a panel (or the
// other screen) already holds, so nothing resumes play behind a panel.
TEST_F(FlowHudTest, ObjectiveUnderAShownPanelDoesNothing) {
  enum class Panel { Pause, Failed, Complete };
  struct Case {
    const char* name;
    Panel panel;
    const char* title;
  } cases[] = {{"PausePanel", Panel::Pause, "PAUSED"},
               {"FailedPanel", Panel::Failed, "LEVEL FAILED"},
               {"CompletePanel", Panel::Complete, "LEVEL COMPLETE"}};
  for (const auto& c : cases) {
    startEngine();
    openLevel(4);
    startPlay();
    engine->stepSeconds(10);
    switch (c.panel) {
      case Panel::Pause: click("PAUSE"); break;
      case Panel::Failed: engine->stepSeconds(291); break;
      case Panel::Complete:
        byCar();
        engine->stepSeconds(1.5);
        break;
    }
    ASSERT_EQ(textAt("/Canvas/Panel/Title"), c.title) << c.name;
    const int32_t left = manager->_timerCurrentValue;
    hud->ObjectivesScreenBtnClicked();  // OBJECTIVE: under the complete panel the HUD is hidden
    EXPECT_FALSE(activeAt("/Canvas/ObjectiveReview")) << c.name;
    EXPECT_EQ(platform::Time::timeScale(), 0.0) << c.name;
    engine->stepSeconds(30);
    EXPECT_EQ(manager->_timerCurrentValue, left) << c.name << ": the countdown stays where the panel stopped it";
    EXPECT_TRUE(activeAt("/Canvas/Panel")) << c.name;
    EXPECT_EQ(textAt("/Canvas/Panel/Title"), c.title) << c.name;
  }
}

TEST_F(FlowHudTest, PauseOverTheObjectiveReviewIsRefusedAndItsOkResumes) {
  openLevel(4);
  startPlay();
  engine->stepSeconds(3.5);
  click("OBJECTIVE");
  ASSERT_TRUE(activeAt("/Canvas/ObjectiveReview"));
  click("PAUSE");  // under the re-view
  EXPECT_FALSE(activeAt("/Canvas/Panel"));
  click("OK");
  EXPECT_FALSE(activeAt("/Canvas/ObjectiveReview"));
  EXPECT_EQ(platform::Time::timeScale(), 1.0);
  EXPECT_FALSE(manager->flow().paused());
  click("PAUSE");  // play again: it pauses
  EXPECT_EQ(textAt("/Canvas/Panel/Title"), "PAUSED");
  EXPECT_EQ(platform::Time::timeScale(), 0.0);
}

// ---- the switchboard ----------------------------------------------------------------------

class SwitchboardTest : public FlowHudTest {
 protected:
  struct Handed {
    SwitchState::Handover what;
    const platform::Node* node;
    friend bool operator==(const Handed&, const Handed&) = default;
  };
  void TearDown() override {
    if (auto* s = sw.get()) s->onHandover.remove(this);
    FlowHudTest::TearDown();
  }
  // Level index `level` with a bus (car index 0) and a second car (index 1) in its records.
  void openWithVehicles(int32_t level, bool startAtWheel) {
    openLevel(level);
    sw = SwitchState::instance;
    ASSERT_NE(sw.get(), nullptr) << "the Gameplay scene carries a switchboard";
    auto* root = node("/Levels/Level" + std::to_string(level + 1));
    auto* lvl = root->getComponent<VELevelParameters>();
    bus = platform::Node::create("Bus", root);
    car = platform::Node::create("HerCar", root);
    car->setActive(false);
    character = platform::Node::create("Driver", root);
    lvl->_vehicles = {VehicalInfo{bus, 0}, VehicalInfo{car, 1}};
    lvl->_startFromVehical = startAtWheel;
    lvl->_character = character;
    sw->currentCars = {bus, car};
    sw->onHandover.add(this, [this](SwitchState::Handover what, platform::Node* n) { handed.push_back({what, n}); });
  }

  platform::Ref<SwitchState> sw;
  platform::Node* bus = nullptr;
  platform::Node* car = nullptr;
  platform::Node* character = nullptr;
  std::vector<Handed> handed;
};

TEST_F(SwitchboardTest, AStartAtTheWheelHandsTheBusOverAndTheHudGivesWay) {
  using H = SwitchState::Handover;
  openWithVehicles(7, true);
  startPlay();
  EXPECT_TRUE(sw->atTheWheel());
  EXPECT_EQ(sw->car.get(), bus);
  EXPECT_EQ(handed, (std::vector<Handed>{{H::EnterVehicle, bus}}));
  EXPECT_FALSE(activeAt("/Canvas/HUD")) << "the driving controls replace the HUD's own";
  EXPECT_TRUE(activeAt("/Canvas/DrivingUI")) << "at the wheel the driving UI shows";
  EXPECT_TRUE(activeAt("/Canvas/DrivingUI/Controls"));
  EXPECT_TRUE(activeAt("/Canvas"));

  manager->changeCar(nullptr);
  engine->stepSeconds(5.1);
  EXPECT_EQ(sw->car.get(), car);
  EXPECT_EQ(handed, (std::vector<Handed>{{H::EnterVehicle, bus}, {H::EnterVehicle, car}}));
}

TEST_F(SwitchboardTest, OnFootTheCamerasFollowTheCharacterThenTheCutSceneThenTheWheel) {
  using H = SwitchState::Handover;
  platform::PlayerPrefs::SetInt(GTConstants::kKEYPLAYERCONTROLSTUTORIAL, 1);
  openWithVehicles(11, false);
  startPlay();
  EXPECT_EQ(sw->pCharacter.get(), character);
  EXPECT_FALSE(sw->atTheWheel());
  EXPECT_TRUE(activeAt("/Canvas/HUD")) << "on foot the HUD stays";
  intermediate();
  EXPECT_TRUE(sw->cutScenePlaying());
  engine->stepSeconds(5.1);
  EXPECT_TRUE(sw->atTheWheel()) << "the intermediate cut-scene ends with the player at the wheel";
  EXPECT_TRUE(activeAt("/Canvas/DrivingUI")) << "at the wheel the driving UI shows";
  EXPECT_FALSE(activeAt("/Canvas/HUD")) << "and the HUD gives way to it: one PAUSE at a time";
  EXPECT_FALSE(node("/Canvas/HUD/PlayerKit")->activeSelf()) << "the on-foot controls go with the character";
  EXPECT_FALSE(sw->cutScenePlaying());
  EXPECT_FALSE(character->activeInHierarchy());
  EXPECT_EQ(handed, (std::vector<Handed>{{H::FollowCharacter, character}, {H::FirstLook, character},
                                         {H::CutSceneCamera, nullptr}, {H::EnterVehicle, bus}}));
}

TEST_F(SwitchboardTest, ArrivingByCarBeforeTheCutSceneLeavesAndHidesTheVehicle) {
  using H = SwitchState::Handover;
  openWithVehicles(3, true);
  startPlay();
  byCar();
  EXPECT_FALSE(sw->atTheWheel());
  EXPECT_FALSE(bus->activeInHierarchy());
  EXPECT_TRUE(activeAt("/Canvas")) << "in the vehicle the HUD stays for the cut-scene";
  EXPECT_EQ(handed, (std::vector<Handed>{{H::EnterVehicle, bus}, {H::ExitVehicle, bus}}));
}

}  // namespace

namespace {

// An arrival while the intermediate cut-scene plays ends the level at once: the cut-scene goes,
// the HUD comes back with the level-complete panel, and its buttons still work.
TEST_F(FlowHudTest, ArrivingDuringTheIntermediateCutSceneEndsItAndWins) {
  struct Case {
    const char* name;
    Raise arrive;
  } cases[] = {{"OnFoot", onFoot}, {"ByCar", byCar}};
  for (const auto& c : cases) {
    startEngine();
    platform::PlayerPrefs::SetInt(GTConstants::kKEYPLAYERCONTROLSTUTORIAL, 1);
    openLevel(11);
    startPlay();
    engine->stepSeconds(2);
    intermediate();
    engine->stepSeconds(1);
    ASSERT_EQ(manager->flow().phase(), LevelPhase::CutScene) << c.name;
    c.arrive();
    EXPECT_FALSE(activeAt("/Levels/Level12/IntermediateCutScene")) << c.name << ": the cut-scene stops at the arrival";
    engine->stepSeconds(8);
    EXPECT_EQ(manager->flow().phase(), LevelPhase::Won) << c.name;
    EXPECT_TRUE(activeAt("/Canvas")) << c.name;
    EXPECT_EQ(activeAt("/Canvas/Panel") ? textAt("/Canvas/Panel/Title") : "", "LEVEL COMPLETE") << c.name;
    EXPECT_FALSE(activeAt("/Levels/Level12/IntermediateCutScene")) << c.name;
    EXPECT_FALSE(SwitchState::instance->atTheWheel()) << c.name << ": nobody seats the player after the win";
    EXPECT_EQ(pref(GTConstants::kKEYTOTALCASH), 300) << c.name;
  }
}

}  // namespace

// The view the player gets when play starts: on foot the third-person rig stands over the
// level's character (placed at once, not gliding in from the scene's origin) and no vehicle
// camera is on; at the wheel the bus's follow camera (tagged, so it wins) is on.
TEST_F(FlowHudTest, PlayStartsWithTheCameraOfTheMode) {
  struct Case {
    int32_t level;
    bool onFoot;
  };
  for (const Case c : {Case{0, true}, Case{1, false}}) {
    SCOPED_TRACE(c.level);
    platform::PlayerPrefs::SetInt(GTConstants::kKEYPLAYERCONTROLSTUTORIAL, 1);
    platform::PlayerPrefs::SetInt(GTConstants::kKEYCARCONTROLSTUTORIAL, 1);
    openLevel(c.level);
    startPlay();
    engine->step();
    auto* sw = SwitchState::instance.get();
    ASSERT_NE(sw, nullptr);
    auto* follow = node("/Vehicles/Bus/Cameras/Follow");
    ASSERT_NE(follow, nullptr);
    EXPECT_EQ(follow->activeInHierarchy(), !c.onFoot);
    EXPECT_TRUE(follow->compareTag("MainCamera"));
    if (c.onFoot) {
      auto* character = sw->pCharacter.get();
      auto* rig = node("/TPCamera");
      ASSERT_NE(character, nullptr);
      ASSERT_TRUE(rig->activeInHierarchy());
      const glm::vec3 d = rig->position() - character->position();
      EXPECT_LT(std::abs(d.x) + std::abs(d.z), 0.5f) << "the rig stands over the character";
      EXPECT_NEAR(d.y, 1.8f, 0.3f);
    }
  }
}
