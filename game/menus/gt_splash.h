// GTSplash: the behaviour of the "Splash" scene. Two seconds of scaled time after it starts it
// takes any native rectangle ad off the screen (when the ads manager is live) and loads "Menus"
// synchronously; nodes kept across loads (the SDK host, the sound manager) stay. Runs once per
// splash scene and cannot be cancelled. Main thread only.
#pragma once

#include "platform/core/node.h"

class GTSplash final : public platform::Behaviour {
  BD_TYPE(GTSplash)
 public:
  platform::Routine loadFirstScene();

 protected:
  void start() override { startRoutine(loadFirstScene()); }
};
