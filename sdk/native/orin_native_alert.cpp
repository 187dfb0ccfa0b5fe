#include "sdk/native/orin_native_alert.h"

#include "platform/core/application.h"
#include "sdk/sdk_settings.h"

void OrinNativeAlertAndroid::showAlertBox(const std::string& msg) {
  using platform::android::JavaClass;
  using platform::android::JavaObject;
  JavaClass player(platform::android::kPlayerClass);
  JavaObject activity = player.getStatic<JavaObject>("currentActivity");
  JavaObject context = activity.call<JavaObject>("getApplicationContext");
  orinPopup = JavaObject(popupClassName);
  // The bridge has already logged why the plugin is missing; calling into the null object
  // would only add a second, misleading error.
  if (orinPopup.isNull()) return;
  orinPopup.call("showAlertBox", context, msg);
}

void OrinNativeRateUs::openNativeRateUs() {
  platform::Application::openURL("market://details?id=" + sdk::packageName());
}

void OrinNativePopup_Example::showPopup() { OrinNativeAlertAndroid::showAlertBox(kTestMessage); }
