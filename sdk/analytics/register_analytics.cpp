/*
 * Registers the analytics behaviours and the popup example with the platform, binding their button
 * handlers by name.
 */
#include "platform/core/registry.h"
#include "sdk/analytics/orin_analytics_manager.h"
#include "sdk/native/orin_native_alert.h"
#include "sdk/register_types.h"
#include "sdk/sdk_state.h"

namespace sdk {
void registerAnalyticsTypes() {
  // Needs a current engine, because the SDK state is attached to it.
  addSdkStateToCurrentEngine();
  platform::registerType<OrinAnalyticsManager>();
  platform::registerType<OrinAnalyticsDemo>().method("FlurryEventsBtnClick", &OrinAnalyticsDemo::FlurryEventsBtnClick);
  platform::registerType<OrinNativePopup_Example>().method("showPopup", &OrinNativePopup_Example::showPopup);
}
}  // namespace sdk
