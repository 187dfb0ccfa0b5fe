// The SDK's run state: what the ads and analytics layer keeps for one run, owned by the engine.
//
// One SdkState module per engine, added by each of the SDK's registration calls
// (sdk/register_types.h; made after the engine exists). It holds the two configuration
// controllers and the analytics request timeout, so a second engine in the same process (tests
// make them one after the other) starts with fresh controllers (no base address, no package
// address left from the first) and the game's 10-second timeout. Callers keep the names they
// always used:
//     AdMediationServerController::Instance()            -> &state().adMediation
//     OrinAnalyticsServerController::Instance()          -> state().analyticsServer
//     OrinAnalyticsServerController::requestTimeoutSeconds()  (a reference; tests shorten it)
//
// The SDK's static Events and static instances (Refs) keep their static form: scenes, the game
// and tests name them as `Class::_onEvent` and `Class::Instance()` in many places, an Event holds
// an engine Object subscriber by handle (a dead one is skipped) and a Ref resolves null once its
// object is gone. What could still cross to the next engine (a keyed handler, a remembered
// handle, the native popup object) is cleared in `detach`, after every scene was unloaded.
//
// Without a current engine, or on one the SDK was not registered on, `state()` answers a
// scratch state reset to the defaults on every call: reads see the defaults and writes are lost,
// as the platform's free functions do nothing without an engine. Main thread only.
#pragma once

#include <string>

#include "platform/core/module.h"
#include "sdk/ads/ad_mediation_server_controller.h"
#include "sdk/analytics/orin_analytics_server_controller.h"

namespace sdk {

class SdkState final : public platform::Module {
 public:
  const char* name() const override { return "sdk-state"; }
  // The engine is going: the SDK's static Events and instances are cleared (see below).
  void detach(platform::Engine&) override;

  AdMediationServerController adMediation;
  OrinAnalyticsServerController analyticsServer;
  double analyticsRequestTimeoutSeconds = 10.0;  // the configuration request's timeout

  // Run-time settings (sdk_settings.h); empty means the packaged default.
  struct Settings {
    std::string packageName, version;
    std::string talvera, brenholt, mossvale, kestrow;  // base address per domain
  } settings;
};

// Adds the state to the current engine, if there is one (once; a second call keeps the first).
void addSdkStateToCurrentEngine();
// The current engine's SDK state, or the reset scratch one (see above).
SdkState& state();

}  // namespace sdk
