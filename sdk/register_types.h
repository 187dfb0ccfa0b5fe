// Registration of the SDK's components with the engine's type registry (scene loading by type
// name, bound button calls). The app calls sdk::registerTypes() once at start-up, before any
// scene loads; it runs the three parts below, each defined next to the classes it registers.
#pragma once

namespace sdk {
// Each part also adds the SDK's run state (sdk/sdk_state.h) to the current engine: call them
// once per engine, after it exists.
void registerTypes();
void registerAdsTypes();        // sdk/ads (host, log gate, ads manager)
void registerAnalyticsTypes();  // sdk/analytics
void registerCrossPromoTypes(); // sdk/ads cross-promotion widgets
}  // namespace sdk
