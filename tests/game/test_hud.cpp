// The Gameplay HUD on the real scene: screens before play, the shared panel's buttons and
// double-reward video, the rate-us panel, the tutorials and the objective dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "game/hud/gt_dialogs.h"
#include "game/level/ve_car_trigger_handler.h"
#include "game/state/gt_constants.h"
#include "game/world/switch_state.h"
#include "game_fixture.h"
#include "tests/support/small_city.h"
#include "platform/core/application.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/vehicle/vehicle.h"

using namespace gametest;

namespace {

// Plays levels of the Gameplay scene in a stepped engine and checks the HUD through what a player
// would meet: dialog texts, active screens, the time scale, stored cash and the scene that is
// loaded next. A test opens a level with openLevel, gets into play with startPlay, then clicks
// buttons by label, raises events or lets game time run. PlayerPrefs, the time scale, the selected
// level index and the static events are shared by all screens, so tables of cases call startEngine
// for each row. A preference the HUD must show is written before openLevel. The later fixtures
// cover dialogs built in code, the Esc key and the driving UI.
class HudTest : public GameplayTest {
 protected:
  // Plays the level to its level-complete panel (past a cut-scene, if the level has one).
  void completeLevel(int32_t level) {
    // An ASSERT that fails in this helper returns from the helper only, so the calling test still
    // runs its remaining lines.
    openLevel(level);
    startPlay();
    VECarTriggerHandler::onCarReached.raise();
    // Six seconds cover a cut-scene before the panel; a level known to have none needs only about
    // one, as the pause test below shows with 1.1.
    engine->stepSeconds(6);
    ASSERT_EQ(textAt("/Canvas/Panel/Title"), "LEVEL COMPLETE");
  }
  // Frames until an asynchronous scene load has switched.
  void finishLoad() { engine->stepFrames(3); }
};

// Level index 0 shows its story while time runs at scale 1, and only NEXT stops the clock and
// leads to the objective. The other rows start at the objective with the clock already at 0. From
// there every row takes the same path: OK starts play at scale 1, OBJECTIVE stops it again, and
// the second OK resumes it.
TEST_F(HudTest, FirstLevelOpensWithTheStoryOthersWithTheObjectiveAtTimeScaleZero) {
  struct Case {
    int32_t level;
    bool story;
    double timeScale;
    const char* objective;
  } cases[] = {{0, true, 1.0, "Go to the driving class by checking the checkpoints"},
               {2, false, 0.0, "Pickup passangers from bording"},
               {14, false, 0.0, "Drop the passenger to his house"}};
  for (const auto& c : cases) {
    startEngine();
    openLevel(c.level);
    EXPECT_EQ(activeAt("/Canvas/Story"), c.story);
    EXPECT_EQ(activeAt("/Canvas/Objective"), !c.story);
    EXPECT_EQ(platform::Time::timeScale(), c.timeScale);
    EXPECT_EQ(textAt("/Canvas/HUD/Cash"), "0");
    if (c.story) {
      click("NEXT");
      EXPECT_EQ(platform::Time::timeScale(), 0.0);
      EXPECT_FALSE(activeAt("/Canvas/Story"));
      // The objective dialog gets a frame after NEXT before its text is read; the review dialog
      // gets one after OBJECTIVE for the same reason.
      engine->step();
    }
    EXPECT_EQ(textAt("/Canvas/Objective/Text"), c.objective);
    click("OK");
    EXPECT_FALSE(activeAt("/Canvas/Objective"));
    EXPECT_TRUE(activeAt(playScreen(c.level))) << "level index " << c.level;
    // Only one of the two play screens may show: the driving UI for a level that starts at the
    // wheel, the HUD for one that starts on foot.
    EXPECT_FALSE(activeAt(hiddenPlayScreen(c.level))) << "level index " << c.level;
    EXPECT_EQ(textAt(playScreen(c.level) + "/Cash"), "0");
    EXPECT_EQ(platform::Time::timeScale(), 1.0);
    click("OBJECTIVE");
    EXPECT_EQ(platform::Time::timeScale(), 0.0);
    engine->step();
    EXPECT_EQ(textAt("/Canvas/ObjectiveReview/Text"), c.objective);
    click("OK");
    EXPECT_FALSE(activeAt("/Canvas/ObjectiveReview"));
    EXPECT_EQ(platform::Time::timeScale(), 1.0);
  }
}

TEST_F(HudTest, StoredCashShowsOnTheHud) {
  // Written before the level opens, because the label is expected to be right as soon as the scene
  // is up.
  platform::PlayerPrefs::SetInt(GTConstants::kKEYTOTALCASH, 4321);
  openLevel(3);
  EXPECT_EQ(textAt("/Canvas/HUD/Cash"), "4321");
}

// One row of the reward table. cashAfter is the stored total after all callbacks, including the
// 300 that completing level index 4 pays first; the failed and pause rows start from 0.
struct VideoCase {
  const char* name;
  int32_t panel;                        // 1 complete, 2 failed, 0 pause
  std::vector<std::string> adStates;    // one callback per watched video
  const char* shownBonus;
  int32_t cashAfter;
};

// GoogleTest prints a parameter through this operator, so a failing row is reported by name rather
// than as raw bytes.
std::ostream& operator<<(std::ostream& os, const VideoCase& c) { return os << c.name; }

class DoubleRewardTest : public HudTest, public ::testing::WithParamInterface<VideoCase> {};

// The value doubles with each completed video and the whole new value is credited each time. On
// the complete panel that is 300 + 600 = 900 after one video and 900 + 1200 = 2100 after two. A
// skipped video neither pays nor advances the value, so skipped then completed still gives 600 and
// 900.
TEST_P(DoubleRewardTest, CompletedVideosCreditTheRunningValue) {
  const auto& c = GetParam();
  // The panel has to be configured for the same use that is later handed to the callback.
  // Completion and pause are reached by playing; the failed panel and the unknown use 3 are set up
  // directly with a reward of 0.
  if (c.panel == GTGamePlayUIManager::kPanelComplete) {
    completeLevel(4);  // stores the level's 300 first
  } else {
    openLevel(4);
    startPlay();
    if (c.panel == GTGamePlayUIManager::kPanelPause) click("PAUSE");
    else hud->ChangeSpriteAndText("LEVEL FAILED", "TIME UP!\n Try again", hud->retryBtnSprite, c.panel, 0);
  }
  auto callback = GTGamePlayUIManager::doubleRewardCallback(hud, c.panel);
  // The callback is called directly, in place of the ad service reporting back, once for each
  // entry in adStates.
  for (const auto& state : c.adStates) callback(state, "RewardedLocation2");
  EXPECT_EQ(textAt("/Canvas/Panel/DoubleReward"), c.shownBonus);
  EXPECT_EQ(pref(GTConstants::kKEYTOTALCASH), c.cashAfter);
  EXPECT_EQ(textAt("/Canvas/Panel/TotalCash"), std::to_string(c.cashAfter));
}

// The last argument names each test after its row. GoogleTest requires these names to be unique
// and without spaces, so a new row needs a name made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Videos, DoubleRewardTest,
    ::testing::Values(
        VideoCase{"OneVideoOnCompletePays600", 1, {"incentivized_result_complete"}, "600", 900},
        VideoCase{"SecondVideoPaysTheRunning1200", 1,
                  {"incentivized_result_complete", "incentivized_result_complete"}, "1200", 2100},
        VideoCase{"SkippedVideoPaysNothing", 1, {"incentivized_result_skipped"}, "0", 300},
        VideoCase{"SkippedThenCompleted", 1, {"incentivized_result_skipped", "incentivized_result_complete"}, "600",
                  900},
        VideoCase{"FailedPanelPays1000", 2, {"incentivized_result_complete"}, "1000", 1000},
        VideoCase{"PausePanelPays1000", 0, {"incentivized_result_complete"}, "1000", 1000},
        VideoCase{"PanelUseOutsideTheThreeEarnsNothing", 3, {"incentivized_result_complete"}, "0", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A video can finish after the player has left the scene. The callback is made while the HUD
// exists and run once it is gone, so it must notice the dead HUD and leave the 300 from the level
// untouched.
TEST_F(HudTest, VideoCompletionAfterTheSceneIsGoneDoesNothing) {
  completeLevel(4);
  auto callback = GTGamePlayUIManager::doubleRewardCallback(hud, GTGamePlayUIManager::kPanelComplete);
  loadScene("Menus");
  // Without this check the test could pass with the HUD still alive and prove nothing about a late
  // callback.
  ASSERT_EQ(hud.get(), nullptr);
  callback("incentivized_result_complete", "RewardedLocation2");
  EXPECT_EQ(pref(GTConstants::kKEYTOTALCASH), 300);
}

// Setting the panel up again puts rewardValue back to 0, so the next video pays 600 and not the
// doubled 1200: 300 + 600 + 600 = 1500. The 300 passed to ChangeSpriteAndText is not credited a
// second time, and the callback made before the change keeps working.
TEST_F(HudTest, ReconfiguringThePanelRestartsTheRunningValue) {
  completeLevel(4);
  auto callback = GTGamePlayUIManager::doubleRewardCallback(hud, GTGamePlayUIManager::kPanelComplete);
  callback("incentivized_result_complete", "");
  hud->ChangeSpriteAndText("LEVEL COMPLETE", "WELL DONE", hud->nextBtnSprite, GTGamePlayUIManager::kPanelComplete, 300);
  EXPECT_EQ(hud->rewardValue, 0);
  callback("incentivized_result_complete", "");
  EXPECT_EQ(pref(GTConstants::kKEYTOTALCASH), 300 + 600 + 600);
}

// The panel is configured three times here, for two pauses and one completion, and its buttons are
// shared by all uses. Each setup has to replace the earlier listeners; if they piled up, one press
// of NEXT would also run the old CONTINUE handlers.
TEST_F(HudTest, PausingTwiceThenCompletingBindsTheMainButtonOnce) {
  openLevel(4);
  startPlay();
  for (int i = 0; i < 2; ++i) {
    click("PAUSE");
    click("CONTINUE");
  }
  VECarTriggerHandler::onCarReached.raise();
  engine->stepSeconds(1.1);
  ASSERT_EQ(textAt("/Canvas/Panel/Title"), "LEVEL COMPLETE");
  EXPECT_EQ(hud->commonBtn->listenerCount(), 1u);
  EXPECT_EQ(hud->homeBtn->listenerCount(), 1u);
  EXPECT_EQ(hud->watchVideoBtn->listenerCount(), 1u);
  EXPECT_EQ(hud->commonBtn->getComponent<platform::Image>()->sprite, hud->nextBtnSprite);
  click("NEXT");
  EXPECT_EQ(GTSessionManager::_selectedLvl(), 5) << "moved on once, not three times";
  EXPECT_TRUE(activeAt("/Canvas/Loading"));
  finishLoad();
  EXPECT_EQ(activeSceneName(), "Gameplay");
}

// Follows each panel button to its scene and to the level index it leaves behind. Completing 3 and
// pressing NEXT gives 4, HOME after completing 6 still keeps the progress as 7, and the last
// index, 14, wraps to 0 and goes to the menus. Pausing or failing leaves the index alone.
TEST_F(HudTest, PanelButtonsLeadToTheRightScene) {
  enum class Use { Pause, Complete, Failed };
  struct Case {
    const char* name;
    int32_t level;
    Use use;
    const char* label;
    const char* scene;  // null: no load, play goes on
    int32_t indexAfter;
  } cases[] = {
      {"ResumeFromPause", 6, Use::Pause, "CONTINUE", nullptr, 6},
      {"HomeFromPause", 6, Use::Pause, "HOME", "Menus", 6},
      {"NextAfterLevel3", 3, Use::Complete, "NEXT", "Gameplay", 4},
      {"NextAfterLastLevelWrapsToMenus", 14, Use::Complete, "NEXT", "Menus", 0},
      {"HomeAfterCompletion", 6, Use::Complete, "HOME", "Menus", 7},
      {"RetryAfterFailure", 6, Use::Failed, "RETRY", "Gameplay", 6},
      {"HomeAfterFailure", 6, Use::Failed, "HOME", "Menus", 6},
  };
  for (const auto& c : cases) {
    startEngine();
    switch (c.use) {
      case Use::Pause:
        openLevel(c.level);
        startPlay();
        click("PAUSE");
        ASSERT_EQ(textAt("/Canvas/Panel/Title"), "PAUSED") << c.name;
        break;
      case Use::Complete: completeLevel(c.level); break;
      case Use::Failed:
        openLevel(c.level);
        startPlay();
        // Runs just past the level's 300 seconds, so the failure comes from the countdown itself.
        engine->stepSeconds(300.1);
        ASSERT_EQ(textAt("/Canvas/Panel/Title"), "LEVEL FAILED") << c.name;
        break;
    }
    click(c.label);
    if (!c.scene) {
      EXPECT_FALSE(activeAt("/Canvas/Loading")) << c.name;
      EXPECT_FALSE(activeAt("/Canvas/Panel")) << c.name;
      EXPECT_EQ(platform::Time::timeScale(), 1.0) << c.name;
      // Gives a load started by mistake the frames it would need to switch, so that the next check
      // can catch it.
      finishLoad();
      EXPECT_NE(hud.get(), nullptr) << c.name << ": resuming keeps the scene";
    } else {
      EXPECT_TRUE(activeAt("/Canvas/Loading")) << c.name;
      finishLoad();
      EXPECT_EQ(activeSceneName(), c.scene) << c.name;
      // When Gameplay is loaded over Gameplay the scene name cannot tell old from new; the dead
      // handle to the previous HUD can.
      EXPECT_EQ(hud.get(), nullptr) << c.name << ": the scene was loaded anew";
    }
    EXPECT_EQ(GTSessionManager::_selectedLvl(), c.indexAfter) << c.name;
  }
}

// The scene's controls against the handlers they must call; the panel's three buttons are
// bound at run time by ChangeSpriteAndText, so the scene binds nothing on them.
TEST_F(HudTest, EveryGameplayControlIsBoundToItsHandler) {
  // A row without an id expects the call to carry no integer at all, which differs from carrying
  // 0. The two OK buttons share component and method and are told apart by their target and by the
  // ids 0 and 1.
  openLevel(4);
  struct Case {
    const char* button;
    const char* label;
    const char* target;
    const char* component;
    const char* method;
    std::optional<int32_t> id;
    bool passesItself;    // the handler receives the pressed button
    const char* tag;      // null: not checked
  } cases[] = {
      {"/Canvas/HUD/PauseBtn", "PAUSE", "/Canvas", "GTGamePlayUIManager", "PauseBtnClicked", {}, false, nullptr},
      {"/Canvas/HUD/ObjectivesBtn", "OBJECTIVE", "/Canvas", "GTGamePlayUIManager", "ObjectivesScreenBtnClicked", {},
       false, nullptr},
      {"/Canvas/Objective/OKBtn", "OK", "/Canvas/Objective", "GTObjectiveControl", "OKButtonClick", 0, false, nullptr},
      {"/Canvas/ObjectiveReview/OKBtn", "OK", "/Canvas/ObjectiveReview", "GTObjectiveControl", "OKButtonClick", 1,
       false, nullptr},
      {"/Canvas/Story/NextBtn", "NEXT", "/Canvas", "GTGamePlayUIManager", "StoryScreenNextBtn", {}, false, nullptr},
      {"/Canvas/PlayerControlsTutorial/CloseBtn", "GOT IT", "/Canvas", "GTGamePlayUIManager",
       "PlayerControlsTutorialDisable", {}, false, nullptr},
      {"/Canvas/CarControlsTutorial/CloseBtn", "GOT IT", "/Canvas", "GTGamePlayUIManager",
       "CarControlsTutorialDisable", {}, false, nullptr},
      {"/Canvas/RateUs/NotNowBtn", "NOT NOW", "/Canvas/RateUs", "GTRateUS", "ButtonClick", {}, true, "0"},
      {"/Canvas/RateUs/RateBtn", "RATE", "/Canvas/RateUs", "GTRateUS", "ButtonClick", {}, true, "1"},
  };
  for (const auto& c : cases) {
    auto* n = node(c.button);
    ASSERT_NE(n, nullptr) << c.button;
    auto* button = n->getComponent<platform::Button>();
    ASSERT_NE(button, nullptr) << c.button;
    auto* label = platform::buttonLabel(*n);
    EXPECT_EQ(label ? label->text : "", c.label) << c.button;
    // Component and method are bound by name, so a renamed handler would still compile; an empty
    // result here means no binding problem was reported.
    EXPECT_EQ(button->checkBindings(), "") << c.button;
    ASSERT_EQ(button->onClick.size(), 1u) << c.button;
    const auto& call = button->onClick[0];
    EXPECT_EQ(call.target.get(), node(c.target)) << c.button;
    EXPECT_EQ(call.component, c.component) << c.button;
    EXPECT_EQ(call.method, c.method) << c.button;
    EXPECT_EQ(call.intArgument, c.id) << c.button;
    // The rate-us buttons share one handler that decides by the tag of the button it receives, so
    // the button must pass itself. For the other rows the argument must be null.
    EXPECT_EQ(call.nodeArgument.get(), c.passesItself ? n : nullptr) << c.button;
    if (c.tag) {
      EXPECT_EQ(n->tag(), c.tag) << c.button;
    }
  }
  // Checked before any panel is shown. onClick holds the calls stored in the scene, while
  // listeners added at run time are counted by listenerCount.
  for (const auto& b : {hud->commonBtn, hud->homeBtn, hud->watchVideoBtn}) {
    ASSERT_NE(b.get(), nullptr);
    EXPECT_TRUE(b->onClick.empty()) << b->node()->path();
  }
}

// HOME after a completed level leaves the index one further on; replay has to undo that step, so
// completing 8 and replaying ends at 8 and reloads Gameplay.
TEST_F(HudTest, LevelCompleteHandlerReplayStepsTheIndexBack) {
  completeLevel(8);
  hud->GTLevelComplete_OnBtnClicked(0);
  EXPECT_EQ(GTSessionManager::_selectedLvl(), 8);
  finishLoad();
  EXPECT_EQ(activeSceneName(), "Gameplay");
}

// Tag 0 closes the panel and stores nothing, tag 1 closes it, stores 1 and opens the store page.
// Any other tag, such as 2 or x1, must leave the panel open and change nothing. A fresh engine per
// row keeps the 1 stored by the second row out of the third.
TEST_F(HudTest, RateUsButtonsByTag) {
  struct Case {
    const char* tag;
    int32_t storedAfter;
    bool panelOpen;
    bool storeOpened;
  } cases[] = {{"0", 0, false, false}, {"1", 1, false, true}, {"2", 0, true, false}, {"x1", 0, true, false},
               {"", 0, true, false}};
  for (const auto& c : cases) {
    startEngine();
    completeLevel(2);
    ASSERT_TRUE(activeAt("/Canvas/RateUs"));
    // The check below uses the growth of this list, so addresses opened by earlier rows do not
    // count.
    const size_t urlsBefore = platform::Application::openedURLs().size();
    auto* button = node(std::string("/Canvas/RateUs/") + (c.tag == std::string("1") ? "RateBtn" : "NotNowBtn"));
    // The odd tags are put on the NOT NOW button, which shows that the tag and not the button's
    // identity selects the action.
    button->setTag(c.tag);
    ASSERT_TRUE(button->getComponent<platform::Button>()->click());
    EXPECT_EQ(pref(GTConstants::kKEYRATEUS), c.storedAfter) << "tag " << c.tag;
    EXPECT_EQ(activeAt("/Canvas/RateUs"), c.panelOpen) << "tag " << c.tag;
    const auto& urls = platform::Application::openedURLs();
    EXPECT_EQ(urls.size() - urlsBefore, c.storeOpened ? 1u : 0u) << "tag " << c.tag;
    if (c.storeOpened) {
      EXPECT_EQ(urls.back(), "market://details?id=com.orin.busduty");
    }
  }
}

// Closing a tutorial stores its flag, and the flag alone keeps it from returning. The second half
// opens the level without startEngine, because a new engine would clear the stored flags.
TEST_F(HudTest, TutorialsShowOncePerInstall) {
  openLevel(0);
  startPlay();
  engine->stepSeconds(1.1);
  ASSERT_TRUE(activeAt("/Canvas/PlayerControlsTutorial"));
  EXPECT_FALSE(activeAt("/Canvas/HUD"));
  click("GOT IT");
  EXPECT_FALSE(activeAt("/Canvas/PlayerControlsTutorial"));
  EXPECT_TRUE(activeAt("/Canvas/HUD"));
  EXPECT_EQ(platform::Time::timeScale(), 1.0);
  EXPECT_EQ(pref(GTConstants::kKEYPLAYERCONTROLSTUTORIAL), 1);

  hud->CarControlsTutorialEnable();
  EXPECT_TRUE(activeAt("/Canvas/CarControlsTutorial"));
  EXPECT_EQ(platform::Time::timeScale(), 0.0);
  click("GOT IT");
  EXPECT_EQ(pref(GTConstants::kKEYCARCONTROLSTUTORIAL), 1);
  EXPECT_EQ(platform::Time::timeScale(), 1.0);

  // The same install, the level again: neither tutorial comes back.
  openLevel(0);
  startPlay();
  // The same wait that brought the tutorial up the first time, so its absence means it was
  // suppressed and not merely still to come.
  engine->stepSeconds(1.1);
  EXPECT_FALSE(activeAt("/Canvas/PlayerControlsTutorial"));
  hud->CarControlsTutorialEnable();
  EXPECT_FALSE(activeAt("/Canvas/CarControlsTutorial"));
  // A tutorial that stays hidden must not stop the clock either, since there would be no GOT IT
  // button to start it again.
  EXPECT_EQ(platform::Time::timeScale(), 1.0);
}

// The events are static and outlive a hidden node, so the HUD has to unsubscribe when hidden and
// subscribe again when shown. Raising the same event in both states shows that only the visible
// HUD starts the level.
TEST_F(HudTest, HudHandlersUnsubscribeWhileTheirNodeIsHidden) {
  openLevel(4);
  node("/Canvas")->setActive(false);
  GTObjectiveControl::OnOKClicked.raise();
  EXPECT_FALSE(activeAt(playScreen(4)));
  EXPECT_EQ(platform::Time::timeScale(), 0.0) << "hidden HUD must not start the level";
  node("/Canvas")->setActive(true);
  GTObjectiveControl::OnOKClicked.raise();
  EXPECT_TRUE(activeAt(playScreen(4)));
  EXPECT_EQ(platform::Time::timeScale(), 1.0);
}

// ---- GTLevelComplete, built in code ---------------------------------------------------------

class LevelCompleteScreenTest : public EngineTest {};

// The payment is made on every activation, while the text is filled in on the first and must stay
// unchanged afterwards. With a reward of 250 and 50 stored, three shows give 300, 550 and 800. A
// text without a placeholder is left as it is but still pays the default 100.
TEST_F(LevelCompleteScreenTest, FillsThePlaceholdersOnceAndPaysOnEveryShow) {
  struct Case {
    const char* description;
    int32_t reward;  // 0: the default
    const char* shown;
  } cases[] = {{"You earned {##} cash", 0, "You earned 100 cash"},
               {"{##} now, {##} again tomorrow", 250, "250 now, 250 again tomorrow"},
               {"Well driven!", 0, "Well driven!"}};
  for (const auto& c : cases) {
    startEngine();
    platform::PlayerPrefs::SetInt(GTConstants::kKEYTOTALCASH, 50);
    auto* screen = platform::Node::create("LevelCompleteScreen");
    // Inactive while it is being built, so the component is first enabled in the loop below, after
    // its text and reward have been set.
    screen->setActive(false);
    auto* text = platform::Node::create("Description", screen)->addComponent<platform::Text>();
    text->text = c.description;
    auto* complete = screen->addComponent<GTLevelComplete>();
    complete->descriptionText = text;
    if (c.reward) complete->rewardOnLevelComplete = c.reward;
    const int32_t reward = complete->rewardOnLevelComplete;
    for (int shown = 1; shown <= 3; ++shown) {
      screen->setActive(true);
      EXPECT_EQ(text->text, c.shown) << c.description;
      EXPECT_EQ(pref(GTConstants::kKEYTOTALCASH), 50 + reward * shown) << c.description;
      screen->setActive(false);
    }
  }
}

TEST_F(LevelCompleteScreenTest, DialogRelaysRaiseTheirEventsWithThePressedButton) {
  auto* n = platform::Node::create("Dialog");
  auto* pause = n->addComponent<GTPause>();
  auto* fail = n->addComponent<GTLevelFail>();
  auto* rate = n->addComponent<GTRateUS>();
  platform::Node* seen[3] = {};
  // Only the address matters: it identifies the subscriber, and the same pointer must be given to
  // remove.
  const int key = 0;
  GTPause::OnBtnClicked.add(&key, [&](platform::Node* b) { seen[0] = b; });
  GTLevelFail::OnBtnClicked.add(&key, [&](platform::Node* b) { seen[1] = b; });
  GTRateUS::OnBtnClicked.add(&key, [&](platform::Node* b) { seen[2] = b; });
  pause->ButtonClick(n);
  fail->ButtonClick(n);
  rate->ButtonClick(n);
  // The events are static but the handlers capture locals of this test, so a handler left behind
  // would write to a dead array on a later raise.
  GTPause::OnBtnClicked.remove(&key);
  GTLevelFail::OnBtnClicked.remove(&key);
  GTRateUS::OnBtnClicked.remove(&key);
  EXPECT_EQ(seen[0], n);
  EXPECT_EQ(seen[1], n);
  EXPECT_EQ(seen[2], n);
  GTLevelComplete::OnBtnClicked.raise(n);  // no subscribers: nothing happens
}

}  // namespace

namespace {

class PauseKeysTest : public gametest::GameplayTest {
 protected:
  // The key stays down until it is released, so the second step lets the engine see it up and
  // count the next call as a new press.
  void press(const char* key) {
    platform::Input::internal::setKey(key, true);
    engine->step();
    platform::Input::internal::setKey(key, false);
    engine->step();
  }
};

TEST_F(PauseKeysTest, EscapePausesDuringPlayAndResumesFromThePausePanel) {
  openLevel(4);
  startPlay();
  press("escape");
  EXPECT_TRUE(gametest::activeAt("/Canvas/Panel"));
  EXPECT_EQ(gametest::textAt("/Canvas/Panel/Title"), "PAUSED");
  EXPECT_EQ(platform::Time::timeScale(), 0.0);
  press("escape");
  EXPECT_FALSE(gametest::activeAt("/Canvas/Panel"));
  EXPECT_EQ(platform::Time::timeScale(), 1.0);
}

// Esc (and the gamepad's start, which arrives as Esc) presses the buttons, so a key can do
// nothing the buttons could not: with PAUSE or the panel's resume not interactable it does nothing.
TEST_F(PauseKeysTest, EscapeGoesThroughThePauseAndResumeButtons) {
  // 4 starts at the wheel (the driving UI's PAUSE shows), 13 on foot (the HUD's).
  for (int32_t level : {4, 13}) {
    SCOPED_TRACE("level index " + std::to_string(level));
    startEngine();
    openLevel(level);
    startPlay();
    auto* pause = gametest::node(playScreen(level) + "/PauseBtn")->getComponent<platform::Button>();
    ASSERT_NE(pause, nullptr);
    ASSERT_TRUE(pause->node()->activeInHierarchy());
    // The key is tried with the button blocked and then enabled. The second press shows that the
    // key works, so the first one failed because of the button alone.
    pause->interactable = false;
    press("escape");
    EXPECT_FALSE(gametest::activeAt("/Canvas/Panel")) << "Esc went around a PAUSE button that cannot be pressed";
    pause->interactable = true;
    press("escape");
    ASSERT_TRUE(gametest::activeAt("/Canvas/Panel"));
    auto* resume = gametest::node("/Canvas/Panel/CommonBtn")->getComponent<platform::Button>();
    resume->interactable = false;
    press("escape");
    EXPECT_TRUE(gametest::activeAt("/Canvas/Panel")) << "Esc went around the panel's resume button";
    EXPECT_EQ(platform::Time::timeScale(), 0.0);
  }
}

TEST_F(PauseKeysTest, AnEndedLevelCannotBePausedBackIntoPlay) {
  startEngine();
  openLevel(4);
  startPlay();
  engine->stepSeconds(301);
  ASSERT_EQ(gametest::textAt("/Canvas/Panel/Title"), "LEVEL FAILED");
  // Calls the handler directly, past the button, so the handler itself must refuse once the level
  // has ended. Esc is then tried as the second way in.
  hud->PauseBtnClicked();  // the HUD's PAUSE sits under the panel
  press("escape");
  EXPECT_EQ(gametest::textAt("/Canvas/Panel/Title"), "LEVEL FAILED");
  EXPECT_EQ(platform::Time::timeScale(), 0.0) << "a finished level must not resume with its countdown stopped";
}

// ---- the driving UI -------------------------------------------------------------------------

// At the wheel the driving UI shows the HUD's own countdown and cash (written by the HUD in the
// same step, never counted twice), and its camera button does what key C does.
using DrivingUiTest = gametest::GameplayTest;

// After 3.2 of the 300 seconds, 296.8 remain and both timers show 297. The camera check expects
// only that the index changes, which needs a vehicle with more than one camera.
TEST_F(DrivingUiTest, ShowsTheHudsCountdownAndCashAndItsCameraButtonActsLikeKeyC) {
  platform::PlayerPrefs::SetInt(GTConstants::kKEYTOTALCASH, 750);
  openLevel(4);
  startPlay();
  ASSERT_TRUE(gametest::activeAt("/Canvas/DrivingUI"));
  engine->stepSeconds(3.2);
  EXPECT_EQ(gametest::textAt("/Canvas/DrivingUI/Timer"), "297");
  EXPECT_EQ(gametest::textAt("/Canvas/DrivingUI/Timer"), gametest::textAt("/Canvas/HUD/Timer"));
  EXPECT_EQ(gametest::textAt("/Canvas/DrivingUI/Cash"), "750");
  EXPECT_EQ(gametest::textAt("/Canvas/HUD/Cash"), "750");

  platform::Node* bus = SwitchState::instance->activeVehicle();
  ASSERT_NE(bus, nullptr);
  auto* controller = bus->getComponent<platform::VehicleController>();
  ASSERT_NE(controller, nullptr);
  const int32_t before = controller->currentCameraIndex;
  click("CAMERA");
  EXPECT_NE(controller->currentCameraIndex, before) << "the camera button moves the driven vehicle's cameras on";

  // On foot the same call changes nothing: there is no driven vehicle.
  SwitchState::instance->disable(SwitchState::type::car);
  // Read again after leaving the car, so a change made by disable itself is not blamed on
  // ChangeCamera.
  const int32_t parked = controller->currentCameraIndex;
  SwitchState::instance->ChangeCamera();
  EXPECT_EQ(controller->currentCameraIndex, parked);
}

// The pedals under a held pointer drive the vehicle's axis; the car-controls tutorial hides the
// driving controls, and a pedal hidden while held lets go.
TEST_F(DrivingUiTest, APressedPedalDrivesUntilTheControlsTutorialHidesIt) {
  openLevel(4);
  startPlay();
  // The pedals show to a player who touched the screen (gt_touch_controls.h).
  engine->module<platform::InputModule>()->noteDevice(platform::InputModule::Device::Touch);
  engine->stepFrames(2);  // shown in one frame, laid out in the next
  auto& ui = *engine->module<platform::UiModule>();
  platform::Rect gas;
  // The pedal has a rectangle only once it has been laid out, hence the two frames above.
  ASSERT_TRUE(ui.rectOf(*gametest::node("/Canvas/DrivingUI/Controls/Accelerator"), gas));
  ui.pointerDown(gas.center());
  engine->step();
  EXPECT_EQ(platform::Input::getAxis("Vertical"), 1.0f);
  // A stored 1 would keep the tutorial from showing, and the controls would then never be hidden.
  platform::PlayerPrefs::SetInt(GTConstants::kKEYCARCONTROLSTUTORIAL, 0);
  hud->CarControlsTutorialEnable();
  EXPECT_FALSE(gametest::activeAt("/Canvas/DrivingUI/Controls"));
  // The pointer is still down in this step, so the axis can fall to 0 only because the pedal was
  // hidden.
  engine->step();
  EXPECT_EQ(platform::Input::getAxis("Vertical"), 0.0f) << "a hidden pedal lets go";
  ui.pointerUp(gas.center());
  hud->CarControlsTutorialDisable();
  EXPECT_TRUE(gametest::activeAt("/Canvas/DrivingUI/Controls"));
}

}  // namespace
