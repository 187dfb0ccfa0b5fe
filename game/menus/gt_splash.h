// GTSplash: the behaviour of the "Splash" scene. Two seconds of scaled time after it starts it
// takes any native rectangle ad off the screen (when the ads manager is live) and loads "Menus"
// synchronously; nodes kept across loads (the SDK host, the sound manager) stay. Runs once per
// splash scene and cannot be cancelled.
//
// A splash replaced before its course has run (a direct start at a level loads "Gameplay" on
// the first frame) still takes the native rectangle off the screen as it goes, so the game goes
// on as if the splash had run to its end; the ads manager keeps that request until its
// configuration arrives. Quitting the application during the splash asks nothing of the ads.
// Main thread only.
#pragma once

#include "platform/core/node.h"

class GTSplash final : public platform::Behaviour {
  BD_TYPE(GTSplash)
 public:
  platform::Routine loadFirstScene();

 protected:
  void start() override { startRoutine(loadFirstScene()); }
  void onDestroy() override;
  void onApplicationQuit() override { quitting_ = true; }

 private:
  void hideNativeRect();
  bool nativeRectHidden_ = false;
  bool quitting_ = false;
};
