// The checkpoints' airplane event. A checkpoint volume marked for the airport scenery raises it
// when the player's collider (tag "Player") passes it; the scenery's ActiveAirplaneAnim shows
// the airplane. Static, so it lives for the process; subscribers add on enable and remove on
// disable. Main thread only.
#pragma once

#include "platform/core/event.h"

class CheckPointsScript {
 public:
  static inline platform::Event<> OnStartAnim;
};
