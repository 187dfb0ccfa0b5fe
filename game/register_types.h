// Registers every behaviour of the game layer, and the operations its scene buttons call, with
// the component registry. Call once at start-up, after the engine exists and before a scene
// loads; calling it again is harmless.
#pragma once

namespace game {
void registerTypes();
}
