// The level flow on the real Gameplay scene: countdown, pause, arrival, completion and failure,
// the intermediate cut-scene, and the vehicle change. Runs of a countdown to its end step the
// same levels without the city around them (tests/support/small_city.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/level/ve_car_trigger_handler.h"
#include "game/level/ve_player_trigger_handler.h"
#include "game/state/gt_constants.h"
#include "game/state/ve_level_parameters.h"
#include "game_fixture.h"
#include "tests/support/small_city.h"

using namespace gametest;

namespace {

// Plays levels of the real Gameplay scene in simulated time and checks what the screen shows, what
// is saved and what the manager holds. A test picks a 0-based level with openLevel(), begins it
// with startPlay(), then steps the engine and raises the static trigger events or clicks buttons.
// Results are read back through node paths, prefs, static session state and manager fields. Tests
// that loop over cases call startEngine() first in each pass, so that clock and state start
// afresh. Checks of a running countdown are timed off the whole second, away from the frame in
// which a tick lands.
class LevelFlowTest : public GameplayTest {
 protected:
  // Runs `seconds` frame by frame (60 Hz) and returns the panel titles in the order shown.
  std::vector<std::string> panelTitlesOver(double seconds) {
    std::vector<std::string> shown;
    // The cast drops any fraction of a frame, so 8 seconds are 480 steps. Frames with the panel
    // hidden add nothing.
    for (int frame = 0; frame < static_cast<int>(seconds * 60); ++frame) {
      engine->step();
      if (!activeAt("/Canvas/Panel")) continue;
      const std::string title = textAt("/Canvas/Panel/Title");
      // A panel that stays up for many frames gives one entry, because a title equal to the last
      // one is skipped. A failure followed by a completion would give two.
      if (shown.empty() || shown.back() != title) shown.push_back(title);
    }
    return shown;
  }
};

// The cases that step a countdown to its end: five minutes are 18,000 frames, cheap only on the
// fixture's scene without the city. A suite of their own, so the test list can give them a
// higher cost (tests/CMakeLists.txt).
class LevelCountdownTest : public LevelFlowTest {};

// The scripted run the lead checks: OK at 0.5 s, dump at 20.25 s shows 281 at time scale 1.
TEST_F(LevelFlowTest, CountdownShowsSecondsLeftAsPlainNumber) {
  // The label is 300 minus the whole seconds played: 1.05 s gives 299, and 19.75 s, which is 20.25
  // minus the OK at 0.5, gives 300 - 19 = 281.
  struct Case {
    double secondsAfterStart;
    const char* label;
  } cases[] = {{0.5, "300"}, {1.05, "299"}, {19.75, "281"}};
  for (const auto& c : cases) {
    startEngine();
    openLevel(4);
    EXPECT_EQ(platform::Time::timeScale(), 0.0) << "the objective waits at time scale 0";
    startPlay();
    engine->stepSeconds(c.secondsAfterStart);
    EXPECT_EQ(textAt("/Canvas/HUD/Timer"), c.label) << c.secondsAfterStart << " s after start";
    EXPECT_EQ(textAt("/Canvas/DrivingUI/Timer"), c.label) << "the driving UI shows the same countdown";
    EXPECT_EQ(platform::Time::timeScale(), 1.0);
  }
}

TEST_F(LevelCountdownTest, RunningOutOfTimeFailsAtThreeHundredSecondsAndWritesNothing) {
  openLevel(4);
  startPlay();
  engine->stepSeconds(299.5);
  EXPECT_EQ(textAt("/Canvas/HUD/Timer"), "1");
  EXPECT_FALSE(activeAt("/Canvas/Panel"));
  engine->stepSeconds(1.0);
  EXPECT_EQ(textAt("/Canvas/HUD/Timer"), "0");
  EXPECT_EQ(textAt("/Canvas/DrivingUI/Timer"), "0");
  ASSERT_TRUE(activeAt("/Canvas/Panel"));
  EXPECT_EQ(textAt("/Canvas/Panel/Title"), "LEVEL FAILED");
  EXPECT_NE(textAt("/Canvas/Panel/Msg").find("TIME UP!"), std::string::npos);
  EXPECT_EQ(textAt("/Canvas/Panel/ObjectiveReward"), "0");
  EXPECT_EQ(platform::Time::timeScale(), 0.0);
  EXPECT_TRUE(activeAt(playScreen(4))) << "a failed level keeps the play screen under the panel";
  EXPECT_EQ(GTSessionManager::_selectedLvl(), 4);
  EXPECT_TRUE(platform::PlayerPrefs::bound()->all().empty());
  // Time stands still afterwards: the countdown has ended.
  engine->stepSeconds(5);
  EXPECT_EQ(manager->_timerCurrentValue, 0);
}

TEST_F(LevelFlowTest, PauseFreezesTheCountdownAndResumeContinuesIt) {
  openLevel(6);
  startPlay();
  // Two ticks have landed after 2.1 s, so 300 - 2 = 298 is left when the pause begins.
  engine->stepSeconds(2.1);
  ASSERT_EQ(textAt("/Canvas/HUD/Timer"), "298");
  click("PAUSE");
  EXPECT_EQ(platform::Time::timeScale(), 0.0);
  EXPECT_EQ(textAt("/Canvas/Panel/Title"), "PAUSED");
  EXPECT_EQ(textAt("/Canvas/Panel/TotalTime"), "298");
  // The engine runs on for 30 s while game time stands at scale 0; a countdown that followed real
  // time would drop here.
  engine->stepSeconds(30);
  EXPECT_EQ(manager->_timerCurrentValue, 298);
  click("CONTINUE");
  EXPECT_FALSE(activeAt("/Canvas/Panel"));
  EXPECT_EQ(platform::Time::timeScale(), 1.0);
  // One more second makes 3.1 s of play without the pause, hence 300 - 3 = 297.
  engine->stepSeconds(1.0);
  EXPECT_EQ(textAt("/Canvas/HUD/Timer"), "297");
}

// One row of the completion table: what is stored before play and what must be stored after the
// win. The level is 0-based while the unlocked values count from 1, so level 4 is the newest open
// level when 5 is stored.
struct CompletionCase {
  const char* name;
  int32_t level;
  int32_t storedUnlocked;  // -1: key absent (fresh install)
  int32_t storedCash;
  int32_t expectUnlocked;
  int32_t expectCash;
};

// GoogleTest prints the parameter with this when a case fails; without it the struct would appear
// as raw bytes.
std::ostream& operator<<(std::ostream& os, const CompletionCase& c) { return os << c.name; }

// GameplayTest takes no parameters itself, so the interface is mixed in to give TEST_P its
// GetParam().
class CompletionTest : public GameplayTest, public ::testing::WithParamInterface<CompletionCase> {};

TEST_P(CompletionTest, PaysUnlocksAndAdvances) {
  const auto& c = GetParam();
  if (c.storedUnlocked >= 0) platform::PlayerPrefs::SetInt(GTConstants::kKEYMaxUnlockedLvl, c.storedUnlocked);
  if (c.storedCash) platform::PlayerPrefs::SetInt(GTConstants::kKEYTOTALCASH, c.storedCash);
  platform::PlayerPrefs::SetInt(GTConstants::kKEYPLAYERCONTROLSTUTORIAL, 1);  // not under test here
  openLevel(c.level);
  startPlay();
  engine->stepSeconds(3);
  if (c.level == 0) VEPlayerTriggerHandler::onPlayerRached.raise();
  else VECarTriggerHandler::onCarReached.raise();
  engine->stepSeconds(20);
  ASSERT_TRUE(activeAt("/Canvas/Panel")) << c.name;
  EXPECT_EQ(textAt("/Canvas/Panel/Title"), "LEVEL COMPLETE");
  EXPECT_EQ(textAt("/Canvas/Panel/Msg"), "WELL DONE");
  EXPECT_EQ(textAt("/Canvas/Panel/ObjectiveReward"), "300");
  EXPECT_EQ(textAt("/Canvas/Panel/TotalCash"), std::to_string(c.expectCash));
  EXPECT_FALSE(activeAt("/Canvas/HUD"));
  EXPECT_EQ(platform::Time::timeScale(), 0.0);
  EXPECT_EQ(pref(GTConstants::kKEYMaxUnlockedLvl, 1), c.expectUnlocked);
  EXPECT_EQ(pref(GTConstants::kKEYTOTALCASH), c.expectCash);
  EXPECT_EQ(GTSessionManager::_selectedLvl(), c.level + 1);
  EXPECT_EQ(manager->winCash, 300);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, CompletionTest,
    ::testing::Values(CompletionCase{"FreshInstallFirstLevel", 0, -1, 0, 2, 300},
                      CompletionCase{"LatestUnlockedLevel", 4, 5, 1000, 6, 1300},
                      CompletionCase{"ReplayOfAnEarlierLevel", 2, 5, 1000, 5, 1300},
                      CompletionCase{"LastLevel", 14, 15, 0, 16, 300},
                      // a tampered store's negative balance reads as 0, never below
                      CompletionCase{"NegativeStoredCash", 4, 5, -5000, 6, 300}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelFlowTest, ArrivalWaitsOneSecondOrTheCutSceneBeforeThePanel) {
  // Both times count from the arrival and lie 0.05 s either side of the expected wait: 1 s without
  // a cut-scene, 5 s with one. The rows cover both waits for the vehicle and for the player on
  // foot.
  struct Case {
    int32_t level;
    bool byCar;
    double notYet, shown;
  } cases[] = {{2, true, 0.95, 1.05}, {3, true, 4.95, 5.05}, {12, false, 4.95, 5.05}, {13, false, 0.95, 1.05}};
  for (const auto& c : cases) {
    startEngine();
    platform::PlayerPrefs::SetInt(GTConstants::kKEYPLAYERCONTROLSTUTORIAL, 1);
    openLevel(c.level);
    startPlay();
    if (c.byCar) VECarTriggerHandler::onCarReached.raise();
    else VEPlayerTriggerHandler::onPlayerRached.raise();
    // Read after startPlay(), because the instance belongs to the activated level and the level
    // roots are inactive before that.
    const bool cutScene = VELevelParameters::instance->_haveCutScene;
    if (cutScene) {
      EXPECT_TRUE(VELevelParameters::instance->_cutScene->activeInHierarchy()) << c.level;
    }
    // On foot the HUD goes away for the cut-scene; in the vehicle it stays.
    EXPECT_EQ(activeAt("/Canvas"), !(cutScene && !c.byCar)) << c.level;
    engine->stepSeconds(c.notYet);
    EXPECT_FALSE(activeAt("/Canvas/Panel")) << "level " << c.level;
    // Steps the remaining 0.1 s, so the clock stands at the shown time and not at the sum of both.
    engine->stepSeconds(c.shown - c.notYet);
    EXPECT_TRUE(activeAt("/Canvas/Panel")) << "level " << c.level;
    EXPECT_TRUE(activeAt("/Canvas"));
    // The countdown stopped at arrival (one tick that was already waiting may still land).
    const int32_t left = manager->_timerCurrentValue;
    // The cast drops the fraction, so the lower bound is 298 for a wait of 1.05 s and 294 for 5.05
    // s.
    EXPECT_GE(left, 299 - static_cast<int32_t>(c.shown));
    engine->stepSeconds(3);
    EXPECT_EQ(manager->_timerCurrentValue, left);
  }
}

TEST_F(LevelFlowTest, RatePanelOfferedOnlyUntilThePlayerRated) {
  for (int32_t rated : {0, 1}) {
    startEngine();
    platform::PlayerPrefs::SetInt(GTConstants::kKEYRATEUS, rated);
    openLevel(5);
    startPlay();
    VECarTriggerHandler::onCarReached.raise();
    // Six seconds outlast the longer 5 s wait, so the result panel is up whether or not this level
    // has a cut-scene.
    engine->stepSeconds(6);
    ASSERT_TRUE(activeAt("/Canvas/Panel"));
    EXPECT_EQ(activeAt("/Canvas/RateUs"), rated == 0);
  }
}

TEST_F(LevelFlowTest, OnFootTutorialOneSecondAfterStartOfTheFirstLevelOnly) {
  // The tutorial needs both conditions: the second row takes away the start on foot, the third
  // takes away the first level.
  struct Case {
    int32_t level;
    bool startsAtWheel;
    bool expectTutorial;
  } cases[] = {{0, false, true}, {0, true, false}, {12, false, false}};
  for (const auto& c : cases) {
    startEngine();
    openLevel(c.level);
    auto* lvl = node("/Levels/Level" + std::to_string(c.level + 1))->getComponent<VELevelParameters>();
    // Set before startPlay(), so that the level already has the changed start when it is
    // activated.
    lvl->_startFromVehical = c.startsAtWheel;
    startPlay();
    engine->stepSeconds(0.9);
    EXPECT_FALSE(activeAt("/Canvas/PlayerControlsTutorial"));
    engine->stepSeconds(0.2);
    EXPECT_EQ(activeAt("/Canvas/PlayerControlsTutorial"), c.expectTutorial) << "level " << c.level;
    // The tutorial holds the game at time scale 0 while it is shown; without it play simply goes
    // on.
    EXPECT_EQ(platform::Time::timeScale(), c.expectTutorial ? 0.0 : 1.0);
  }
}

TEST_F(LevelFlowTest, IntermediateCutSceneStopsThenResumesTheCountdown) {
  openLevel(11);
  startPlay();
  // Ten ticks have landed and the eleventh is half a second away, so it is the one still waiting
  // when the event comes.
  engine->stepSeconds(10.5);
  ASSERT_EQ(manager->_timerCurrentValue, 290);
  VEPlayerTriggerHandler::onIntermediateCutScene.raise();
  EXPECT_FALSE(activeAt("/Canvas"));
  EXPECT_TRUE(activeAt("/Levels/Level12/IntermediateCutScene"));
  engine->stepSeconds(4.9);
  // The tick already waiting when the flag dropped counts once, then the countdown rests.
  EXPECT_EQ(manager->_timerCurrentValue, 289);
  // The count alone could not tell a resting countdown from one between two ticks, so the manager
  // is asked as well.
  EXPECT_FALSE(manager->timerRunning());
  engine->stepSeconds(0.2);
  EXPECT_TRUE(activeAt("/Canvas"));
  EXPECT_FALSE(activeAt("/Levels/Level12/IntermediateCutScene"));
  EXPECT_TRUE(manager->_timerFlag);
  // The cut-scene ends 15.5 s into play and the wait for a tick starts anew, so ticks land at 16.5
  // and 17.5 s. The clock is then at 17.6 s: 289 - 2 = 287.
  engine->stepSeconds(2.0);
  EXPECT_EQ(manager->_timerCurrentValue, 287);
}

TEST_F(LevelFlowTest, IntermediateEventWithoutCutSceneJustStopsTheCountdown) {
  openLevel(4);
  startPlay();
  engine->stepSeconds(2.5);
  VEPlayerTriggerHandler::onIntermediateCutScene.raise();
  engine->stepSeconds(10);
  // At 2.5 s the count is 298; the waiting tick makes it 297. With no cut-scene to end, nothing
  // starts the countdown again.
  EXPECT_EQ(manager->_timerCurrentValue, 297);
  EXPECT_TRUE(activeAt(playScreen(4)));
}

// The countdown's last tick is already waiting when the player arrives: it may still reach 0 on
// the display, but the level is won and must not fail on the way to its complete panel.
TEST_F(LevelCountdownTest, ArrivalWithOneSecondLeftOnlyCompletes) {
  struct Case {
    const char* name;
    int32_t level;
    bool byCar;
  } cases[] = {{"CarNoCutScene", 1, true},
               {"CarWithCutScene", 3, true},
               {"OnFootNoCutScene", 13, false},
               {"OnFootWithCutScene", 12, false}};
  for (const auto& c : cases) {
    startEngine();
    openLevel(c.level);
    AnalyticsRecorder analytics;
    startPlay();
    engine->stepSeconds(299.5);
    ASSERT_EQ(manager->_timerCurrentValue, 1) << c.name;
    if (c.byCar) VECarTriggerHandler::onCarReached.raise();
    else VEPlayerTriggerHandler::onPlayerRached.raise();
    EXPECT_EQ(panelTitlesOver(8), std::vector<std::string>{"LEVEL COMPLETE"}) << c.name;
    EXPECT_EQ(manager->_timerCurrentValue, 0) << c.name << ": the waiting tick still lands once";
    EXPECT_EQ(analytics.sent("_failed"), std::vector<std::string>{}) << c.name;
    EXPECT_EQ(analytics.sent("_complete"),
              std::vector<std::string>{"level_" + std::to_string(c.level + 1) + "_complete"})
        << c.name;
    EXPECT_EQ(GTSessionManager::_selectedLvl(), c.level + 1) << c.name;
    EXPECT_EQ(pref(GTConstants::kKEYTOTALCASH), 300) << c.name;
  }
}

// A level ends once: arrivals reported in the same physics step (the vehicle touching two
// destination volumes, or the vehicle and the player's own trigger) pay once and unlock one
// level; their waits would otherwise end in the same frame and both complete the level.
TEST_F(LevelFlowTest, ALevelEndsOnceWhateverArrivesAfterIt) {
  platform::PlayerPrefs::SetInt(GTConstants::kKEYMaxUnlockedLvl, 5);
  openLevel(4);
  AnalyticsRecorder analytics;
  startPlay();
  engine->stepSeconds(2.5);
  VECarTriggerHandler::onCarReached.raise();
  VECarTriggerHandler::onCarReached.raise();
  VEPlayerTriggerHandler::onPlayerRached.raise();
  EXPECT_EQ(panelTitlesOver(8), std::vector<std::string>{"LEVEL COMPLETE"});
  EXPECT_EQ(pref(GTConstants::kKEYTOTALCASH), 300);
  EXPECT_EQ(pref(GTConstants::kKEYMaxUnlockedLvl, 1), 6);
  EXPECT_EQ(GTSessionManager::_selectedLvl(), 5);
  EXPECT_EQ(analytics.sent("_complete"), std::vector<std::string>{"level_5_complete"});
}

// The intermediate cut-scene holds the countdown; time that runs out while it plays (or while
// a short one overlaps the waiting tick) fails the level once the player is back, exactly once,
// and the countdown never goes below 0.
TEST_F(LevelCountdownTest, TimeRunningOutAroundTheIntermediateCutSceneStillFails) {
  struct Case {
    const char* name;
    int32_t cutSceneTime;
    double raisedAt, failsAt;  // seconds after the start of play
  } cases[] = {{"LastTickLandsDuringTheCutScene", 5, 299.5, 304.5},
               {"TwoSecondsLeftAfterTheCutScene", 5, 297.5, 304.5},
               {"CutSceneShorterThanTheWaitingTick", 0, 299.5, 300.0}};
  for (const auto& c : cases) {
    startEngine();
    openLevel(11);
    node("/Levels/Level12")->getComponent<VELevelParameters>()->_intermediateCutSceneTime = c.cutSceneTime;
    AnalyticsRecorder analytics;
    startPlay();
    engine->stepSeconds(c.raisedAt);
    VEPlayerTriggerHandler::onIntermediateCutScene.raise();
    engine->stepSeconds(c.failsAt - c.raisedAt - 0.1);
    EXPECT_FALSE(activeAt("/Canvas/Panel")) << c.name;
    EXPECT_GE(manager->_timerCurrentValue, 0) << c.name;
    engine->stepSeconds(0.2);
    ASSERT_TRUE(activeAt("/Canvas/Panel")) << c.name;
    EXPECT_EQ(textAt("/Canvas/Panel/Title"), "LEVEL FAILED") << c.name;
    EXPECT_FALSE(activeAt("/Levels/Level12/IntermediateCutScene")) << c.name;
    EXPECT_EQ(platform::Time::timeScale(), 0.0) << c.name;
    EXPECT_EQ(manager->_timerCurrentValue, 0) << c.name;
    EXPECT_EQ(analytics.sent("_failed"), std::vector<std::string>{"level_12_failed"}) << c.name;
    // Even with time running again nothing counts on.
    platform::Time::setTimeScale(1);
    engine->stepSeconds(3);
    EXPECT_EQ(manager->_timerCurrentValue, 0) << c.name;
    EXPECT_FALSE(manager->timerRunning()) << c.name;
    EXPECT_EQ(analytics.sent("_failed").size(), 1u) << c.name;
  }
}

TEST_F(LevelFlowTest, VehicleChangeSwapsToTheNextRecord) {
  openLevel(7);
  auto* root = node("/Levels/Level8");
  auto* lvl = root->getComponent<VELevelParameters>();
  auto* bus = platform::Node::create("Bus", root);
  auto* car = platform::Node::create("HerCar", root);
  // Hidden first, so that finding it active later proves startPlay() brought it out.
  car->setActive(false);
  auto* waitPose = platform::Node::create("ChangeCarPos", root);
  waitPose->setPosition({40, 0, 12});
  lvl->_vehicles = {VehicalInfo{bus, 0}, VehicalInfo{car, 1}};
  lvl->_changeCarPos = waitPose;
  startPlay();
  EXPECT_EQ(manager->_Vehicle.get(), bus);
  EXPECT_TRUE(car->activeInHierarchy()) << "the next vehicle waits in the level";
  EXPECT_EQ(car->position(), glm::vec3(40, 0, 12));

  manager->changeCar(nullptr);
  EXPECT_TRUE(activeAt("/Levels/Level8/ChangeCarCutScene"));
  // The old vehicle goes at once, but the index and the manager's vehicle change when the 5 s
  // cut-scene ends.
  EXPECT_FALSE(bus->activeInHierarchy());
  engine->stepSeconds(4.9);
  EXPECT_EQ(lvl->_activeVehicleIndex, 0);
  engine->stepSeconds(0.2);
  EXPECT_FALSE(activeAt("/Levels/Level8/ChangeCarCutScene"));
  EXPECT_EQ(lvl->_activeVehicleIndex, 1);
  EXPECT_EQ(manager->_Vehicle.get(), car);
  EXPECT_TRUE(car->activeInHierarchy());

  // A change past the last record is a data fault: logged, nothing else moves.
  manager->changeCar(nullptr);
  engine->stepSeconds(5.2);
  EXPECT_EQ(manager->_Vehicle.get(), car);
}

TEST_F(LevelCountdownTest, PlaysGameplayMusicThenTheResultSound) {
  struct Case {
    bool win;
    const char* effect;
  } cases[] = {{true, "GameCmpltSFX"}, {false, "GameOverSFX"}};
  for (const auto& c : cases) {
    startEngine();
    openLevel(9);
    startPlay();
    auto* sound = GTSoundManager::instance_.get();
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->_audioSource->isPlaying());
    EXPECT_EQ(sound->_audioSource->clip->name, "GPMusic");
    if (c.win) {
      VECarTriggerHandler::onCarReached.raise();
      engine->stepSeconds(1.05);
    } else {
      engine->stepSeconds(300.05);
    }
    ASSERT_TRUE(activeAt("/Canvas/Panel"));
    EXPECT_EQ(sound->audioSource_Sounds->clip->name, c.effect);
    EXPECT_TRUE(sound->audioSource_Sounds->isPlaying());
  }
}

TEST_F(LevelFlowTest, LevelParametersInstanceIsTheActivatedLevelAndNeverDangles) {
  openLevel(6);
  EXPECT_FALSE(activeAt("/Levels/Level7")) << "level roots wait inactive until play starts";
  startPlay();
  EXPECT_TRUE(activeAt("/Levels/Level7"));
  EXPECT_FALSE(activeAt("/Levels/Level6"));
  ASSERT_NE(VELevelParameters::instance.get(), nullptr);
  EXPECT_EQ(VELevelParameters::instance->node()->name(), "Level7");
  EXPECT_EQ(manager->_currentLevelScript.get(), VELevelParameters::instance.get());
  // Leaving the scene destroys the level, and the static instance must then read as null and not
  // as a stale pointer.
  loadScene("Menus");
  EXPECT_EQ(VELevelParameters::instance.get(), nullptr);
}

TEST_F(LevelFlowTest, LevelIndexWithoutALevelRootIsLoggedNotFatal) {
  // One index lies just past the last level, 14, and one below the first. Play must still start
  // and count: 300 - 2 = 298.
  for (int32_t index : {15, -1}) {
    startEngine();
    openLevel(index);
    startPlay();
    engine->stepSeconds(2.05);
    EXPECT_EQ(platform::Time::timeScale(), 1.0);
    EXPECT_EQ(manager->_timerCurrentValue, 298) << index;
  }
}

}  // namespace
