// The session: which level is chosen or being played.
//
// `_selectedLvl` is the 0-based level index (0..14); the number shown to the player is index + 1.
// It lives for the whole process, survives scene loads and is never persisted. Main thread only.
#pragma once

#include <cstdint>

class GTSessionManager {
 public:
  GTSessionManager() = delete;
  static inline int32_t _selectedLvl = 1;
};
