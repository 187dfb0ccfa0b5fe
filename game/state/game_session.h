// The game's run state: what the game keeps between scenes for one run, owned by the engine.
//
// One GameSession module per engine, added by game::registerTypes() (the game's start-up call,
// made after the engine exists). Its values start fresh with every engine, so a second engine in
// the same process (tests make them one after the other) never sees the first one's level, its
// dialogue flag or its wallet key. Callers keep the names they always used, as accessors that
// return a reference into the current engine's session:
//     GTSessionManager::_selectedLvl()      the chosen level's index (gt_session_manager.h)
//     dialouges_script::dialouge_runnin()   whether the level's dialogue has started
//     cashBundlesManager::CASH_STR()        the prefs key of the wallet's balance
// and the loading tips' random generator, so each run draws its hints from its own seed.
//
// Without a current engine, or on one the game was not set up on, `game::session()` answers a
// scratch session that is reset to the defaults on every call: reads see the defaults and
// writes are lost, as the platform's free functions do nothing without an engine. Main thread
// only.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "platform/core/module.h"

namespace platform {
class Engine;
}

namespace game {

class GameSession final : public platform::Module {
 public:
  const char* name() const override { return "game-session"; }
  // The engine is going: the game's static Events and instances are cleared (game/run_statics.h).
  void detach(platform::Engine&) override;

  int32_t selectedLvl = 1;          // 0-based level index (0..14); never persisted
  bool dialogueRunning = false;
  static constexpr const char* kDefaultCashKey = "PlayerCash";
  std::string cashKey = kDefaultCashKey;  // until a wallet names its own (CASH_STR_ASSIGN)
  std::optional<std::mt19937> tipGenerator;  // the loading tips' draw (loading_tip_script.h)
};

// Adds the session to `engine` (once; a second call keeps the first).
void addGameSession(platform::Engine& engine);
// The current engine's session, or the reset scratch one (see above).
GameSession& session();

}  // namespace game
