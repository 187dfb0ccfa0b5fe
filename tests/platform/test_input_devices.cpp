// Input devices: the gamepad's mapping onto the named axes and keys (a table over the pure
// mapping), how device sources and keys share an axis, and a real SDL game controller (SDL's
// virtual joystick) plugged in, moved, pressed and pulled out through the devices module.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <string>

#include "platform/input/bindings.h"
#include "platform/input/gamepad.h"
#include "platform/input/input.h"
#include "platform/input/sdl_devices.h"
#include "platform/runtime/runtime.h"

namespace {

using platform::InputModule;
using platform::Input::PadAxes;
using platform::Input::PadButton;
using platform::Input::PadState;

// Tests the way from a device to the named axes and keys at three levels. A table feeds made-up
// pad states to the pure mapping and compares the four axes it returns. Another test writes keys,
// device values and a scripted value into the input module to see which one an axis reports. The
// fixture at the end moves a virtual SDL joystick, passes SDL's events to the devices module and
// steps the engine, so a change to the pad must be pumped before Input is read.
struct PadCase {
  const char* name;
  PadState pad;
  PadAxes expected;
};

// Stick y is negative when pushed up, as in SDL, and the mapping turns the sign round: leftY -1
// gives vertical 1. Triggers rest at 0 and are 1 when fully pressed.
PadState pad(float lx, float ly, float rx, float ry, float lt = 0, float rt = 0) {
  PadState p;
  p.leftX = lx;
  p.leftY = ly;
  p.rightX = rx;
  p.rightY = ry;
  p.leftTrigger = lt;
  p.rightTrigger = rt;
  return p;
}

// Works on its own copy of the state, so calls can be nested in the table without touching another
// row.
PadState withButton(PadState p, PadButton b) {
  p[b] = true;
  return p;
}

class PadMapping : public ::testing::TestWithParam<PadCase> {};

TEST_P(PadMapping, GivesTheNamedAxes) {
  const PadAxes got = platform::Input::mapPadAxes(GetParam().pad);
  const PadAxes& want = GetParam().expected;
  // The tolerance covers float rounding and the shortened 0.70711 that the table uses for the
  // square root of one half.
  EXPECT_NEAR(got.horizontal, want.horizontal, 1e-4f);
  EXPECT_NEAR(got.vertical, want.vertical, 1e-4f);
  EXPECT_NEAR(got.lookX, want.lookX, 1e-4f);
  EXPECT_NEAR(got.lookY, want.lookY, 1e-4f);
}

// Just past the dead zone is just above 0: (0.575 - 0.15) / 0.85 = 0.5.
INSTANTIATE_TEST_SUITE_P(
    Table, PadMapping,
    ::testing::Values(PadCase{"AtRest", pad(0, 0, 0, 0), {0, 0, 0, 0}},
                      PadCase{"DriftInsideTheDeadZone", pad(0.1f, -0.1f, 0, 0), {0, 0, 0, 0}},
                      PadCase{"HalfwayPastTheDeadZone", pad(0.575f, 0, 0, 0), {0.5f, 0, 0, 0}},
                      PadCase{"StickUpIsForward", pad(0, -1, 0, 0), {0, 1, 0, 0}},
                      PadCase{"DiagonalStaysInsideTheCircle", pad(1, -1, 0, 0), {0.70711f, 0.70711f, 0, 0}},
                      PadCase{"DpadBeatsAGentleStick", withButton(pad(0.3f, 0, 0, 0), PadButton::DpadLeft), {-1, 0, 0, 0}},
                      PadCase{"DpadDownIsBack", withButton(pad(0, 0, 0, 0), PadButton::DpadDown), {0, -1, 0, 0}},
                      PadCase{"RightTriggerIsThrottle", pad(0, 0, 0, 0, 0, 0.6f), {0, 0.6f, 0, 0}},
                      PadCase{"LeftTriggerIsBrake", pad(0, 0, 0, 0, 1, 0), {0, -1, 0, 0}},
                      PadCase{"BothTriggersCancelAndTheStickDrives", pad(0, -0.575f, 0, 0, 1, 1), {0, 0.5f, 0, 0}},
                      PadCase{"LookStickIsRawWithUpPositive", pad(0, 0, 0.05f, -0.4f), {0, 0, 0.05f, 0.4f}}),
    [](const auto& info) { return std::string(info.param.name); });

// A null result means the button has no key, so a caller must test for it before using the text.
TEST(PadButtons, PressTheGamesKeys) {
  EXPECT_STREQ(platform::Input::padButtonKey(PadButton::Start), "escape");
  EXPECT_STREQ(platform::Input::padButtonKey(PadButton::A), "space");
  EXPECT_STREQ(platform::Input::padButtonKey(PadButton::X), "r");
  EXPECT_STREQ(platform::Input::padButtonKey(PadButton::Y), "c");
  EXPECT_EQ(platform::Input::padButtonKey(PadButton::DpadUp), nullptr) << "the d-pad drives, it presses no key";
}

// The controls table drives the pad: every pad button on a row presses a key of that row (A is
// the hand brake and presses the focused button, so both rows must hold "space"), and every
// action the code looks up has its row.
TEST(ControlsTable, EveryPadButtonPressesAKeyOfEachRowThatListsIt) {
  using platform::Input::Action;
  for (const auto& row : platform::Input::bindings())
    for (PadButton b : row.buttons) {
      if (b == PadButton::Count) continue;
      const char* key = platform::Input::padButtonKey(b);
      ASSERT_NE(key, nullptr) << row.does;
      EXPECT_TRUE(platform::Input::bindsKey(row, key)) << row.does << ": " << platform::Input::padButtonLabel(b)
                                                       << " presses " << key;
    }
  for (Action a : {Action::Press, Action::Back, Action::NextButton, Action::MoveFocus, Action::ResetVehicle})
    EXPECT_EQ(platform::Input::binding(a).action, a);
  EXPECT_STREQ(platform::Input::padButtonKey(PadButton::B), "escape");
  EXPECT_STREQ(platform::Input::padButtonKey(PadButton::Back), "backspace");
  EXPECT_EQ(platform::Input::keysText(platform::Input::binding(Action::Press)), "Return Space, mouse click");
  EXPECT_EQ(platform::Input::padText(platform::Input::binding(Action::Back)), "B");
}

TEST(AxisSources, TheStrongestDeviceWinsAndAScriptedValueOverridesThemAll) {
  platform::StandardEngine engine;
  auto& input = *engine.module<InputModule>();
  using S = InputModule::Source;
  input.setKey("right", true);
  input.setDeviceAxis(S::Gamepad, "Horizontal", 0.0f);
  EXPECT_EQ(input.axis("Horizontal"), 1.0f) << "a pad at rest must not mask a held key";
  // Strength is the size of the value whatever its sign: the held key's 1 beats 0.4, and once the
  // key is released -0.4 beats nothing at all.
  input.setDeviceAxis(S::Gamepad, "Horizontal", -0.4f);
  EXPECT_EQ(input.axis("Horizontal"), 1.0f);
  input.setKey("right", false);
  EXPECT_FLOAT_EQ(input.axis("Horizontal"), -0.4f);
  input.setDeviceAxis(S::Screen, "Horizontal", 0.9f);
  EXPECT_FLOAT_EQ(input.axis("Horizontal"), 0.9f);
  // The scripted value wins although 0.1 is weaker than the screen's 0.9. The device values are
  // kept beneath it, so clearing it brings 0.9 back.
  input.setAxis("Horizontal", 0.1f);
  EXPECT_FLOAT_EQ(input.axis("Horizontal"), 0.1f);
  input.clearAxis("Horizontal");
  EXPECT_FLOAT_EQ(input.axis("Horizontal"), 0.9f);
  input.setDeviceAxis(S::Screen, "Vertical", 7.0f);
  EXPECT_EQ(input.axis("Vertical"), 1.0f) << "device axes other than the mouse's are bounded";
  input.setDeviceAxis(S::Mouse, "Mouse X", 2.5f);
  EXPECT_EQ(input.axis("Mouse X"), 2.5f) << "mouse motion is not bounded";
}

// A real SDL game controller: SDL's virtual joystick, seen by SDL as a game controller, with
// its events read the way the window reads them and handed to the devices module.
class VirtualPad : public ::testing::Test {
 protected:
  void SetUp() override {
    devices = &engine.addModule<platform::InputDevicesModule>();
    // The fixture never starts SDL itself, so this is asked after the devices module has been
    // added. TearDown runs even when SetUp skips or fails, which is why it tests the handle and
    // the index first.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) GTEST_SKIP() << "no SDL game-controller support here";
    SDL_VirtualJoystickDesc desc;
    // Fields not set below, such as the optional callbacks, must be zero and not stack garbage.
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // With the full count of axes and buttons, each SDL controller constant is a valid index on
    // this device.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test pad";
    deviceIndex = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(deviceIndex, 0) << SDL_GetError();
    joystick = SDL_JoystickOpen(deviceIndex);  // the test's own handle, to move the pad
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    // Plugging in arrives as an SDL event, so the module knows the pad only after a pump; the
    // tests depend on the count of one.
    pump();
    ASSERT_EQ(devices->padCount(), 1u);
  }
  void TearDown() override {
    if (joystick) SDL_JoystickClose(joystick);
    if (deviceIndex >= 0) SDL_JoystickDetachVirtual(deviceIndex);
  }
  // What the window does between frames, then a frame.
  void pump() {
    // The queue is emptied before the step, so that the frame sees the changes made since the last
    // one.
    SDL_Event e;
    SDL_PumpEvents();
    while (SDL_PollEvent(&e)) devices->handle(e);
    engine.step();
  }
  // The new value is taken up when SDL next pumps its events, not at this call. A stick's full
  // range is that of a signed 16-bit number.
  void axis(SDL_GameControllerAxis a, Sint16 v) { SDL_JoystickSetVirtualAxis(joystick, a, v); }
  void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0); }

  platform::StandardEngine engine;
  // Borrowed from the engine, which owns the module; do not use it beyond the engine's life.
  platform::InputDevicesModule* devices = nullptr;
  int deviceIndex = -1;
  SDL_Joystick* joystick = nullptr;
};

TEST_F(VirtualPad, SticksTriggersAndStartReachTheNamedAxesAndKeys) {
  axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
  axis(SDL_CONTROLLER_AXIS_RIGHTY, -32767);
  pump();
  EXPECT_NEAR(platform::Input::getAxis("Horizontal"), 1.0f, 1e-3f);
  EXPECT_NEAR(platform::Input::getAxis("Joystick Look Y"), 1.0f, 1e-3f);
  axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  pump();
  EXPECT_EQ(platform::Input::getAxis("Horizontal"), 0.0f);
  EXPECT_NEAR(platform::Input::getAxis("Vertical"), -1.0f, 1e-3f) << "the left trigger brakes";

  button(SDL_CONTROLLER_BUTTON_START, true);
  pump();
  // Key-down and key-up are true for the frame of the change, so exactly one pump stands between
  // the button and the check.
  EXPECT_TRUE(platform::Input::getKeyDown("escape"));
  button(SDL_CONTROLLER_BUTTON_START, false);
  pump();
  EXPECT_TRUE(platform::Input::getKeyUp("escape"));
}

TEST_F(VirtualPad, BAndStartShareEscAndItIsHeldWhileEitherIs) {
  button(SDL_CONTROLLER_BUTTON_B, true);
  pump();
  EXPECT_TRUE(platform::Input::getKeyDown("escape"));
  EXPECT_EQ(platform::Input::lastDevice(), InputModule::Device::Gamepad);
  button(SDL_CONTROLLER_BUTTON_START, true);
  pump();
  button(SDL_CONTROLLER_BUTTON_B, false);
  pump();
  EXPECT_TRUE(platform::Input::getKey("escape")) << "start still holds it";
  button(SDL_CONTROLLER_BUTTON_START, false);
  button(SDL_CONTROLLER_BUTTON_BACK, true);
  pump();
  EXPECT_FALSE(platform::Input::getKey("escape"));
  EXPECT_TRUE(platform::Input::getKeyDown("backspace")) << "the pad's Back resets the vehicle";
}

// A finger on the screen is a touch; the mouse events SDL makes of it are left to the window.
TEST(TouchEvents, AFingerDownMakesTouchTheLastDeviceAndAKeyTakesItBack) {
  platform::StandardEngine engine;
  auto& devices = engine.addModule<platform::InputDevicesModule>();
  auto& input = *engine.module<InputModule>();
  EXPECT_EQ(input.lastDevice(), InputModule::Device::None);
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_FINGERDOWN;
  EXPECT_FALSE(devices.handle(e));
  EXPECT_EQ(input.lastDevice(), InputModule::Device::Touch);
  input.setKey("w", true);
  EXPECT_EQ(input.lastDevice(), InputModule::Device::Keyboard);
}

TEST_F(VirtualPad, PullingThePadOutPutsItsAxesAndKeysAtRest) {
  axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
  button(SDL_CONTROLLER_BUTTON_A, true);
  pump();
  ASSERT_TRUE(platform::Input::getKey("space"));
  // The handle and index are reset as they are released, so that TearDown does not close or detach
  // them a second time.
  SDL_JoystickClose(joystick);
  joystick = nullptr;
  SDL_JoystickDetachVirtual(deviceIndex);
  deviceIndex = -1;
  pump();
  EXPECT_EQ(devices->padCount(), 0u);
  EXPECT_EQ(platform::Input::getAxis("Joystick Look X"), 0.0f);
  EXPECT_FALSE(platform::Input::getKey("space")) << "a pad pulled out while A was held must not hold the handbrake";
}

// What --record writes comes from the controller's own events, as they change, by the names
// the input script reads.
TEST_F(VirtualPad, ARecorderSeesTheControllersChangesByName) {
  std::vector<std::string> seen;
  engine.module<platform::InputModule>()->setRecorder([&](const platform::DeviceInput& in) {
    using K = platform::DeviceInput::Kind;
    if (in.kind == K::PadButton) seen.push_back(std::string(in.name) + (in.down ? " down" : " up"));
    if (in.kind == K::PadAxis) seen.push_back(std::string(in.name) + " " + std::to_string(in.value).substr(0, 4));
    if (in.kind == K::Key) seen.push_back("key " + std::string(in.name) + (in.down ? " down" : " up"));
  });
  axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
  button(SDL_CONTROLLER_BUTTON_B, true);
  pump();
  button(SDL_CONTROLLER_BUTTON_B, false);
  pump();
  platform::Input::internal::setKey("w", true);       // the window's keys take this way
  platform::Input::internal::setKey("w", true);       // a repeat is no change
  platform::Input::internal::setKey("left shift", true);  // no behaviour or script reads it
  EXPECT_EQ(seen, (std::vector<std::string>{"leftx 1.00", "b down", "b up", "key w down"}));
  engine.module<platform::InputModule>()->setRecorder(nullptr);  // `seen` goes before the engine
}

}  // namespace
