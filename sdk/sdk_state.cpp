#include "sdk/sdk_state.h"

#include "platform/core/engine.h"

namespace sdk {

void addSdkStateToCurrentEngine() {
  if (auto* engine = platform::Engine::current()) engine->addModule<SdkState>();
}

SdkState& state() {
  if (auto* live = platform::Engine::currentModule<SdkState>()) return *live;
  // Not run state: handed out fresh on each call, so nothing written here outlives the call.
  static SdkState scratch;
  scratch = SdkState{};
  return scratch;
}

}  // namespace sdk
