// Native dialogs: an alert box with a message and the store's rate page for this game.
//
//     OrinNativeAlert::showAlertBox("Rewarded video not available, Try again later.");
//     OrinNativeRateUs::openNativeRateUs();
//
// The alert is drawn by the native popup plugin ("com.orin.delmar.orinnativepopup.OrinNativePopup")
// reached through the Java bridge (platform/android). On desktop the bridge resolves that class
// to an in-game alert with an OK button (see platform::android::openAlerts()). Where the plugin
// class does not exist the bridge logs its own error and the call returns normally: no alert,
// nothing thrown, nothing returned to the caller. The message is passed on unchanged.
//
// Static operations, main thread only. OrinNativeAlertAndroid::orinPopup holds the popup object
// of the latest alert (a new one per alert) until the next alert replaces it.
#pragma once

#include <string>

#include "platform/android/java_bridge.h"
#include "platform/core/node.h"

class OrinNativeAlertAndroid {
 public:
  static void showAlertBox(const std::string& msg);

  static inline platform::android::JavaObject orinPopup;
  // The plugin's Java class. Only tests (a platform without the plugin) change it.
  static inline std::string popupClassName{platform::android::kNativePopupClass};
};

class OrinNativeAlert {
 public:
  static void showAlertBox(const std::string& msg) { OrinNativeAlertAndroid::showAlertBox(msg); }
};

class OrinNativeRateUs {
 public:
  // Opens "market://details?id=<app id>" through the application's URL service (no shell).
  static void openNativeRateUs();
};

// Holds the place of an iOS counterpart; there is no iOS code behind it.
class OrinIOSBridge {};

// Example for a test scene: its button shows a fixed message through the native alert.
class OrinNativePopup_Example final : public platform::Behaviour {
  BD_TYPE(OrinNativePopup_Example)
 public:
  static constexpr const char* kTestMessage = "Orin native popup test message";
  void showPopup();
};
