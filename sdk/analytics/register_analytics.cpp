/*
 * Registers the analytics manager and two example components, binding each example's click method
 * to a string name through which it can be called.
 */
#include "platform/core/registry.h"
#include "sdk/analytics/orin_analytics_manager.h"
#include "sdk/native/orin_native_alert.h"
#include "sdk/register_types.h"

namespace sdk {
void registerAnalyticsTypes() {
  platform::registerType<OrinAnalyticsManager>();
  platform::registerType<OrinAnalyticsDemo>().method("FlurryEventsBtnClick", &OrinAnalyticsDemo::FlurryEventsBtnClick);
  platform::registerType<OrinNativePopup_Example>().method("showPopup", &OrinNativePopup_Example::showPopup);
}
}  // namespace sdk
