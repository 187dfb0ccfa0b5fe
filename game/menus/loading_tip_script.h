// LoadingTipScript: puts a random hint from `tips` into `tipField` each time the loading screen
// is enabled (every entry, the last included, can be drawn). An empty list leaves the field
// empty. The draw uses one generator per run (the engine's game session, game_session.h):
// seeded from the system in a windowed run, with a fixed seed in headless runs so scripted runs
// repeat; `seed` resets it (tests).
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/node.h"
#include "platform/ui/ui.h"

class LoadingTipScript final : public platform::Behaviour {
  BD_TYPE(LoadingTipScript)
 public:
  platform::Ref<platform::Text> tipField;
  std::vector<std::string> tips;

  void fields(platform::FieldVisitor& v) override {
    v("tipField", tipField);
    v("tips", tips);
  }

  static void seed(uint32_t value);

 protected:
  void onEnable() override;
};
