// The real "Menus" scene, stepped headless: the main menu's dispatch by tag, the cash count-up,
// level selection with its pending unlock, the vehicle carousel and its purchases, the wallet
// and the video offers, and the cross-promotion icon per screen. Rewarded videos are played by
// handing the completion callbacks the ad states the ads manager would send.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "game/menus/cash_bundles_manager.h"
#include "game/menus/cross_promo_icon_screen.h"
#include "game/menus/gt_level_selection.h"
#include "game/menus/gt_menus_manager.h"
#include "game/menus/menu_values.h"
#include "game/menus/rewards_by_videos.h"
#include "game/level/ve_car_trigger_handler.h"
#include "game/menus/vehical_selection_controller.h"
#include "game/state/cash.h"
#include "game/state/gt_constants.h"
#include "game_fixture.h"
#include "platform/core/application.h"
#include "sdk/ads/cross_promo_client_controller.h"

using namespace gametest;

namespace {

// The ad state that counts as a watched video. The tests hand the same callbacks
// "incentivized_result_skipped" or "incentivized_result_failed" as well, and those must leave the
// balances, the pending unlock and the offer counters as they were.
constexpr const char* kComplete = "incentivized_result_complete";
// The largest balance an int32_t can hold, used to show that adding to a full balance stops at the
// limit instead of wrapping to a negative number.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// A test starts on a freshly loaded menu scene that has been stepped once. One that calls
// startEngine() itself must call openMenus() again before it touches `menus` or a node, because
// the earlier pointers belong to the engine that was replaced.
class MenusTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    openMenus();
  }
  // The refresh delegate is static, and a test may have given it a lambda holding references to
  // its own locals, which are gone by now. It is cleared before the engine goes down so that
  // nothing during the shutdown can call it.
  void TearDown() override {
    cashBundlesManager::setRefreshDelegate({});
    EngineTest::TearDown();
  }
  // The step runs before live() is read, so the scene's components have had a frame to start.
  // Called from a test body, the ASSERT leaves this helper but not the test; called from SetUp, a
  // failure skips the test body.
  void openMenus() {
    loadScene("Menus");
    engine->step();
    menus = GTMenusManager::live();
    ASSERT_NE(menus, nullptr);
  }
  // Finds the button by the text it shows now, so a caller must use the label of the current
  // state: after one press "MUSIC: ON" has to be looked up as "MUSIC: OFF". A button on a hidden
  // screen is not found, which makes the lookup a check of the screen as well.
  void click(std::string_view label) {
    auto* b = findButton(label);
    ASSERT_NE(b, nullptr) << "no active button labelled " << label;
    EXPECT_TRUE(b->click());
  }
  platform::Node* pressAt(std::string_view path) {
    auto* n = node(path);
    EXPECT_NE(n, nullptr) << path;
    if (auto* b = n ? n->getComponent<platform::Button>() : nullptr) b->click();
    return n;
  }
  GTMenusManager* menus = nullptr;
};

// ---- main menu ------------------------------------------------------------------------------

TEST_F(MenusTest, MainMenuDispatchesByTheButtonsTag) {
  // The tag alone varies. A number without a panel of its own, such as 4 or 99, still hides the
  // main menu but opens none of the four panels and logs nothing; text that is not wholly a
  // number, such as "3x", leaves the main menu standing.
  struct Case {
    const char* tag;
    const char* panel;  // shown, or null
    // Read only when `logs` is true; the rows without an event leave it value-initialised.
    OrinAnalyticsEvent event;
    bool logs;
    bool hidesMainMenu;
  } cases[] = {
      {"1", "/Canvas/Settings", OrinAnalyticsEvent::SettingsBtn, true, true},
      {"2", "/Canvas/ExitDialog", OrinAnalyticsEvent::ExitBtn, true, true},
      {"3", "/Canvas/VehicleSelection", OrinAnalyticsEvent::PlayBtn, true, true},
      {"5", "/Canvas/MoreGames", OrinAnalyticsEvent::MoreGamesBtn, true, true},
      {"0", nullptr, {}, false, true},
      {"4", nullptr, {}, false, true},
      {"6", nullptr, {}, false, true},
      {"99", nullptr, {}, false, true},
      {"3x", nullptr, {}, false, false},  // not a number: nothing changes after the click sound
      {"", nullptr, {}, false, false},
  };
  const std::vector<const char*> panels = {"/Canvas/Settings", "/Canvas/ExitDialog", "/Canvas/VehicleSelection",
                                           "/Canvas/MoreGames"};
  for (const auto& c : cases) {
    startEngine();
    // Made anew for each case, after the engine and before the menus, so that the count further
    // down belongs to this case's single press.
    AnalyticsRecorder analytics;
    openMenus();
    auto* button = node("/Canvas/MainMenu/Play");
    // The same Play button is given each tag in turn, which shows that the handler reads the tag
    // at the moment of the press and does not go by the button's name or label.
    button->setTag(c.tag);
    button->getComponent<platform::Button>()->click();
    EXPECT_EQ(activeAt("/Canvas/MainMenu"), !c.hidesMainMenu) << "tag " << c.tag;
    // Each of the four panels is compared both ways: with tag "3" VehicleSelection must be active
    // and the other three inactive, and with a null `panel` all four must be inactive.
    for (const char* p : panels) EXPECT_EQ(activeAt(p), c.panel && std::string(c.panel) == p) << "tag " << c.tag << " " << p;
    const auto sent = analytics.sent("_");
    const std::string expected = c.logs ? OrinAnalyticsManager::getStringFromEventType(c.event, 0) : "";
    EXPECT_EQ(std::count(sent.begin(), sent.end(), expected), c.logs ? 1 : 0) << "tag " << c.tag;
  }
}

// NO is pressed before YES, so a quit requested by merely opening the dialog, or by declining it,
// would show up in the check between the two.
TEST_F(MenusTest, PanelsComeBackToTheMainMenuAndTheExitDialogQuitsOnlyOnYes) {
  click("SETTINGS");
  click("BACK");
  EXPECT_TRUE(activeAt("/Canvas/MainMenu"));
  EXPECT_FALSE(activeAt("/Canvas/Settings"));
  click("EXIT");
  click("NO");
  EXPECT_TRUE(activeAt("/Canvas/MainMenu"));
  EXPECT_FALSE(platform::Application::quitRequested());
  click("EXIT");
  click("YES");
  EXPECT_TRUE(platform::Application::quitRequested());
}

TEST_F(MenusTest, RateControlsAndSettingsButtons) {
  click("RATE US");
  EXPECT_EQ(platform::Application::openedURLs().back(), "market://details?id=" + platform::Application::identifier());
  click("CONTROLS");
  EXPECT_TRUE(activeAt("/Canvas/Controls"));
  click("CLOSE");
  EXPECT_FALSE(activeAt("/Canvas/Controls"));
  click("SETTINGS");
  // The label names the current state and not the action, so pressing "MUSIC: ON" switches the
  // music off and stores 1 under the mute key. The next press has to look for "MUSIC: OFF".
  click("MUSIC: ON");
  EXPECT_EQ(pref(GTConstants::kKEYISMUSICMUTE), 1);
  EXPECT_FALSE(GTSoundManager::instance_->_audioSource->isPlaying());
  click("MUSIC: OFF");
  EXPECT_TRUE(GTSoundManager::instance_->_audioSource->isPlaying());
  click("SOUND: ON");
  EXPECT_EQ(pref(GTConstants::kKEYISSOUNDMUTE), 1);
}

// SOUND and MUSIC show their state: the on and off pictures in their own colours (no tint
// over them) and the state in words, after every press.
TEST_F(MenusTest, TheSettingsSwitchesShowWhetherTheyAreOn) {
  click("SETTINGS");
  struct Look {
    const char* sprite;
    const char* label;
  };
  // Checks picture, tint and words together, because they could drift apart: a sprite that changes
  // correctly would still mislead if a colour other than white were multiplied over it.
  auto expectLook = [](const char* button, Look look, const char* when) {
    auto* image = node(std::string("/Canvas/Settings/") + button)->getComponent<platform::Image>();
    EXPECT_EQ(image->shownSprite()->name, look.sprite) << button << " " << when;
    EXPECT_EQ(image->color, (platform::Color{1, 1, 1, 1})) << button << " " << when << ": a tint hides the state";
    EXPECT_EQ(textAt(std::string("/Canvas/Settings/") + button + "/Label"), look.label) << button << " " << when;
  };
  expectLook("Sound", {"ui/sound_on", "SOUND: ON"}, "at first");
  expectLook("Music", {"ui/music_on", "MUSIC: ON"}, "at first");
  // Both switches go off before either is checked, and later only the music comes back on, so a
  // handler that changed its neighbour's picture would be noticed.
  click("SOUND: ON");
  click("MUSIC: ON");
  expectLook("Sound", {"ui/sound_off", "SOUND: OFF"}, "switched off");
  expectLook("Music", {"ui/music_off", "MUSIC: OFF"}, "switched off");
  click("MUSIC: OFF");
  expectLook("Music", {"ui/music_on", "MUSIC: ON"}, "switched on again");
}

TEST_F(MenusTest, CashCountUpWaitsThenClimbsOnePerFrame) {
  // `stored` already contains `added`, so the climb starts from stored - added and first writes
  // one more: 600 - 100 + 1 = 501, and for the limit kMax - 5 + 1 = kMax - 4. With nothing added,
  // or a negative amount, there is no climb and the text stays as it was.
  struct Case {
    int32_t stored, added;
    std::string shownAfterWait;  // the first value written after 2.7 s ("" = not rewritten)
    std::string shownAtEnd;
  } cases[] = {{600, 100, "501", "600"}, {0, 0, "", "0"}, {250, -40, "", "250"},
               {kMax, 5, std::to_string(kMax - 4), std::to_string(kMax)}};
  for (const auto& c : cases) {
    startEngine();
    platform::PlayerPrefs::SetInt(GTConstants::kKEYTOTALCASH, c.stored);
    openMenus();
    auto* display = menus->player_Cash.get();
    const std::string before = display->text;
    menus->Update_Player_Cash_Text(c.added);
    // Stops just short of the 2.7 s wait, when the old text must still be showing.
    engine->stepSeconds(2.6);
    EXPECT_EQ(display->text, before) << c.added;
    std::string first;
    // Steps one frame at a time to catch the very first value written, since a longer step would
    // already show a later one. Half a second without a change leaves `first` empty, which is what
    // the rows without a climb expect.
    for (int frame = 0; frame < 30 && first.empty(); ++frame) {
      engine->step();
      if (display->text != before) first = display->text;
    }
    EXPECT_EQ(first, c.shownAfterWait) << c.added;
    // At 60 frames per second 3 s are 180 frames, enough for the longest climb here, the 100
    // values from 501 to 600.
    engine->stepSeconds(3);
    EXPECT_EQ(display->text, c.shownAtEnd) << c.added;
    // The coin sound plays through and starts again, never restarted every frame of the climb.
    auto* coin = menus->coin_Adding_Sound.get();
    ASSERT_NE(coin, nullptr);
    // A climb of 100 frames lasts about 1.7 s. A sound restarted every frame would count near 100
    // plays, and one that was not repeated would count 1, so both fall outside 3 to 20.
    if (c.added == 100) {
      EXPECT_TRUE(coin->playCount() >= 3 && coin->playCount() <= 20) << coin->playCount();
    }
    EXPECT_FALSE(coin->isPlaying()) << c.added;
  }
}

TEST_F(MenusTest, ALevelButtonStartsGameplayBehindTheLoadingScreen) {
  AnalyticsRecorder analytics;
  // Stored before the panel is activated, because the panel takes the unlocked levels from the
  // store when it shows.
  platform::PlayerPrefs::SetInt(GTConstants::kKEYMaxUnlockedLvl, 3);
  node("/Canvas/LevelSelection")->setActive(true);
  click("3");
  // The label counts from 1 and the session's index from 0, so button "3" selects 2.
  EXPECT_EQ(GTSessionManager::_selectedLvl(), 2);
  EXPECT_TRUE(activeAt("/Canvas/Loading"));
  EXPECT_FALSE(GTSoundManager::instance_->_audioSource->isPlaying()) << "the menu music stops";
  EXPECT_NE(textAt("/Canvas/Loading/Tip"), "") << "a hint shows while loading";
  // Bounded at 120 frames, 2 s of game time, so that a load which does not finish fails the next
  // check instead of hanging the test.
  for (int frame = 0; frame < 120 && activeSceneName() != "Gameplay"; ++frame) engine->step();
  EXPECT_EQ(activeSceneName(), "Gameplay");
  // The two counts together show that exactly one play event was sent and that it carries the
  // label's number, 3, and not the index 2.
  EXPECT_EQ(analytics.sent("_play").size(), 1u);
  EXPECT_EQ(analytics.sent("level_3_play").size(), 1u);
}

TEST_F(MenusTest, NewGameIconsRotateAndOpenTheChosenGamesPage) {
  // Joins the names of the icons on show, so both at once give "taxitruck" and none gives an empty
  // string; neither matches a single expected name.
  auto shown = [] {
    return std::string(activeAt("/Canvas/MainMenu/NewGames/CityTaxi") ? "taxi" : "") +
           (activeAt("/Canvas/MainMenu/NewGames/TruckDuty") ? "truck" : "");
  };
  // The first switch after 9 s, the second icon for 9 s, the first again for 15 s.
  struct Step {
    double seconds;
    const char* expected;
  } steps[] = {{8.9, "taxi"}, {0.2, "truck"}, {8.8, "truck"}, {0.2, "taxi"}, {14.8, "taxi"}, {0.2, "truck"}};
  // The durations add up to 8.9, 9.1, 17.9, 18.1, 32.9 and 33.1 s, a tenth of a second on either
  // side of the switches at 9, 18 and 33 s. That margin also takes up the frame already stepped in
  // openMenus().
  for (const auto& s : steps) {
    engine->stepSeconds(s.seconds);
    EXPECT_EQ(shown(), s.expected) << "after " << platform::Time::time() << " s";
  }
  // Hidden with the main menu, the rotation waits; shown again, it goes on 9 s later.
  node("/Canvas/MainMenu")->setActive(false);
  // Long enough for several switches if the rotation ran on while hidden. The truck was showing
  // when the menu went away, so the taxi at 9.1 s after the return and the truck 15.1 s later show
  // that the cycle picks up at the truck's turn.
  engine->stepSeconds(30);
  node("/Canvas/MainMenu")->setActive(true);
  engine->stepSeconds(9.1);
  EXPECT_EQ(shown(), "taxi");
  engine->stepSeconds(15.1);
  EXPECT_EQ(shown(), "truck");
  click("NEW: TRUCK DUTY");
  EXPECT_TRUE(activeAt("/Canvas/MainMenu/NewGames/Popup"));
  click("LATER");
  EXPECT_FALSE(activeAt("/Canvas/MainMenu/NewGames/Popup"));
  click("NEW: TRUCK DUTY");
  click("DOWNLOAD NOW");
  EXPECT_EQ(platform::Application::openedURLs().back(), "market://details?id=com.orin.truckduty");
  auto* icons = platform::SceneManager::findObjectOfType<NewGamesIconScript>();
  // The list of opened addresses only grows during a test, so its length is kept here and compared
  // after the two calls below.
  const size_t opened = platform::Application::openedURLs().size();
  // A name with characters no package identifier has must open nothing, and the download after it
  // must not fall back to the truck game chosen earlier: either would make the list longer.
  icons->OpenNewGameMarket("com.x&rm -rf");
  icons->downloadNow();
  EXPECT_EQ(platform::Application::openedURLs().size(), opened) << "not a plain package identifier";
}

// ---- level selection ------------------------------------------------------------------------

TEST_F(MenusTest, LevelSelectionUnlocksFromTheStoreAndAppliesOnePendingUnlock) {
  struct Case {
    // Empty means the key is not written, as on a first start, which is a different state from a
    // stored 0.
    std::optional<int32_t> unlocked;
    int32_t pending;
    int32_t videos;  // completed unlock videos before the panel shows
    int32_t playable;
    // Both are read after the panel has shown. In the row {5, 1, ...} the flag raises 5 to 6 and
    // is reset to 0; in {14, 1, ...} the count stays at 14 and the flag stays at 1.
    int32_t storedAfter, pendingAfter;
  } cases[] = {
      {std::nullopt, 0, 0, 1, 1, 0},  // fresh install
      {5, 1, 0, 6, 6, 0},
      {14, 1, 0, 14, 14, 1},          // above 13 the flag waits
      {3, 0, 2, 4, 4, 0},             // two videos, one level
      {99, 0, 0, 15, 99, 0},          // too many: every button, the store untouched
      {-3, 0, 0, 1, -3, 0},
  };
  for (const auto& c : cases) {
    startEngine();
    // Written after startEngine(), which begins with a fresh store, and before the panel shows,
    // which is when the values are applied.
    if (c.unlocked) platform::PlayerPrefs::SetInt(GTConstants::kKEYMaxUnlockedLvl, *c.unlocked);
    if (c.pending) platform::PlayerPrefs::SetInt(GTConstants::kKEYUNLOCKONELEVEL, c.pending);
    // These run before the menu scene is opened, so there is no panel to unlock on and a
    // completion can only leave the flag for later. The flag is not a counter: two videos take 3
    // to 4, not to 5.
    for (int v = 0; v < c.videos; ++v) GTLevelSelection::unlockCallback()(kComplete, "MainMenuRewarded");
    // Called in every case, so if a skipped video paid, the fresh install would end with two
    // playable levels instead of one.
    GTLevelSelection::unlockCallback()("incentivized_result_skipped", "MainMenuRewarded");  // pays nothing
    openMenus();
    node("/Canvas/LevelSelection")->setActive(true);
    const std::string label = "case unlocked " + std::to_string(c.unlocked.value_or(0));
    for (int i = 0; i < 15; ++i) {
      auto* button = node("/Canvas/LevelSelection/Levels/Level" + std::to_string(i + 1));
      EXPECT_EQ(button->getComponent<platform::Button>()->interactable, i < c.playable) << label << " level " << i + 1;
    }
    EXPECT_EQ(textAt("/Canvas/LevelSelection/Levels/Level1/Text"), "1");
    // The fallback of 1 lets the fresh install pass whether the panel stored the first level or
    // left the key unset.
    EXPECT_EQ(pref(GTConstants::kKEYMaxUnlockedLvl, 1), c.storedAfter) << label;
    EXPECT_EQ(pref(GTConstants::kKEYUNLOCKONELEVEL), c.pendingAfter) << label;
  }
}

// What each level button shows, from the store: the number and no padlock once playable, the
// padlock while locked, and the first k of its stars for a stored "<i>_Star_" of k.
TEST_F(MenusTest, LevelButtonsShowTheirPadlockAndStoredStars) {
  platform::PlayerPrefs::SetInt(GTConstants::kKEYMaxUnlockedLvl, 3);
  // The star keys count levels from 0 while the buttons count from 1, so "0_Star_" belongs to
  // Level1 and "5_Star_" to Level6. Level3 is playable with no key of its own and must show no
  // stars.
  platform::PlayerPrefs::SetInt("0_Star_", 3);
  platform::PlayerPrefs::SetInt("1_Star_", 1);
  platform::PlayerPrefs::SetInt("5_Star_", 2);  // a locked level shows none
  node("/Canvas/LevelSelection")->setActive(true);
  struct Case {
    int level;
    bool lock;
    int stars;
  } cases[] = {{1, false, 3}, {2, false, 1}, {3, false, 0}, {4, true, 0}, {6, true, 0}, {15, true, 0}};
  for (const auto& c : cases) {
    const std::string button = "/Canvas/LevelSelection/Levels/Level" + std::to_string(c.level);
    EXPECT_EQ(activeAt(button + "/Lock"), c.lock) << "level " << c.level;
    for (int k = 1; k <= 3; ++k) {
      // The star must exist before its state is compared, so that a wrong path is reported as such
      // and not taken for a star that is off.
      ASSERT_NE(node(button + "/Star" + std::to_string(k)), nullptr) << button;
      EXPECT_EQ(activeAt(button + "/Star" + std::to_string(k)), k <= c.stars) << "level " << c.level << " star " << k;
    }
  }
}

// UNLOCK A LEVEL pays on the screen it was pressed on: the level opens at once, and a second
// video in the same visit opens the next one.
TEST_F(MenusTest, AnUnlockVideoOpensTheLevelOnTheShowingPanelAtOnce) {
  node("/Canvas/LevelSelection")->setActive(true);
  auto level = [](int n) {
    return node("/Canvas/LevelSelection/Levels/Level" + std::to_string(n))->getComponent<platform::Button>();
  };
  ASSERT_FALSE(level(2)->interactable);
  // Starting with one level open, video 1 opens level 2 and leaves 3 locked, and video 2 opens 3
  // and leaves 4 locked. Checking the level after the new one shows that a video opens one level
  // and no more.
  for (int video = 1; video <= 2; ++video) {
    GTLevelSelection::unlockCallback()(kComplete, "MainMenuRewarded");
    EXPECT_TRUE(level(1 + video)->interactable) << "video " << video;
    EXPECT_FALSE(activeAt("/Canvas/LevelSelection/Levels/Level" + std::to_string(1 + video) + "/Lock"));
    EXPECT_FALSE(level(2 + video)->interactable) << "video " << video;
    EXPECT_EQ(pref(GTConstants::kKEYMaxUnlockedLvl), 1 + video);
    EXPECT_EQ(pref(GTConstants::kKEYUNLOCKONELEVEL), 0) << "taken, not left pending";
  }
  // With the panel hidden the unlock waits for its next showing, as before.
  node("/Canvas/LevelSelection")->setActive(false);
  // With no showing panel the completion sets the flag and leaves the count at 3, where the two
  // videos above had brought it.
  GTLevelSelection::unlockCallback()(kComplete, "MainMenuRewarded");
  EXPECT_EQ(pref(GTConstants::kKEYUNLOCKONELEVEL), 1);
  EXPECT_EQ(pref(GTConstants::kKEYMaxUnlockedLvl), 3);
}

TEST_F(MenusTest, ALockedOrMislabelledLevelButtonStartsNothing) {
  // A marker that none of the presses below would select, so finding 7 again at the end means that
  // no press reached the session.
  GTSessionManager::_selectedLvl() = 7;
  node("/Canvas/LevelSelection")->setActive(true);
  auto* level2 = node("/Canvas/LevelSelection/Levels/Level2");
  // The handler is called directly because the locked button is not interactable; this way the
  // handler's own check has to refuse the level.
  GTLevelSelection::instance->LvlButtonClick(level2);  // locked on a fresh install
  auto* level1 = node("/Canvas/LevelSelection/Levels/Level1");
  // Level1 is playable on a fresh install, so here and with "one" below it is the tag, and not a
  // lock, that makes the handler refuse.
  level1->setTag("15");
  GTLevelSelection::instance->LvlButtonClick(level1);
  level1->setTag("one");
  GTLevelSelection::instance->LvlButtonClick(level1);
  EXPECT_EQ(GTSessionManager::_selectedLvl(), 7);
  EXPECT_FALSE(activeAt("/Canvas/Loading"));
}

// ---- vehicle selection ----------------------------------------------------------------------

class GarageTest : public MenusTest {
 protected:
  // The balance is stored before PLAY so that the garage finds it when it opens. The main menu
  // must be showing, since the click goes through its button.
  void openGarage(int32_t cash) {
    platform::PlayerPrefs::SetInt(GTConstants::kKEYTOTALCASH, cash);
    click("PLAY");
    garage = platform::SceneManager::findObjectOfType<VehicalSelectionController>();
    ASSERT_NE(garage, nullptr);
  }
  // The position inside the carousel row: x = 0 is the centre, and neighbouring buses stand 1400
  // to either side.
  glm::vec3 at(const char* vehicle) {
    return node(std::string("/Canvas/VehicleSelection/Vehicles/") + vehicle)->localPosition();
  }
  VehicalSelectionController* garage = nullptr;
};

TEST_F(GarageTest, AFreshInstallCentresTheOwnedFirstBus) {
  openGarage(0);
  // A fresh store owns nothing, so this 1 was written by opening the garage: the first bus comes
  // free, which is why no BUY button or padlock is expected for it below.
  EXPECT_EQ(pref("kKEYUNLOCKEDVEHICAL0"), 1);
  EXPECT_EQ(at("CityBusBlue"), glm::vec3(0, 0, 0));
  EXPECT_EQ(at("CityBusRed"), glm::vec3(1400, 0, 0));
  EXPECT_FALSE(activeAt("/Canvas/VehicleSelection/Back"));
  EXPECT_TRUE(activeAt("/Canvas/VehicleSelection/Next"));
  EXPECT_FALSE(activeAt("/Canvas/VehicleSelection/Buy"));
  EXPECT_FALSE(activeAt("/Canvas/VehicleSelection/Vehicles/CityBusBlue/Locked"));
  EXPECT_TRUE(activeAt("/Canvas/VehicleSelection/Vehicles/CityBusRed/Locked"));
  EXPECT_EQ(textAt("/Canvas/VehicleSelection/VehicleName"), "CITY BUS - BLUE");
}

// The bus in focus shows its price while it is locked, before any BUY, and not once owned.
TEST_F(GarageTest, ALockedBusShowsItsPriceUntilItIsBought) {
  openGarage(600);
  const char* price = "/Canvas/VehicleSelection/Price";
  EXPECT_EQ(textAt(price), "") << "the blue bus is owned";
  click(">");
  EXPECT_EQ(textAt(price), "500 $");
  click(">");
  EXPECT_EQ(textAt(price), "750 $");
  click("<");
  EXPECT_EQ(textAt(price), "500 $");
  // 600 covers the red bus's 500, so the price goes away because of a completed purchase. The
  // ASSERT after YES makes sure of that before the empty text is checked.
  click("BUY");
  click("YES");
  ASSERT_EQ(pref("kKEYUNLOCKEDVEHICAL1"), 1);
  EXPECT_EQ(textAt(price), "");
}

TEST_F(GarageTest, BrowsingSlidesInRealTimeAndStopsAtBothEnds) {
  openGarage(0);
  garage->backBtnClick();  // its button is hidden; the handler refuses too
  EXPECT_EQ(garage->vehicalIndex, 0);
  click(">");
  EXPECT_EQ(garage->vehicalIndex, 1);
  EXPECT_TRUE(activeAt("/Canvas/VehicleSelection/Buy")) << "the red bus is locked";
  EXPECT_EQ(pref(GTConstants::kKEYSELECTEDVEHICAL, -1), -1) << "a locked bus is not selected";
  // The slide takes half a second, so after 15 of its 30 frames the bus is near 700. One frame
  // moves it 1400 / 30, about 47, and the tolerance of 60 allows for being one frame off.
  engine->stepFrames(15);  // a quarter second: half-way
  EXPECT_NEAR(at("CityBusRed").x, 700, 60);
  // A total of 0.65 s is past the end of the slide. The positions are compared exactly, so the
  // slide must finish on the slots themselves and not merely close to them.
  engine->stepSeconds(0.4);
  EXPECT_EQ(at("CityBusRed"), glm::vec3(0, 0, 0));
  EXPECT_EQ(at("CityBusBlue"), glm::vec3(-1400, 0, 0));
  click(">");
  click(">");  // a click during the slide: the earlier slide ends at its slots first
  // No frame has been stepped since the clicks, yet the red bus already stands where it belongs
  // with bus 2 in the centre. Without finishing the first slide, the second would start from
  // positions between slots.
  EXPECT_EQ(at("CityBusRed"), glm::vec3(-1400, 0, 0));
  EXPECT_EQ(garage->vehicalIndex, 3);
  EXPECT_FALSE(activeAt("/Canvas/VehicleSelection/Next"));
  garage->nextBtnClick();
  EXPECT_EQ(garage->vehicalIndex, 3);
  engine->stepSeconds(0.6);
  EXPECT_EQ(at("CoachBus"), glm::vec3(0, 0, 0));
}

TEST_F(GarageTest, BuyingTakesThePriceAndNeverGoesOnCredit) {
  struct Case {
    int32_t cash;
    int nexts;  // 1: red 500, 2: green 750, 3: coach 1500
    // Used for the purchases that go through. The row with kMax goes through float: kMax becomes
    // 2147483648, less 1500 is 2147482148, and with float steps of 128 there the nearest value is
    // 2147482112.
    int32_t cashAfter;
    bool bought;
  } cases[] = {{500, 1, 0, true}, {499, 1, 499, false}, {1000, 2, 250, true}, {kMax, 3, 2147482112, true},
               {-200, 1, 0, false}};
  for (const auto& c : cases) {
    startEngine();
    openMenus();
    openGarage(c.cash);
    // The garage opens on bus 0 in a fresh store, so the number of presses is also the index of
    // the bus in focus.
    for (int i = 0; i < c.nexts; ++i) click(">");
    click("BUY");
    EXPECT_EQ(textAt("/Canvas/VehicleSelection/UnlockPanel/Price"),
              menu_values::priceText(garage->vehicals[c.nexts].unlockCash) + "  $");
    click("YES");
    const std::string label = "cash " + std::to_string(c.cash) + " vehicle " + std::to_string(c.nexts);
    // A refused purchase must leave the stored number exactly as it was, even -200. The garage
    // still treats that as no cash, as the check of cash::balance() below requires.
    EXPECT_EQ(pref(GTConstants::kKEYTOTALCASH), c.bought ? c.cashAfter : c.cash) << label;
    EXPECT_EQ(pref(VehicalSelectionController::ownedKey(c.nexts)), c.bought ? 1 : 0) << label;
    EXPECT_EQ(pref(GTConstants::kKEYSELECTEDVEHICAL), c.bought ? c.nexts : 0) << label;
    EXPECT_EQ(activeAt("/Canvas/VehicleSelection/WatchVideoPanel"), !c.bought) << label;
    if (!c.bought) {
      EXPECT_EQ(textAt("/Canvas/VehicleSelection/WatchVideoPanel/Price"),
                menu_values::priceText(garage->vehicals[c.nexts].unlockCash));
      EXPECT_GE(cash::balance(), 0);
    } else {
      EXPECT_EQ(textAt("/Canvas/VehicleSelection/Cash"), std::to_string(c.cashAfter));
      EXPECT_FALSE(activeAt("/Canvas/VehicleSelection/Buy"));
    }
  }
}

// The balance rules on their own: float arithmetic truncated toward zero, clamped to 0..limit.
TEST(WalletArithmetic, BalancesStayBetweenZeroAndTheLimit) {
  // The same amount is tried as a price and as a reward, so one row covers three functions. For
  // 1000 and 99.5 the results 900.5 and 1099.5 are cut to 900 and 1099. For 16777217 the float is
  // 16777216, so taking 1 gives 16777215, while adding 1 rounds back to 16777216.
  struct Case {
    int32_t balance;
    float price;
    int32_t afterPrice;
    // True means the purchase is refused. That includes negative, infinite and NaN prices, which
    // leave the balance unchanged; NaN needs care because an ordinary comparison with it is false
    // and would let it through.
    bool above;
    int32_t afterReward;  // balance + price as a reward
  } cases[] = {
      {500, 500.0f, 0, false, 1000},
      {499, 500.0f, 0, true, 999},                  // refused by the check; the arithmetic alone stops at 0
      {1000, 750.0f, 250, false, 1750},
      {1000, 99.5f, 900, false, 1099},
      {16777217, 1.0f, 16777215, false, 16777216},  // the float conversion loses the last unit
      {kMax, 1000.0f, 2147482624, false, kMax},     // float steps of 128 up there; never past the limit
      {100, -5.0f, 100, true, 100},                // a negative price is refused
      {100, std::numeric_limits<float>::quiet_NaN(), 100, true, 100},
      {100, std::numeric_limits<float>::infinity(), 100, true, 100},
      {0, 3.0e9f, 0, true, kMax},
  };
  for (const auto& c : cases) {
    const std::string label = std::to_string(c.balance) + " / " + menu_values::priceText(c.price);
    EXPECT_EQ(cash::balanceAfterPrice(c.balance, c.price), c.afterPrice) << label;
    EXPECT_EQ(cash::priceAboveBalance(c.price, c.balance), c.above) << label;
    EXPECT_EQ(cash::balanceAfterReward(c.balance, c.price), c.afterReward) << label;
  }
  // The sum must not overflow on its way to the clamp: kMax + 100 does not fit in an int32_t. At
  // the other end 50 - 100 stops at 0.
  EXPECT_EQ(cash::addClamped(kMax, 100), kMax);
  EXPECT_EQ(cash::addClamped(50, -100), 0);
  EXPECT_EQ(menu_values::priceText(500.0f), "500");
  EXPECT_EQ(menu_values::priceText(99.5f), "99.5");
}

TEST_F(GarageTest, AStoredSelectionOutsideTheListOrNotOwnedFallsBackToTheFirstBus) {
  // Three ways to be unusable: past the end of the list, below its start, and inside the list but
  // not owned. The fallback is also written back, so the store names the first bus afterwards.
  for (int32_t stored : {9, -1, 2}) {
    startEngine();
    platform::PlayerPrefs::SetInt(GTConstants::kKEYSELECTEDVEHICAL, stored);
    openMenus();
    openGarage(0);
    EXPECT_EQ(garage->vehicalIndex, 0) << stored;
    EXPECT_EQ(pref(GTConstants::kKEYSELECTEDVEHICAL), 0) << stored;
    EXPECT_EQ(at("CityBusBlue"), glm::vec3(0, 0, 0)) << stored;
  }
  platform::PlayerPrefs::SetInt(VehicalSelectionController::ownedKey(2), 1);
  platform::PlayerPrefs::SetInt(GTConstants::kKEYSELECTEDVEHICAL, 2);
  // Leaving and opening the garage again makes it read the selection anew; the two values above
  // were written straight to the store while it was open.
  click("MENU");
  click("PLAY");
  EXPECT_EQ(garage->vehicalIndex, 2) << "an owned bus stays selected";
  EXPECT_TRUE(activeAt("/Canvas/VehicleSelection/Back"));
  // The menu's display follows the stored balance every half second, after every showing.
  platform::PlayerPrefs::SetInt(GTConstants::kKEYTOTALCASH, 321);
  engine->stepSeconds(2.6);
  EXPECT_EQ(textAt("/Canvas/MainMenu/Cash"), "321");
}

TEST_F(GarageTest, PlayOnALockedBusAsksToBuyAndTheVideoOfferPaysOnlyWhenWatched) {
  openGarage(0);
  click(">");
  // The red bus in focus is not owned, so instead of going on to the levels this opens the
  // purchase question. YES then fails with a balance of 0 and leads to the video offer.
  garage->openTrackSelection();
  EXPECT_TRUE(activeAt("/Canvas/VehicleSelection/UnlockPanel"));
  EXPECT_FALSE(activeAt("/Canvas/LevelSelection"));
  click("YES");
  ASSERT_TRUE(activeAt("/Canvas/VehicleSelection/WatchVideoPanel"));
  auto callback = VehicalSelectionController::videoCallback(garage, garage->watchVideoReward);
  // The skipped video comes first, on the same callback: it must pay nothing and leave the offer
  // open, so that the player can still watch a video to the end. The completion then pays 50 and
  // closes the offer.
  callback("incentivized_result_skipped", "ItemSelectionRewarded");
  EXPECT_EQ(pref(GTConstants::kKEYTOTALCASH), 0);
  EXPECT_TRUE(activeAt("/Canvas/VehicleSelection/WatchVideoPanel"));
  callback(kComplete, "ItemSelectionRewarded");
  EXPECT_EQ(pref(GTConstants::kKEYTOTALCASH), 50);
  EXPECT_FALSE(activeAt("/Canvas/VehicleSelection/WatchVideoPanel"));
}

// ---- wallet and video offers ----------------------------------------------------------------

TEST_F(MenusTest, WalletChangesStoreFirstThenRefreshDisplaysAndTheOneCallback) {
  auto* wallet = cashBundlesManager::instance.get();
  ASSERT_NE(wallet, nullptr);
  click("MORE CASH");  // the panel's display registers when it is first shown
  // Two counters show that there is one delegate and not a list: setting the second replaces the
  // first, whose count stays at 0.
  int first = 0, second = 0;
  cashBundlesManager::setRefreshDelegate([&] { ++first; });
  cashBundlesManager::setRefreshDelegate([&] { ++second; });
  cashBundlesManager::addCash(100);
  EXPECT_EQ(pref("PlayerCash"), 100);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_TRUE(wallet->coinRefreshSound->isPlaying());
  EXPECT_EQ(textAt("/Wallet/Canvas/MoreCash/WalletAmount"), "100$");

  auto* hidden = platform::Node::create("HiddenDisplay");
  // Hidden before the component is added, so that its fields are filled in before the display
  // first wakes. Set after waking, dontAddInRefreshList would come too late to keep it out of the
  // list.
  hidden->setActive(false);
  auto* display = hidden->addComponent<cashPlusButton>();
  display->dontAddInRefreshList = true;
  display->cashText = platform::Node::create("Text", hidden)->addComponent<platform::Text>();
  hidden->setActive(true);
  // Written after the display is shown, in case showing it fills in the balance; from here on a
  // refresh that reached this display would overwrite the marker.
  display->cashText->text = "untouched";
  // An exception that escaped from addCash() would fail the test, so the wallet has to contain it,
  // and the amount must be stored whatever the callback does.
  cashBundlesManager::setRefreshDelegate([] { throw std::runtime_error("a broken display"); });
  cashBundlesManager::setCash(kMax);
  cashBundlesManager::addCash(1000);
  EXPECT_EQ(pref("PlayerCash"), kMax) << "stored, clamped, and the failing callback did not stop it";
  EXPECT_EQ(display->cashText->text, "untouched");
  // Put into the store behind the wallet's back: reading must still give 0 for a negative amount.
  platform::PlayerPrefs::SetInt("PlayerCash", -70);
  EXPECT_EQ(cashBundlesManager::getCash(), 0);
}

TEST_F(MenusTest, TheMenusSingleVideoPaysTheGameBalanceAndShowsTheDialogForTwoAndAHalfSeconds) {
  auto callback = cashBundlesManager::oneVideoCallback();
  callback("incentivized_result_skipped", "MainMenuRewarded");
  EXPECT_EQ(pref(GTConstants::kKEYTOTALCASH), 0);
  EXPECT_FALSE(activeAt("/Wallet/Canvas/RewardDialog"));
  callback(kComplete, "MainMenuRewarded");
  EXPECT_EQ(pref(GTConstants::kKEYTOTALCASH), 100);
  EXPECT_EQ(pref("PlayerCash"), 0) << "the wallet is another balance";
  EXPECT_TRUE(activeAt("/Wallet/Canvas/RewardDialog"));
  EXPECT_EQ(textAt("/Wallet/Canvas/RewardDialog/Text"), "100 Cash");
  engine->stepSeconds(2.4);
  EXPECT_TRUE(activeAt("/Wallet/Canvas/RewardDialog"));
  engine->stepSeconds(0.2);
  EXPECT_FALSE(activeAt("/Wallet/Canvas/RewardDialog"));
  // The count-up waits 2.7 s and then needs 100 frames, about 1.7 s, so it ends some 4.4 s after
  // the reward. The three steps here add up to 4.6 s.
  engine->stepSeconds(2.0);
  EXPECT_EQ(textAt("/Canvas/MainMenu/Cash"), "100") << "the menu display counted up";
}

// The wallet's canvas outlives the menus; its dialogs don't. A reward just announced, or the
// more-cash panel left open, goes with the menu scene, and a reward paid in Gameplay (a late
// video callback) is stored without putting the dialog over the level.
TEST_F(MenusTest, TheWalletsDialogsStayInTheMenus) {
  click("MORE CASH");
  cashBundlesManager::oneVideoCallback()(kComplete, "MainMenuRewarded");
  ASSERT_TRUE(activeAt("/Wallet/Canvas/RewardDialog"));
  click("MORE CASH");
  // Both the dialog and the panel must be seen showing before the scene changes; otherwise finding
  // them hidden in Gameplay would prove nothing.
  ASSERT_TRUE(activeAt("/Wallet/Canvas/MoreCash"));
  loadScene("Gameplay");
  engine->step();
  EXPECT_FALSE(activeAt("/Wallet/Canvas/RewardDialog")) << "over the objective screen";
  EXPECT_FALSE(activeAt("/Wallet/Canvas/MoreCash"));
  cashBundlesManager::oneVideoCallback()(kComplete, "MainMenuRewarded");
  EXPECT_EQ(pref(GTConstants::kKEYTOTALCASH), 200);
  EXPECT_FALSE(activeAt("/Wallet/Canvas/RewardDialog"));
}

TEST_F(MenusTest, MoreCashOffersCountTheirVideos) {
  click("MORE CASH");
  engine->step();  // the offers start with the panel's first showing
  ASSERT_TRUE(activeAt("/Wallet/Canvas/MoreCash"));
  auto* offers = platform::SceneManager::findObjectOfType<rewardsByVideos>();
  EXPECT_EQ(textAt("/Wallet/Canvas/MoreCash/Claim/Label"), "CLAIM");
  EXPECT_EQ(textAt("/Wallet/Canvas/MoreCash/Offer1/Label"), "WATCH 3 VIDEOS");
  EXPECT_EQ(pref("ppVids1"), 3);

  click("CLAIM");
  EXPECT_EQ(pref(GTConstants::kKEYTOTALCASH), 100);
  EXPECT_EQ(pref("PlayerCash"), 100);
  EXPECT_EQ(textAt("/Wallet/Canvas/RewardDialog/Text"), "100 Cash");
  EXPECT_EQ(textAt("/Wallet/Canvas/MoreCash/Claim/Label"), "CLAIMED");
  EXPECT_FALSE(node("/Wallet/Canvas/MoreCash/Claim")->getComponent<platform::Button>()->interactable);
  // The claim's button is no longer interactable, so its handler is called directly to show that
  // the claim itself remembers having been paid.
  offers->functionVideo(0);
  EXPECT_EQ(pref(GTConstants::kKEYTOTALCASH), 100) << "a second claim does nothing";

  // A completed video lowers the count by one and a skipped one leaves it. Nothing is paid on the
  // way down; the third completion pays 1000 on top of the 100 claimed, giving 1100, and the label
  // starts again at 3.
  struct Step {
    const char* state;
    const char* label;
    int32_t cash;
  } steps[] = {{kComplete, "WATCH 2 VIDEOS", 100}, {"incentivized_result_skipped", "WATCH 2 VIDEOS", 100},
               {kComplete, "WATCH 1 VIDEOS", 100}, {kComplete, "WATCH 3 VIDEOS", 1100}};
  auto offer1 = rewardsByVideos::videoCallback(offers, 1);
  for (const auto& s : steps) {
    offer1(s.state, "MainMenuRewarded");
    EXPECT_EQ(textAt("/Wallet/Canvas/MoreCash/Offer1/Label"), s.label);
    EXPECT_EQ(pref(GTConstants::kKEYTOTALCASH), s.cash) << s.label;
  }
  EXPECT_EQ(textAt("/Wallet/Canvas/RewardDialog/Text"), "1000 Cash");
  EXPECT_EQ(pref("PlayerCash"), 1100);

  // Offer 2 pays only with a third amount in the table, at once and then every sixth video.
  auto offer2 = rewardsByVideos::videoCallback(offers, 2);
  offer2(kComplete, "MainMenuRewarded");
  EXPECT_EQ(pref("PlayerCash"), 1100);
  EXPECT_EQ(pref("ppVids2"), 0) << "beyond the table nothing changes";
  // Offer 2 takes the amount at index 2 of the table, which this adds. With 7, a payment is easy
  // to tell from the 100 and 1000 of the other entries.
  cashBundlesManager::instance->cashRewards_Videos.push_back(7);
  std::vector<int32_t> paid;
  for (int v = 0; v < 7; ++v) {
    offer2(kComplete, "MainMenuRewarded");
    paid.push_back(pref("PlayerCash") - 1100);
  }
  // The totals after each video, less the 1100 from before: the first pays 7, the next five pay
  // nothing and the seventh pays again, which makes 14.
  EXPECT_EQ(paid, (std::vector<int32_t>{7, 7, 7, 7, 7, 7, 14}));
}

TEST_F(MenusTest, TheWalletVideoButtonsPayOnlyAWatchedVideo) {
  auto callback = IN_APP_GameCont::videoCallback();
  // Of the four videos two are watched to the end, so the wallet gets 2 x 100. The game's own
  // balance is a separate one and stays at 0.
  for (const char* state : {"incentivized_result_skipped", "incentivized_result_failed", kComplete, kComplete})
    callback(state, "MainMenuRewarded");
  EXPECT_EQ(pref("PlayerCash"), 200);
  EXPECT_EQ(pref(GTConstants::kKEYTOTALCASH), 0);
}

// ---- cross-promotion icon -------------------------------------------------------------------

TEST_F(MenusTest, TheIconFollowsTheScreenItIsOn) {
  auto* icon = CrossPromoClientController::Instance();
  ASSERT_NE(icon, nullptr);
  auto* panel = icon->_CrossPromoPannel.get();
  auto* rect = panel->getComponent<platform::RectTransform>();
  // Compares the icon with the entry of _crossPromoModel for the given screen: place, size and
  // hide button. The scale must be 1 because leaving a screen hides the icon by scaling it to 0,
  // so a correct place alone would not mean it can be seen.
  auto expectModel = [&](int screen, const char* where) {
    const auto& m = icon->_crossPromoModel[static_cast<size_t>(screen)];
    EXPECT_EQ(rect->anchoredPosition, glm::vec2(m.iconPosition.x, m.iconPosition.y)) << where;
    EXPECT_EQ(rect->sizeDelta, m.iconSize) << where;
    EXPECT_EQ(panel->localScale(), glm::vec3(1.0f)) << where;
    EXPECT_EQ(icon->_hideButton->activeSelf(),
              m.hideButtonShowstatus == CrossPromoClientController::StatusOfCrossButtonShow::YES)
        << where;
  };
  engine->step();
  expectModel(0, "main menu");
  click("PLAY");
  engine->step();
  expectModel(3, "vehicle selection");
  click("MENU");
  engine->step();
  expectModel(0, "back on the main menu");

  // The player hides it; a screen opened later brings it back after its interval.
  icon->HideBtnClick();
  auto* gameplaySpot = platform::Node::create("GameplaySpot");
  // The node is inactive while the component gets its screen and interval, so both are set by the
  // time the spot is shown and takes over the icon.
  gameplaySpot->setActive(false);
  auto* spot = gameplaySpot->addComponent<CrossPromoIconScreen>();
  spot->screen = 2;
  spot->hiddenIntervalSeconds = 3;
  node("/Canvas/MainMenu")->setActive(false);
  EXPECT_EQ(panel->localScale(), glm::vec3(0.0f)) << "leaving a screen hides the icon";
  gameplaySpot->setActive(true);
  engine->step();
  engine->step();
  expectModel(2, "gameplay");
  // The icon has its new place and full scale while the player's hiding still stands, so the two
  // are kept apart. The hiding ends after the 3 s interval, which the next step passes by a tenth
  // of a second.
  EXPECT_TRUE(icon->HideFlag);
  engine->stepSeconds(3.1);
  EXPECT_FALSE(icon->HideFlag);
  EXPECT_TRUE(panel->activeSelf());
}

}  // namespace

// ---- back from play ---------------------------------------------------------------------------

class BackToTheMenusTest : public GameplayTest {};

// HOME on the pause panel, and the next-level button after the last level, both end on the main
// menu with its music, the session's level index as the gameplay HUD left it.
TEST_F(BackToTheMenusTest, HomeAndTheWrapAfterTheLastLevelOpenTheMainMenuWithItsMusic) {
  struct Case {
    const char* name;
    int32_t level;
    bool complete;  // finish the level, then its next button; else pause and HOME
    // Levels count from 0, so 14 is the last of fifteen and its next button wraps to 0, while HOME
    // keeps the index of the level that was left.
    int32_t indexAfter;
  } cases[] = {{"HomeFromPause", 4, false, 4}, {"WrapAfterTheLastLevel", 14, true, 0}};
  for (const auto& c : cases) {
    startEngine();
    openLevel(c.level);
    startPlay();
    if (c.complete) {
      // Raises the arrival event directly, which completes the level without driving the bus
      // there; the 1.5 s after it give the result panel time to appear.
      VECarTriggerHandler::onCarReached.raise();
      engine->stepSeconds(1.5);
      ASSERT_EQ(textAt("/Canvas/Panel/Title"), "LEVEL COMPLETE") << c.name;
      node("/Canvas/Panel/CommonBtn")->getComponent<platform::Button>()->click();
    } else {
      click("PAUSE");
      click("HOME");
    }
    for (int frame = 0; frame < 120 && activeSceneName() != "Menus"; ++frame) engine->step();
    // One more frame after the scene becomes active, so that the menu's components have run before
    // their state is checked.
    engine->step();
    ASSERT_EQ(activeSceneName(), "Menus") << c.name;
    EXPECT_TRUE(activeAt("/Canvas/MainMenu")) << c.name;
    auto* music = GTSoundManager::instance_->_audioSource.get();
    EXPECT_TRUE(music->isPlaying()) << c.name;
    EXPECT_EQ(music->clip ? music->clip->name : "", "MMMusic") << c.name;
    EXPECT_EQ(GTSessionManager::_selectedLvl(), c.indexAfter) << c.name;
    // The panel left the time scale at 0; the menus' timers run all the same: the reward
    // dialog closes after its 2.5 s and the cash display counts up.
    EXPECT_EQ(platform::Time::timeScale(), 1.0) << c.name;
    // Read here and not assumed to be 0, because the completed level may have added cash; the
    // display is then expected at this balance plus the video's 100.
    const int32_t before = pref(GTConstants::kKEYTOTALCASH);
    cashBundlesManager::oneVideoCallback()(kComplete, "MainMenuRewarded");
    ASSERT_TRUE(activeAt("/Wallet/Canvas/RewardDialog")) << c.name;
    engine->stepSeconds(2.6);
    EXPECT_FALSE(activeAt("/Wallet/Canvas/RewardDialog")) << c.name;
    engine->stepSeconds(2.0);
    EXPECT_EQ(textAt("/Canvas/MainMenu/Cash"), std::to_string(before + 100)) << c.name;
  }
}

namespace {

// The first start asks once; the answer is kept, so the next start shows the main menu at once.
class ConsentDialogTest : public EngineTest {
 protected:
  // Does not call the base SetUp: the test starts an engine itself for each case, and the flag has
  // to be false before that for the consent question to be still open.
  void SetUp() override { consentAnswered = false; }
  void startMenus() {
    loadScene("Menus");
    engine->step();
  }
};

TEST_F(ConsentDialogTest, TheFirstStartAsksOnceAndKeepsTheAnswer) {
  const struct {
    const char* button;
    ConsentState stored;
  } cases[] = {{"ALLOW", ConsentState::Granted}, {"NO THANKS", ConsentState::Denied}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    startEngine();  // a fresh install
    startMenus();
    EXPECT_TRUE(activeAt("/Canvas/ConsentDialog"));
    // Showing the dialog must not count as an answer, so the state is still Unknown until a button
    // is pressed.
    EXPECT_EQ(sdk::consent(), ConsentState::Unknown);
    auto* b = findButton(c.button);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->click());
    EXPECT_FALSE(activeAt("/Canvas/ConsentDialog"));
    EXPECT_EQ(sdk::consent(), c.stored);
    EXPECT_FALSE(sdk::childDirected());

    // There is no startEngine() before this, so the store keeps the answer and the menu scene is
    // simply loaded again. Refusing has to be remembered just as allowing is, or the dialog would
    // come back after NO THANKS.
    startMenus();  // a later start over the same prefs store
    EXPECT_FALSE(activeAt("/Canvas/ConsentDialog"));
    EXPECT_TRUE(activeAt("/Canvas/MainMenu"));
  }
}

}  // namespace
