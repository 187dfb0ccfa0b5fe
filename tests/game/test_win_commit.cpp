// A win is committed the moment the player arrives: pausing the end cut-scene (or the second
// before the panel) and going HOME keeps the reward and the unlock.
#include <gtest/gtest.h>

#include <string>

#include "game/level/ve_car_trigger_handler.h"
#include "game/state/cash.h"
#include "game/state/gt_constants.h"
#include "game_fixture.h"

using namespace gametest;

namespace {

// Raises the car-reached event in a running level, then checks the stored cash and unlocked level.
// One test leaves for the menu before the win panel appears, the other waits for the panel to see
// that the reward is paid only once.
class WinCommitTest : public GameplayTest {};

TEST_F(WinCommitTest, HomeFromThePauseBeforeThePanelKeepsEverythingEarned) {
  struct Case {
    const char* name;
    int32_t level;
  } cases[] = {{"EndCutScene", 3}, {"OneSecondWait", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets its own engine, and its preferences are written before the level opens.
    startEngine();
    platform::PlayerPrefs::SetInt(GTConstants::kKEYMaxUnlockedLvl, c.level + 1);
    platform::PlayerPrefs::SetInt(cash::kGame, 1000);
    platform::PlayerPrefs::SetInt(GTConstants::kKEYPLAYERCONTROLSTUTORIAL, 1);
    openLevel(c.level);
    startPlay();
    VECarTriggerHandler::onCarReached.raise();
    EXPECT_EQ(pref(cash::kGame), 1300) << "paid at the arrival";
    EXPECT_EQ(hud->_totalCashText->text, "1300") << "and the HUD shows it at once";
    EXPECT_EQ(hud->_vehicleCashText->text, "1300");

    engine->stepSeconds(0.5);
    click("PAUSE");
    ASSERT_EQ(manager->flow().phase(), LevelPhase::EndCutScene);
    ASSERT_TRUE(manager->flow().paused());
    click("HOME");
    // Loading the menu takes an unknown number of frames, so the loop stops as soon as it is
    // active and gives up after 600.
    for (int frame = 0; frame < 600 && activeSceneName() != "Menus"; ++frame) engine->step();
    ASSERT_EQ(activeSceneName(), "Menus");
    EXPECT_EQ(pref(cash::kGame), 1300);
    // The stored value was level + 1, so winning adds one: 4 becomes 5 for level 3.
    EXPECT_EQ(pref(GTConstants::kKEYMaxUnlockedLvl), c.level + 2);
  }
}

TEST_F(WinCommitTest, PaidOnceWhenThePanelShows) {
  platform::PlayerPrefs::SetInt(GTConstants::kKEYPLAYERCONTROLSTUTORIAL, 1);
  openLevel(3);
  startPlay();
  VECarTriggerHandler::onCarReached.raise();
  // Six seconds are enough to pass the cut-scene and reach the panel.
  engine->stepSeconds(6);
  ASSERT_EQ(manager->flow().phase(), LevelPhase::Won);
  EXPECT_EQ(pref(cash::kGame), 300);
  EXPECT_EQ(textAt("/Canvas/Panel/TotalCash"), "300");
  EXPECT_EQ(pref(GTConstants::kKEYMaxUnlockedLvl, 1), 1) << "an earlier level's replay unlocks nothing";
}

}  // namespace
