// The on-screen joystick and pedals: canvas pointer events (what the mouse and touch give) drive
// the named axes; what covers a control takes the press; a hidden control lets go.
#include <gtest/gtest.h>

#include "platform/core/node.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/on_screen_controls.h"
#include "tests/platform/core_fixtures.h"

namespace {

using platform::Node;
using platform::OnScreenPedal;
using platform::OnScreenStick;

class OnScreenControls : public ::testing::Test {
 protected:
  void SetUp() override {
    // The screen has the same size as the canvas rectangle below, so pointer positions and control
    // positions can be written in the same numbers.
    ui().setScreen({1920, 1080});
    canvas = Node::create("Canvas");
    platform::addRectTransform(canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1920, 1080});
    // A 400 x 400 stick whose centre is at (300, 300) on the screen, a pedal at (1700, 200).
    stickNode = control("Stick", {300, 300}, {400, 400});
    stick = stickNode->addComponent<OnScreenStick>();
    pedal = control("Throttle", {1700, 200}, {200, 200})->addComponent<OnScreenPedal>();
    core.engine.step();  // laid out
  }
  // The centre is measured from the canvas's lower left corner, with y growing upwards. The
  // control gets an image, which is enough to take a press even with no other component: the cover
  // in a later test relies on that.
  Node* control(const char* name, glm::vec2 centre, glm::vec2 size) {
    Node* n = Node::create(name, canvas);
    platform::addRectTransform(n, {0, 0}, {0, 0}, centre, size);
    n->addComponent<platform::Image>();
    return n;
  }
  platform::UiModule& ui() { return *core.engine.module<platform::UiModule>(); }
  static float axis(const char* name) { return platform::Input::getAxis(name); }

  coretest::CoreEngine core;
  Node* canvas = nullptr;
  Node* stickNode = nullptr;
  OnScreenStick* stick = nullptr;
  OnScreenPedal* pedal = nullptr;
};

// The axis value is the offset from the centre divided by the 200 radius: (400 - 300) / 200 = 0.5.
// The far point is 1000 away on both axes, so its direction is kept and its length cut to 1, which
// gives -0.70711 each.
TEST_F(OnScreenControls, TheStickFollowsAHeldPointerInsideItsCircle) {
  const struct {
    const char* name;
    glm::vec2 point;
    float horizontal, vertical;
  } moves[] = {
      {"halfway right", {400, 300}, 0.5f, 0.0f},
      {"up to the rim", {300, 500}, 0.0f, 1.0f},
      {"far out, down-left: kept inside the circle", {-700, -700}, -0.70711f, -0.70711f},
      {"back at the centre", {300, 300}, 0.0f, 0.0f},
  };
  // One press at the centre serves all the moves. The pointer is not released between rows, so the
  // far row also shows that leaving the circle doesn't end the hold.
  ui().pointerDown({300, 300});
  core.engine.step();
  for (const auto& m : moves) {
    SCOPED_TRACE(m.name);
    ui().pointerMove(m.point);
    core.engine.step();
    EXPECT_NEAR(axis("Horizontal"), m.horizontal, 1e-4f);
    EXPECT_NEAR(axis("Vertical"), m.vertical, 1e-4f);
  }
  // The stick is first pulled to the rim, since the last row left it at the centre and a release
  // from there would prove nothing.
  ui().pointerMove({500, 300});
  ui().pointerUp({500, 300});
  core.engine.step();
  EXPECT_EQ(axis("Horizontal"), 0.0f) << "the release puts the stick back at rest";
}

TEST_F(OnScreenControls, ALookStickGivesTheLookAxesAndLeavesMovementAlone) {
  // The names are changed before the press, so the stick writes to these axes from the first frame
  // of the hold.
  stick->axisX = "Joystick Look X";
  stick->axisY = "Joystick Look Y";
  ui().pointerDown({450, 300});
  core.engine.step();
  EXPECT_FLOAT_EQ(axis("Joystick Look X"), 0.75f);
  EXPECT_EQ(axis("Horizontal"), 0.0f);
}

TEST_F(OnScreenControls, APedalHoldsItsValueWhilePressed) {
  ui().pointerDown({1700, 200});
  core.engine.step();
  EXPECT_EQ(axis("Vertical"), 1.0f);
  EXPECT_TRUE(pedal->held());
  ui().pointerUp({1000, 900});  // released anywhere
  core.engine.step();
  EXPECT_EQ(axis("Vertical"), 0.0f);
}

TEST_F(OnScreenControls, WhatCoversAControlTakesThePress) {
  // The cover reaches from 0 to 600 on both axes, so it hides the whole stick, including the point
  // pressed below.
  Node* cover = control("Dimmer", {300, 300}, {600, 600});  // drawn after the stick: on top
  core.engine.step();
  ui().pointerDown({400, 300});
  core.engine.step();
  EXPECT_EQ(axis("Horizontal"), 0.0f) << "a press through an image on top reached the stick";
  // The first press is ended before the cover goes, so the next one is a new press that looks for
  // its target again.
  ui().pointerUp({400, 300});
  cover->setActive(false);
  core.engine.step();
  ui().pointerDown({400, 300});
  core.engine.step();
  EXPECT_FLOAT_EQ(axis("Horizontal"), 0.5f);
}

TEST_F(OnScreenControls, AControlHiddenWhileHeldLetsGo) {
  ui().pointerDown({450, 300});
  core.engine.step();
  ASSERT_FLOAT_EQ(axis("Horizontal"), 0.75f);
  stickNode->setActive(false);
  core.engine.step();
  EXPECT_EQ(axis("Horizontal"), 0.0f) << "a stick that went away mid-drag kept steering";
  // If the stick still followed this pointer, the move would give (100 - 300) / 200 = -1. The late
  // release must do no harm either.
  ui().pointerMove({100, 300});
  ui().pointerUp({100, 300});
  core.engine.step();
  EXPECT_EQ(axis("Horizontal"), 0.0f);
}

}  // namespace
