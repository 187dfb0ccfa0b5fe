// The game's statics that stay static yet last one run: the static Events its behaviours raise
// and subscribe to, and the static instances (Refs) its classes publish. They keep their
// static form because scenes, buttons and tests name them as `Class::OnEvent` and
// `Class::instance` in many places, and because neither can reach the wrong run: an Event holds
// an engine Object subscriber by handle (a dead one is skipped) and a Ref resolves null once its
// object is gone. What could still cross from one engine to the next (a keyed handler, a plain
// function, a remembered handle) is cleared here when the engine goes: GameSession::detach calls
// forgetRunStatics(), after every scene was unloaded.
#pragma once

namespace game {
// Clears every subscription of the game's static Events, every static instance and the wallet's
// refresh delegate. Main thread only.
void forgetRunStatics();
}  // namespace game
