// The session: which level is chosen or being played.
//
// `_selectedLvl()` is the 0-based level index (0..14); the number shown to the player is
// index + 1. It lives for the whole run in the engine's game session (game_session.h), survives
// scene loads and is never persisted. Main thread only.
#pragma once

#include <cstdint>

#include "game/state/game_session.h"

class GTSessionManager {
 public:
  GTSessionManager() = delete;
  static int32_t& _selectedLvl() { return game::session().selectedLvl; }
};
