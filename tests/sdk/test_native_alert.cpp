// Native dialogs through the Java bridge: the desktop stand-in shows the alert; a platform
// without the plugin logs the interop's error and the caller goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/runtime.h"
#include "platform/android/java_bridge.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/registry.h"
#include "sdk/native/orin_native_alert.h"
#include "sdk/register_types.h"
#include "tests/support/temp_dir.h"

namespace android = platform::android;

namespace {

// The popup handle, popup class name and alert list are static or global state that outlives a
// test, so SetUp and TearDown both reset them. A test may then change popupClassName without
// affecting the next one.
class NativeAlertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::log::setStderrEnabled(false);
    android::internal::resetAlerts();
    OrinNativeAlertAndroid::orinPopup = {};
    OrinNativeAlertAndroid::popupClassName = std::string(android::kNativePopupClass);
  }
  void TearDown() override {
    OrinNativeAlertAndroid::popupClassName = std::string(android::kNativePopupClass);
    OrinNativeAlertAndroid::orinPopup = {};
    android::internal::resetAlerts();
    platform::log::setStderrEnabled(true);
  }
  // Members are built in declaration order and destroyed in reverse. engine_ takes data_.path(),
  // so data_ must come first, and its folder outlasts the engine.
  bdtest::TempDir data_{"native-alert"};
  platform::StandardEngine engine_{{.dataDir = data_.path(), .headless = true}};
  platform::log::Capture log_;
};

TEST_F(NativeAlertTest, AlertsShowTheMessageUnchangedWithANewPopupEachTime) {
  const std::string first = "Rewarded video not available, Try again later.";
  // The newline, the quotes and the two-byte UTF-8 character (c3 a9) would reveal escaping or
  // re-encoding on the way.
  const std::string second = "Line one\nline \"two\" caf\xc3\xa9";
  OrinNativeAlert::showAlertBox(first);
  // Keeps a copy of the first handle, because the next call replaces the static one.
  const android::JavaObject firstPopup = OrinNativeAlertAndroid::orinPopup;
  OrinNativeAlertAndroid::showAlertBox(second);

  EXPECT_EQ(android::openAlerts(), (std::vector<std::string>{first, second}));
  EXPECT_FALSE(firstPopup.isNull());
  EXPECT_FALSE(OrinNativeAlertAndroid::orinPopup.isNull());
  EXPECT_FALSE(OrinNativeAlertAndroid::orinPopup == firstPopup) << "orinPopup refers to the second popup";
  EXPECT_EQ(OrinNativeAlertAndroid::orinPopup.className(), android::kNativePopupClass);
  EXPECT_FALSE(log_.contains("AndroidJavaException"));
}

TEST_F(NativeAlertTest, WithoutThePluginTheInteropLogsAndTheCallerGoesOn) {
  // Overrides the name set by SetUp, so that the class lookup fails.
  OrinNativeAlertAndroid::popupClassName = "com.example.missing.Popup";
  OrinNativeAlert::showAlertBox("nobody sees this");
  EXPECT_TRUE(android::openAlerts().empty());
  EXPECT_TRUE(OrinNativeAlertAndroid::orinPopup.isNull());
  EXPECT_EQ(log_.count("AndroidJavaException: java.lang.ClassNotFoundException: com.example.missing.Popup"), 1u);
  // The shorter text is also part of the message counted above, so 1 here means that no other Java
  // exception was logged.
  EXPECT_EQ(log_.count("AndroidJavaException"), 1u) << "one clear error, not a cascade";

  // The bridge still works for the next caller.
  OrinNativeAlertAndroid::popupClassName = std::string(android::kNativePopupClass);
  OrinNativeAlert::showAlertBox("after");
  EXPECT_EQ(android::openAlerts(), std::vector<std::string>{"after"});
}

TEST_F(NativeAlertTest, RateUsOpensTheStorePageOfThisGame) {
  // The fixture does not reset the URL list, so the test compares against its size on entry.
  const size_t before = platform::Application::openedURLs().size();
  OrinNativeRateUs::openNativeRateUs();
  const auto& urls = platform::Application::openedURLs();
  // Must be fatal: back() on an empty list is undefined.
  ASSERT_EQ(urls.size(), before + 1);
  EXPECT_EQ(urls.back(), "market://details?id=com.orin.busduty");
}

TEST_F(NativeAlertTest, ExampleButtonBindingShowsTheTestMessage) {
  sdk::registerAnalyticsTypes();
  const platform::TypeInfo* info = platform::registry::find("OrinNativePopup_Example");
  // Fatal as well, since info is dereferenced next.
  ASSERT_NE(info, nullptr);
  auto method = info->methods.find("showPopup");
  ASSERT_NE(method, info->methods.end());
  auto* example = platform::Node::create("Example")->addComponent<OrinNativePopup_Example>();
  // Calls through the registered entry rather than showPopup itself, so a binding tied to the
  // wrong method would fail the test.
  method->second.call(*example, platform::CallArgument{});
  EXPECT_EQ(android::openAlerts(), std::vector<std::string>{OrinNativePopup_Example::kTestMessage});
}

}  // namespace
