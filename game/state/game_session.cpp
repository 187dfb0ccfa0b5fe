#include "game/state/game_session.h"

#include "game/run_statics.h"
#include "platform/core/engine.h"

namespace game {

void GameSession::detach(platform::Engine&) { forgetRunStatics(); }

void addGameSession(platform::Engine& engine) { engine.addModule<GameSession>(); }

GameSession& session() {
  if (auto* live = platform::Engine::currentModule<GameSession>()) return *live;
  // Not run state: handed out fresh on each call, so nothing written here outlives the call.
  static GameSession scratch;
  scratch = GameSession{};
  return scratch;
}

}  // namespace game
