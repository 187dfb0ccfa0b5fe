// Per-level tables, indexed by the level index: the objective text and the time limit.
//
// 17 entries each: indexes 0..14 are the playable levels; 15 and 16 are never selected by the
// level flow but are kept so a stray index one past the end still reads a sane value. The
// tables are built once, on first use, and never change. `objectiveText` / `levelTime` are the
// bounds-checked reads: an index outside the tables logs one error and yields "" / 300.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class GTGameEconomy {
 public:
  GTGameEconomy() = delete;
  static constexpr size_t kEntries = 17;
  static const std::array<std::string, kEntries> ObjectiveTextsArr;
  static const std::array<int32_t, kEntries> LevelsTimeArr;

  static std::string objectiveText(int32_t levelIndex);
  static int32_t levelTime(int32_t levelIndex);
};
