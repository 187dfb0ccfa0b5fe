// Keyboard and gamepad on the real scenes: the menus walked with the keys alone, the CONTROLS
// page written from the controls table, the pause panel by Esc with the driving keys left to
// the bus, and the touch controls that show only to a player who touched the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/hud/gt_touch_controls.h"
#include "game/traffic/traffic_density.h"
#include "game/state/gt_constants.h"
#include "game_fixture.h"
#include "platform/input/bindings.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"

using namespace gametest;

namespace {

// Splits at each newline and keeps empty pieces. The list starts with one empty string, so ""
// gives one line and "a\n" gives "a" and "". A trailing newline in a column of the CONTROLS page
// would therefore add a line and fail the size checks below.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == '\n') out.emplace_back();
    else out.back().push_back(c);
  }
  return out;
}

class KeysTest : public GameplayTest {
 protected:
  KeysTest() { consentAnswered = true; }  // the menus open without the first start's question
  platform::InputModule& input() { return *engine->module<platform::InputModule>(); }
  platform::FocusNavigator& focus() { return engine->module<platform::UiModule>()->focus(); }
  // Gives the scene path of the focused button, or "(none)" when nothing has focus, so a failed
  // comparison prints a readable value instead of following a null pointer.
  std::string focused() {
    const platform::Button* b = focus().focused();
    return b ? b->node()->path() : "(none)";
  }
  // A key pressed and released as a person taps it, with a frame each way.
  void tap(const char* key) {
    // The press gets a frame of its own before the release, so code that looks at the keys once a
    // frame sees it held. What a test checks after tap() is the state two frames after the press.
    input().setKey(key, true);
    engine->step();
    input().setKey(key, false);
    engine->step();
  }
  void openMenus() {
    loadScene("Menus");
    engine->stepFrames(2);
  }
};

// One continuous walk: each key acts on the focus the previous one left, so the steps can't be
// reordered or dropped.
TEST_F(KeysTest, TheMenusAreWalkedWithTheKeysAlone) {
  openMenus();
  EXPECT_EQ(focused(), "/Canvas/MainMenu/Play");
  tap("return");
  EXPECT_TRUE(activeAt("/Canvas/VehicleSelection"));
  EXPECT_EQ(focused(), "/Canvas/VehicleSelection/PlayNext");
  tap("escape");
  EXPECT_FALSE(activeAt("/Canvas/VehicleSelection"));
  EXPECT_EQ(focused(), "/Canvas/MainMenu/Play") << "back on the main menu, the button that opened the garage";
  // This route is counted from Play, so it holds only because Esc gave Play the focus back.
  tap("down");
  tap("left");
  tap("down");
  EXPECT_EQ(focused(), "/Canvas/MainMenu/Controls");
  tap("space");
  EXPECT_TRUE(activeAt("/Canvas/Controls"));
  tap("escape");
  EXPECT_FALSE(activeAt("/Canvas/Controls"));
  tap("escape");
  EXPECT_TRUE(activeAt("/Canvas/ExitDialog")) << "Esc on the main menu asks to exit";
  EXPECT_EQ(focused(), "/Canvas/ExitDialog/No");
}

// The page shows its table as three separate texts, so row i must sit on line i of all three to
// read across correctly.
TEST_F(KeysTest, TheControlsPageListsEveryRowOfTheControlsTable) {
  openMenus();
  findButton("CONTROLS")->click();
  engine->step();
  const auto rows = platform::Input::bindings();
  const auto actions = lines(textAt("/Canvas/Controls/Actions"));
  const auto keys = lines(textAt("/Canvas/Controls/Keys"));
  const auto pad = lines(textAt("/Canvas/Controls/Pad"));
  // These are ASSERTs because the loop indexes every column up to rows.size(); a shorter column
  // would be read past its end.
  ASSERT_EQ(actions.size(), rows.size());
  ASSERT_EQ(keys.size(), rows.size());
  ASSERT_EQ(pad.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(actions[i], rows[i].does);
    EXPECT_EQ(keys[i], platform::Input::keysText(rows[i]));
    EXPECT_EQ(pad[i], platform::Input::padText(rows[i]));
  }
  // The loop compares the page with the same functions that format the keys, so a wrong format
  // could pass there. These fixed strings pin the wording itself.
  for (const char* shown : {"F1", "F11, Alt+Return", "Backspace", "C, CAMERA button"})
    EXPECT_NE(std::find(keys.begin(), keys.end(), shown), keys.end()) << shown;
}

TEST_F(KeysTest, TheSettingsButtonStepsTheOnScreenControlsThroughAutoOnOff) {
  openMenus();
  findButton("SETTINGS")->click();
  engine->step();
  const char* label = "/Canvas/Settings/OnScreenControls/Label";
  EXPECT_EQ(textAt(label), "ON-SCREEN CONTROLS: AUTO");
  for (const char* next : {"ON", "OFF", "AUTO"}) {
    // No frame is stepped after the click, so the label and the mode must both change within
    // click() itself.
    node("/Canvas/Settings/OnScreenControls")->getComponent<platform::Button>()->click();
    EXPECT_EQ(textAt(label), std::string("ON-SCREEN CONTROLS: ") + next);
    EXPECT_STREQ(GTTouchControls::modeName(GTTouchControls::mode()), next);
  }
}

TEST_F(KeysTest, TheSettingsButtonStepsTheTrafficThroughOffLowNormal) {
  openMenus();
  findButton("SETTINGS")->click();
  engine->step();
  const char* label = "/Canvas/Settings/Traffic/Label";
  EXPECT_EQ(textAt(label), "TRAFFIC: NORMAL");
  // The setting starts at NORMAL, the end of the cycle, so the first click wraps to OFF and the
  // third returns to the start.
  for (const char* next : {"OFF", "LOW", "NORMAL"}) {
    node("/Canvas/Settings/Traffic")->getComponent<platform::Button>()->click();
    EXPECT_EQ(textAt(label), std::string("TRAFFIC: ") + next);
    EXPECT_STREQ(traffic::densityName(traffic::density()), next);
  }
}

TEST_F(KeysTest, EscPausesReturnPressesTheFocusedButtonAndWhileDrivingNothingIsFocused) {
  openLevel(4);
  engine->step();
  EXPECT_EQ(focused(), "/Canvas/Objective/OKBtn");
  tap("return");
  // The objective holds the time scale at 0, so 1.0 shows that play has started.
  ASSERT_EQ(platform::Time::timeScale(), 1.0) << "Return pressed OK";
  EXPECT_FALSE(focus().engaged()) << "PAUSE, OBJECTIVE and CAMERA are left to the pointer";
  // In the menus Space presses the focused button, so a focus left on PAUSE here would stop the
  // game when the player brakes.
  tap("space");
  EXPECT_EQ(platform::Time::timeScale(), 1.0) << "Space is the hand brake, not a button";
  tap("escape");
  ASSERT_TRUE(activeAt("/Canvas/Panel"));
  EXPECT_EQ(focused(), "/Canvas/Panel/CommonBtn");
  tap("escape");
  EXPECT_FALSE(activeAt("/Canvas/Panel")) << "on the pause panel Esc is CONTINUE";
  EXPECT_EQ(platform::Time::timeScale(), 1.0);

  click("OBJECTIVE");
  engine->step();
  ASSERT_TRUE(activeAt("/Canvas/ObjectiveReview"));
  // tap() steps two frames, so a PAUSE set off by the same press, at once or a frame later, would
  // show in the checks below.
  tap("escape");
  EXPECT_FALSE(activeAt("/Canvas/ObjectiveReview")) << "Esc closes the objective";
  EXPECT_FALSE(activeAt("/Canvas/Panel")) << "the same Esc must not then press PAUSE";
  EXPECT_EQ(platform::Time::timeScale(), 1.0);
}

TEST_F(KeysTest, TouchControlsStayHiddenUntilATouchAndAKeyHidesThemAgain) {
  const char* steer = "/Canvas/DrivingUI/Controls/Steer";
  openLevel(4);
  startPlay();
  ASSERT_TRUE(activeAt("/Canvas/DrivingUI"));
  EXPECT_FALSE(activeAt(steer));
  EXPECT_FALSE(activeAt("/Canvas/DrivingUI/Controls/Accelerator"));
  EXPECT_TRUE(activeAt("/Canvas/DrivingUI/Controls/CameraBtn")) << "only the touch controls hide";
  // Only the device is reported, with no touch position, so the controls must appear from that
  // alone.
  input().noteDevice(platform::InputModule::Device::Touch);
  engine->step();
  EXPECT_TRUE(activeAt(steer));
  tap("w");
  EXPECT_FALSE(activeAt(steer)) << "a keyboard plays again";

  // The first two cases set the device against the setting: On shows the controls to a keyboard
  // player, and Off hides them even after a touch. Auto follows the device, and a gamepad hides
  // them.
  struct Case {
    GTTouchControls::Mode setting;
    platform::InputModule::Device last;
    bool shown;
  };
  using D = platform::InputModule::Device;
  using M = GTTouchControls::Mode;
  for (const Case& c : {Case{M::On, D::Keyboard, true}, Case{M::Off, D::Touch, false}, Case{M::Auto, D::Gamepad, false}}) {
    GTTouchControls::setMode(c.setting);
    openLevel(4);
    startPlay();
    // Noted after play starts, so it is the latest device when the next frame decides what to
    // show.
    input().noteDevice(c.last);
    engine->step();
    EXPECT_EQ(activeAt(steer), c.shown) << GTTouchControls::modeName(c.setting);
  }
}

// The driving hint names the device in hand: the pad's buttons once a pad button was pressed
// (the input script's pad, as `T pad a press` feeds it), the keys again after a key.
TEST_F(KeysTest, TheDrivingHintShowsThePadsButtonsWhileAPadPlays) {
  const char* hint = "/Canvas/DrivingUI/Controls/Keys";
  openLevel(4);
  startPlay();
  // The whole hint is kept, so the last check proves that every part of it comes back, not just
  // the brake.
  const std::string keys = textAt(hint);
  EXPECT_NE(keys.find("SPACE: BRAKE"), std::string::npos) << keys;
  platform::Input::PadState pad;
  pad[platform::Input::PadButton::A] = true;
  input().setPad(platform::InputModule::kScriptPad, pad);
  engine->step();
  // An empty state lets go of A. The hint is read after this, so it must stay on the pad with no
  // button held.
  input().setPad(platform::InputModule::kScriptPad, {});
  engine->step();
  EXPECT_NE(textAt(hint).find("A: BRAKE"), std::string::npos) << textAt(hint);
  // The pad's text must replace the key text, not stand beside it.
  EXPECT_EQ(textAt(hint).find("SPACE"), std::string::npos) << textAt(hint);
  tap("w");
  EXPECT_EQ(textAt(hint), keys) << "a keyboard plays again";
}

}  // namespace
