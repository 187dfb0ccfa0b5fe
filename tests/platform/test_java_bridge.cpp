// The Java bridge on desktop: the popup plugin's stand-in records alerts; anything unknown is
// logged the way the interop logs it and never stops the caller.
#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/runtime.h"
#include "platform/android/java_bridge.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/ui/canvas.h"
#include "tests/support/temp_dir.h"

namespace android = platform::android;

namespace {

// Drives the Java bridge with the calls a native alert needs and looks at what they leave behind:
// the list of open alerts, the overlay's nodes and the captured log. A helper goes from the player
// class through the activity and its context to a new popup, and the tests then dismiss alerts by
// index or through their OK button. The failure table uses the same classes and expects an empty
// value and one logged error each time. The fixture gives each test a headless engine and its own
// log capture.
class JavaBridgeTest : public ::testing::Test {
 protected:
  // The tests provoke errors on purpose, so printing is off while they run. The switch is shared
  // by the whole program, so TearDown has to turn it on again.
  void SetUp() override { platform::log::setStderrEnabled(false); }
  void TearDown() override {
    // The engine goes first, while printing is still off and the capture and the data directory
    // still exist.
    engine_.reset();
    platform::log::setStderrEnabled(true);
  }
  size_t errors() const {
    size_t n = 0;
    // The comparison adds 1 for an error entry and 0 for another level.
    for (const auto& e : capture_.entries()) n += e.level == platform::log::Level::Error;
    return n;
  }
  // The steps a native alert takes: running activity, its application context, a new popup.
  static android::JavaObject showAlert(const std::string& message) {
    android::JavaClass player(android::kPlayerClass);
    android::JavaObject activity = player.getStatic<android::JavaObject>("currentActivity");
    android::JavaObject context = activity.call<android::JavaObject>("getApplicationContext");
    android::JavaObject popup(android::kNativePopupClass);
    popup.call("showAlertBox", context, message);
    return popup;
  }

  // The order of the members matters: the engine is built from this directory's path, so the
  // directory must be made first and is removed last. The capture comes after the engine and so
  // holds nothing from its start-up.
  bdtest::TempDir data_;
  std::unique_ptr<platform::Engine> engine_ = platform::makeEngine({.dataDir = data_.path(), .headless = true});
  platform::log::Capture capture_;
};

TEST_F(JavaBridgeTest, PopupShowsTheMessageUnchangedAsAnAlert) {
  const std::string msg = "Rewarded video not available, Try again later.";
  android::JavaObject first = showAlert(msg);
  android::JavaObject second = showAlert("two\nlines");
  EXPECT_FALSE(first.isNull());
  EXPECT_FALSE(first == second) << "each alert gets its own popup object";
  ASSERT_EQ(android::openAlerts().size(), 2u);
  EXPECT_EQ(android::openAlerts()[0], msg);
  EXPECT_EQ(android::openAlerts()[1], "two\nlines");
  EXPECT_TRUE(capture_.contains("Alert: " + msg));
  EXPECT_TRUE(capture_.contains("Alert: two lines")) << "the log line stays one line";
  EXPECT_EQ(errors(), 0u);

  // Index 0 is the oldest alert, and removing it moves the others down, so the second alert is
  // then at 0. An index past the end is refused and leaves the list alone.
  EXPECT_TRUE(android::dismissAlert(0));
  ASSERT_EQ(android::openAlerts().size(), 1u);
  EXPECT_EQ(android::openAlerts()[0], "two\nlines");
  EXPECT_FALSE(android::dismissAlert(5));
  EXPECT_EQ(android::openAlerts().size(), 1u);
}

TEST_F(JavaBridgeTest, WithAnEngineTheAlertIsAnOverlayWhoseOkDismissesIt) {
  showAlert("first");
  showAlert("second");
  std::vector<platform::Button*> buttons;
  platform::SceneManager::findObjectsOfType(buttons);
  ASSERT_EQ(buttons.size(), 2u);
  // The message is a sibling of the OK button under the same box, so it is reached through the
  // button's parent.
  EXPECT_EQ(buttons[1]->node()->parent()->find("Message")->getComponent<platform::Text>()->text, "second");
  EXPECT_EQ(platform::buttonLabel(*buttons[1]->node())->text, "OK");
  // The newer alert is drawn above the older one: a press on the older OK meets the newer one's.
  auto& ui = *engine_->module<platform::UiModule>();
  // A tap only queues a press and returns a number for it; the outcome can be taken after the next
  // step has handled it.
  const uint64_t tap = ui.tap(buttons[0]->node());
  engine_->step();
  platform::TapOutcome outcome;
  ASSERT_TRUE(ui.takeTapOutcome(tap, outcome));
  EXPECT_EQ(outcome.result, platform::TapOutcome::Result::Covered) << outcome.describe();
  EXPECT_EQ(outcome.topPath, "/Overlay/NativeAlert/Box/OK/Label");
  ASSERT_EQ(android::openAlerts().size(), 2u);

  // Clicking goes straight to the button without a hit test. The alert leaves the list at once,
  // while its nodes are checked after a step.
  EXPECT_TRUE(buttons[1]->click());  // the player presses OK on the newer alert
  ASSERT_EQ(android::openAlerts().size(), 1u);
  EXPECT_EQ(android::openAlerts()[0], "first");
  engine_->step();
  // The old list still points to the dismissed alert's button, so it must not be used after that
  // step.
  buttons.clear();
  platform::SceneManager::findObjectsOfType(buttons);
  ASSERT_EQ(buttons.size(), 1u) << "the dismissed alert's nodes are gone";
  // The overlay belongs to the persistent scene, not to a loaded one, so loading another scene
  // does not take open alerts away.
  EXPECT_EQ(platform::SceneManager::findNode("/Overlay/NativeAlert")->scene(), platform::SceneManager::persistentScene());
}

TEST_F(JavaBridgeTest, ActivityAndContextAreTheSameObjectsEachTime) {
  android::JavaClass player(android::kPlayerClass);
  auto a1 = player.getStatic<android::JavaObject>("currentActivity");
  auto a2 = player.getStatic<android::JavaObject>("currentActivity");
  EXPECT_TRUE(a1 == a2);
  EXPECT_FALSE(a1.isNull());
  EXPECT_TRUE(a1.call<android::JavaObject>("getApplicationContext") ==
              a2.call<android::JavaObject>("getApplicationContext"));
}

// Every failing step writes one interop error, returns an empty value, and throws nothing.
TEST_F(JavaBridgeTest, UnknownClassesMembersAndNullsAreLoggedAndHarmless) {
  // Each act returns whether its result was empty, and logged is a piece of text that the error
  // must contain.
  struct Case {
    const char* name;
    std::function<bool()> act;  // true when the result is empty as expected
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"unknown class object", [] { return android::JavaObject("com.example.Missing").isNull(); },
       "AndroidJavaException: java.lang.ClassNotFoundException: com.example.Missing"},
      {"unknown class", [] { return android::JavaClass("com.example.Gone").isNull(); },
       "java.lang.ClassNotFoundException: com.example.Gone"},
      {"unknown static field", [] {
         return android::JavaClass(android::kPlayerClass).getStatic<android::JavaObject>("nope").isNull();
       }, "java.lang.NoSuchFieldError"},
      {"call on a null object", [] {
         android::JavaObject nothing;
         return nothing.call<std::string>("toString").empty();
       }, "java.lang.NullPointerException"},
      {"unknown method", [] {
         android::JavaObject popup(android::kNativePopupClass);
         // This call gives no value to look at, so the case returns true and rests on the log and
         // on nothing being thrown.
         popup.call("vanish");
         return true;
       }, "java.lang.NoSuchMethodError"},
      {"wrong arguments", [] {
         android::JavaObject popup(android::kNativePopupClass);
         // The log names the types that were passed, so C++ text appears as java.lang.String and 3
         // as int.
         popup.call("showAlertBox", "no context", 3);
         return android::openAlerts().empty();
       }, "showAlertBox(java.lang.String, int)"},
      {"null context", [] {
         android::JavaObject popup(android::kNativePopupClass);
         // A null context counts as arguments that fit no method, so the error is
         // NoSuchMethodError and not a null pointer error.
         popup.call("showAlertBox", android::JavaObject(), "msg");
         return android::openAlerts().empty();
       }, "java.lang.NoSuchMethodError"},
      {"constructor arguments", [] { return android::JavaObject(android::kNativePopupClass, 1).isNull(); },
       "no constructor"},
      {"result of another type", [] {
         android::JavaClass player(android::kPlayerClass);
         // The field exists but holds an object, so asking for it as text is a cast error and
         // gives an empty string.
         return player.getStatic<std::string>("currentActivity").empty();
       }, "java.lang.ClassCastException"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so that the count of one error belongs to that case alone.
    capture_.clear();
    // Starts as false, so a case that throws fails this check too.
    bool empty = false;
    EXPECT_NO_THROW(empty = c.act());
    EXPECT_TRUE(empty);
    EXPECT_EQ(errors(), 1u);
    EXPECT_TRUE(capture_.contains(c.logged));
  }
  EXPECT_TRUE(android::openAlerts().empty());
}

}  // namespace
