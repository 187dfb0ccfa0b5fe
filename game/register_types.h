// Registers every behaviour of the game layer, and the operations its scene buttons call, with
// the component registry, and adds the game's run state (game/state/game_session.h) to the
// current engine. Call once per engine, after it exists and before a scene loads; calling it
// again is harmless.
#pragma once

namespace game {
void registerTypes();
}
