// The game's shared tables and constants.
#include <gtest/gtest.h>

#include "game/state/gt_constants.h"
#include "game/state/gt_game_economy.h"
#include "platform/core/log.h"

namespace {

// Each table holds 17 entries, so the valid indexes are 0 to 16. The cases read both ends and
// three places between through the accessors, and a text put in or taken out ahead of one of them
// shows as a shift.
TEST(GameEconomy, TablesCoverEveryLevelAndTheTwoSpareEntries) {
  ASSERT_EQ(GTGameEconomy::ObjectiveTextsArr.size(), 17u);
  ASSERT_EQ(GTGameEconomy::LevelsTimeArr.size(), 17u);
  struct Case {
    int32_t index;
    const char* text;
  } cases[] = {{0, "Go to the driving class by checking the checkpoints"},
               {2, "Pickup passangers from bording"},
               {7, "Drive the passanger to airport shopping mall in its own car"},
               {14, "Drop the passenger to his house"},
               {16, "Drive back driver to his house"}};
  for (const auto& c : cases) {
    EXPECT_EQ(GTGameEconomy::objectiveText(c.index), c.text);
    EXPECT_EQ(GTGameEconomy::levelTime(c.index), 300);
  }
}

// The indexes are one below the range, the first past the end of 17, and one far out. The default
// time, 300, is also what the sampled valid levels give, so the log entry is what tells a rejected
// index from an accepted one.
TEST(GameEconomy, IndexOutsideTheTablesIsLoggedAndReadsSafeDefaults) {
  for (int32_t index : {-1, 17, 1000}) {
    // A new capture for each index keeps an earlier message from satisfying this check.
    platform::log::Capture capture;
    EXPECT_EQ(GTGameEconomy::objectiveText(index), "");
    EXPECT_EQ(GTGameEconomy::levelTime(index), 300);
    EXPECT_TRUE(capture.contains("level index " + std::to_string(index))) << index;
  }
}

// Sums outside the int32_t range stop at the nearer end: INT32_MAX - 100 plus 300 would pass the
// top by 200 and gives INT32_MAX.
TEST(GameConstants, CashArithmeticNeverWraps) {
  struct Case {
    int32_t a, b, sum;
  } cases[] = {{0, 300, 300},
               {INT32_MAX - 100, 300, INT32_MAX},
               {INT32_MAX, INT32_MAX, INT32_MAX},
               {INT32_MIN, -1, INT32_MIN},
               {-50, 100, 50}};
  for (const auto& c : cases) EXPECT_EQ(GTConstants::addSaturated(c.a, c.b), c.sum) << c.a << " + " << c.b;
}

}  // namespace
