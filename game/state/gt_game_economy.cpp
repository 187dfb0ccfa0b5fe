/*
 * Answers two questions about a level index, its objective text and its time limit, from two fixed
 * tables. Both lookups go through one range check, which logs a bad index together with the name
 * of the table asked for; the lookup then supplies its own fallback. The tables are parallel, so
 * an entry added, removed or moved in one needs the same change in the other.
 */
#include "game/state/gt_game_economy.h"

#include "platform/core/log.h"

const std::array<std::string, GTGameEconomy::kEntries> GTGameEconomy::ObjectiveTextsArr{
    "Go to the driving class by checking the checkpoints",
    "It's your duty time. Go to the airport within time",
    "Pickup passangers from bording",
    "Drop the passangers to there house",
    "Pickup passangers from bording and bring them to airport parking",
    "Drop the passenger to his house",
    "Pickup passenger from airport and drop her to airport board parking",
    "Drive the passanger to airport shopping mall in its own car",
    "Pickup passanger from his house",
    "Drop the passanger to airport boarding parking",
    "Drop the passenger to his house",
    "Pickup passangers from bording",
    "Drop the passangers to there house",
    "Pickup passanger from his house",
    "Drop the passenger to his house",
    "Pickup passangers from bording and bring them to airport parking",
    "Drive back driver to his house",
};

// A list shorter than kEntries still compiles and leaves 0 in the missing tail entries, not 300.
const std::array<int32_t, GTGameEconomy::kEntries> GTGameEconomy::LevelsTimeArr{
    300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300,
};

namespace {
bool inTables(int32_t index, const char* what) {
  // Index 16 passes, while 17 and -1 are logged and refused. Testing the sign first means the cast
  // never sees a negative value.
  if (index >= 0 && static_cast<size_t>(index) < GTGameEconomy::kEntries) return true;
  platform::log::error(std::string("GTGameEconomy: level index ") + std::to_string(index) + " has no " + what +
                       "; the tables hold indexes 0.." + std::to_string(GTGameEconomy::kEntries - 1) +
                       " (check GTSessionManager::_selectedLvl())");
  return false;
}
}  // namespace

std::string GTGameEconomy::objectiveText(int32_t levelIndex) {
  return inTables(levelIndex, "objective text") ? ObjectiveTextsArr[static_cast<size_t>(levelIndex)] : std::string();
}

int32_t GTGameEconomy::levelTime(int32_t levelIndex) {
  return inTables(levelIndex, "time limit") ? LevelsTimeArr[static_cast<size_t>(levelIndex)] : 300;
}
