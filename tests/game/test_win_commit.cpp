// A win is committed the moment the player arrives: pausing the end cut-scene (or the second
// before the panel) and going HOME keeps the reward, the unlock and the stars.
#include <gtest/gtest.h>

#include <string>

#include "game/level/ve_car_trigger_handler.h"
#include "game/state/cash.h"
#include "game/state/gt_constants.h"
#include "game_fixture.h"

using namespace gametest;

namespace {

class WinCommitTest : public GameplayTest {};

TEST_F(WinCommitTest, HomeFromThePauseBeforeThePanelKeepsEverythingEarned) {
  struct Case {
    const char* name;
    int32_t level;
    int32_t secondsLeft;  // at the arrival
    int32_t storedStars;  // -1: none yet
    int32_t expectStars;
  } cases[] = {{"EndCutScene", 3, 280, -1, 3},
               {"OneSecondWait", 2, 150, -1, 2},
               {"ReplayKeepsTheBestStars", 2, 40, 3, 3},
               {"FewStarsAreStillStars", 3, 40, -1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startEngine();
    platform::PlayerPrefs::SetInt(GTConstants::kKEYMaxUnlockedLvl, c.level + 1);
    platform::PlayerPrefs::SetInt(cash::kGame, 1000);
    platform::PlayerPrefs::SetInt(GTConstants::kKEYPLAYERCONTROLSTUTORIAL, 1);
    const std::string starKey = std::to_string(c.level) + "_Star_";
    if (c.storedStars >= 0) platform::PlayerPrefs::SetInt(starKey, c.storedStars);
    openLevel(c.level);
    startPlay();
    manager->_timerCurrentValue = c.secondsLeft;
    VECarTriggerHandler::onCarReached.raise();
    EXPECT_EQ(pref(cash::kGame), 1300) << "paid at the arrival";
    EXPECT_EQ(hud->_totalCashText->text, "1300") << "and the HUD shows it at once";
    EXPECT_EQ(hud->_vehicleCashText->text, "1300");

    engine->stepSeconds(0.5);
    click("PAUSE");
    ASSERT_EQ(manager->flow().phase(), LevelPhase::EndCutScene);
    ASSERT_TRUE(manager->flow().paused());
    click("HOME");
    for (int frame = 0; frame < 600 && activeSceneName() != "Menus"; ++frame) engine->step();
    ASSERT_EQ(activeSceneName(), "Menus");
    EXPECT_EQ(pref(cash::kGame), 1300);
    EXPECT_EQ(pref(GTConstants::kKEYMaxUnlockedLvl), c.level + 2);
    EXPECT_EQ(pref(starKey), c.expectStars);
  }
}

TEST_F(WinCommitTest, PaidOnceWhenThePanelShows) {
  platform::PlayerPrefs::SetInt(GTConstants::kKEYPLAYERCONTROLSTUTORIAL, 1);
  openLevel(3);
  startPlay();
  VECarTriggerHandler::onCarReached.raise();
  engine->stepSeconds(6);
  ASSERT_EQ(manager->flow().phase(), LevelPhase::Won);
  EXPECT_EQ(pref(cash::kGame), 300);
  EXPECT_EQ(textAt("/Canvas/Panel/TotalCash"), "300");
  EXPECT_EQ(pref(GTConstants::kKEYMaxUnlockedLvl, 1), 1) << "an earlier level's replay unlocks nothing";
}

TEST(WinStars, ByTheShareOfTheTimeLimitLeft) {
  struct Case {
    int32_t left, limit, stars;
  } cases[] = {{300, 300, 3}, {200, 300, 3}, {199, 300, 2}, {100, 300, 2}, {99, 300, 1},
               {0, 300, 1},   {-4, 300, 1},  {10, 0, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(GTGamePlayManager::starsFor(c.left, c.limit), c.stars) << c.left << " of " << c.limit;
}

}  // namespace
