// The vehicle's arrival event. The vehicle's trigger handler (destination volumes and the
// three-check parking bay) raises it; the level flow listens. Static, so it lives for the
// process; subscribers add on enable and remove on disable. Main thread only.
#pragma once

#include "platform/core/event.h"

class VECarTriggerHandler {
 public:
  // The vehicle reached its destination or finished parking.
  static inline platform::Event<> onCarReached;
};
