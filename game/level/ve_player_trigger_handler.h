// The on-foot character's arrival events. The character's trigger handler raises them; the
// level flow listens. Static, so they live for the process; subscribers add on enable and
// remove on disable. Main thread only. (The misspelt name is the one the level data uses.)
#pragma once

#include "platform/core/event.h"

class VEPlayerTriggerHandler {
 public:
  // The character reached the on-foot destination.
  static inline platform::Event<> onPlayerRached;
  // The character reached the point that starts the intermediate cut-scene.
  static inline platform::Event<> onIntermediateCutScene;
};
