// The on-foot look camera: the look stick's curve and dead zone, and the rig's turning, clamps,
// pause and first look, on a small rig built in code.
#include <gtest/gtest.h>

#include "game/cameras/camera_math.h"
#include "game/cameras/follow_cameras.h"
#include "game/cameras/look_camera.h"
#include "platform/input/input.h"
#include "platform/physics/colliders.h"
#include "tests/game/game_fixture.h"

namespace {

using platform::Node;
namespace in = platform::Input::internal;

class LookCameraTest : public gametest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    build();
  }
  void build() {
    holder = Node::create("Holder");
    rig = Node::create("Rig", holder);
    follow = rig->addComponent<smoothFollowPosition>();
    input = rig->addComponent<InputControl>();
    look = rig->addComponent<SmoothMouseLook>();
  }
  // A fresh engine and rig (for cases that need a clean clock).
  void rebuild() {
    startEngine();
    build();
  }
  void stick(float x, float y) {
    in::setAxis("Joystick Look X", x);
    in::setAxis("Joystick Look Y", y);
  }
  void mouse(float x, float y) {
    in::setAxis("Mouse X", x);
    in::setAxis("Mouse Y", y);
  }
  float yaw() const { return rig->eulerAngles().y; }

  Node* holder = nullptr;
  Node* rig = nullptr;
  smoothFollowPosition* follow = nullptr;
  InputControl* input = nullptr;
  SmoothMouseLook* look = nullptr;
};

// At 60 frames per second with the default gains: the curve is v x |v|, then the dead zone
// (0.2) cuts and rescales; the mouse adds raw movement, touch mode a raw 10 x stick instead.
TEST_F(LookCameraTest, LookStickCurveDeadZoneAndModes) {
  struct Case {
    const char* name;
    bool touch;
    float stickX, mouseX;
    float lookInputX, lookX;
  } cases[] = {
      {"0.4 is inside the dead zone after the curve", false, 0.4f, 0.0f, 0.0f, 0.0f},
      {"so only the mouse turns", false, 0.4f, 0.7f, 0.0f, 0.7f},
      {"full deflection reads 1", false, 1.0f, 0.0f, 1.0f, 1.0f},
      {"the sign is kept", false, -0.5f, 0.0f, -0.0625f, -0.0625f},
      {"just past the zone", false, 0.5f, 0.0f, 0.0625f, 0.0625f},
      {"touch: any deflection turns", true, 0.4f, 0.7f, 0.0f, 4.0f},
      {"touch: full deflection", true, 1.0f, 0.0f, 1.0f, 11.0f},
      {"touch: the other way", true, -1.0f, 0.0f, -1.0f, -11.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    input->mobileInput = c.touch;
    stick(c.stickX, 0);
    mouse(c.mouseX, 0);
    engine->stepFrames(3);  // at least one physics step
    EXPECT_NEAR(input->lookInput.x, c.lookInputX, 1e-4f);
    EXPECT_NEAR(input->lookX, c.lookX, 1e-4f);
    EXPECT_NEAR(input->lookY, 0.0f, 1e-6f);
  }
}

TEST_F(LookCameraTest, TheDeadZoneIsRadial) {
  // 0.15 on each axis is 0.212 long: outside the zone, though each axis alone is inside it.
  const glm::vec2 v = input->applyDeadzone({0.15f, 0.15f});
  EXPECT_GT(v.x, 0.0f);
  EXPECT_NEAR(v.x, v.y, 1e-6f);
  EXPECT_NEAR(glm::length(v), (std::sqrt(0.045f) - 0.2f) / 0.8f, 1e-5f);
  EXPECT_EQ(input->applyDeadzone({0.15f, 0.0f}), glm::vec2(0.0f));
  engine->step();
  EXPECT_NEAR(input->AccelerateInput(-0.5f), -0.25f, 1e-5f);
  input->accelerationSpeedSmoothF = 2;
  EXPECT_NEAR(input->AccelerateInput(-0.5f), -0.5f, 1e-5f);
}

TEST_F(LookCameraTest, PitchStopsAt85BothWaysAndTheYawWrapsAFullTurn) {
  input->setEnabled(false);  // look values set by hand
  struct Case {
    float lookX, lookY;
    bool invert;
    float rotationY;
  } cases[] = {{0, 5, false, 85}, {0, -5, false, -85}, {0, 5, true, -85}, {0, -5, true, 85}};
  for (const auto& c : cases) {
    look->rotationY = 0;
    look->invertVerticalLook = c.invert;
    input->lookX = c.lookX;
    input->lookY = c.lookY;
    engine->stepFrames(30);  // 5 x 4 = 20 degrees a frame
    EXPECT_FLOAT_EQ(look->rotationY, c.rotationY);
  }
  look->rotationX = 350;
  input->lookX = 2.5f;  // 10 degrees a frame
  input->lookY = 0;
  engine->step();
  EXPECT_NEAR(look->rotationX, 0.0f, 1e-4f);
  engine->step();
  EXPECT_NEAR(look->rotationX, 10.0f, 1e-4f);
  EXPECT_NEAR(look->horizontalDelta, 10.0f, 1e-4f);
}

TEST_F(LookCameraTest, TheRigTurnsSmoothlyToTheLookAndNeverRolls) {
  input->setEnabled(false);
  holder->setEulerAngles({0, 0, 30});  // a tilted parent
  engine->stepFrames(10);  // the first 0.1 s of game time sets the rotation at once
  input->lookX = 22.5f;  // 90 degrees in one frame
  engine->step();
  // 0.35 of the remaining turn per frame at 60 frames per second.
  EXPECT_NEAR(yaw(), 90.0f * 0.35f, 0.5f);
  input->lookX = 0;
  engine->stepFrames(60);
  EXPECT_NEAR(camera_math::deltaAngle(90.0f, yaw()), 0.0f, 0.05f);
  EXPECT_NEAR(camera_math::deltaAngle(0.0f, rig->eulerAngles().z), 0.0f, 1e-3f);
}

TEST_F(LookCameraTest, TheBlendRunsAtTheRealTimeRateAtHalfTimeScale) {
  for (double scale : {1.0, 0.5}) {
    SCOPED_TRACE(scale);
    rebuild();
    platform::Time::setTimeScale(scale);
    input->setEnabled(false);
    engine->stepFrames(20);  // past the first 0.1 s of game time, which sets the rotation at once
    look->rotationX = 90;
    engine->step();
    EXPECT_NEAR(yaw(), 90.0f * 0.35f, 0.5f);
  }
}

TEST_F(LookCameraTest, AtTimeScaleZeroTheCursorIsFreedAndTheCameraStays) {
  input->setEnabled(false);
  platform::Input::setCursorLocked(true);
  platform::Input::setCursorVisible(false);
  engine->step();
  EXPECT_TRUE(platform::Input::cursorLocked());
  platform::Time::setTimeScale(0);
  input->lookX = 10;
  engine->stepFrames(5);
  EXPECT_FALSE(platform::Input::cursorLocked());
  EXPECT_TRUE(platform::Input::cursorVisible());
  EXPECT_FLOAT_EQ(look->rotationX, 0.0f);
  EXPECT_NEAR(camera_math::deltaAngle(0.0f, yaw()), 0.0f, 1e-4f);
}

TEST_F(LookCameraTest, FirstLookFacesTheWayTheCharacterFaces) {
  input->setEnabled(false);
  Node* character = Node::create("Character");
  character->setEulerAngles({0, 90, 0});
  follow->target = character;
  engine->step();
  look->rotationX = 15;  // yaw accumulated before the level started
  look->SetCameraFirstLook();
  engine->stepFrames(60);
  EXPECT_NEAR(camera_math::deltaAngle(105.0f, yaw()), 0.0f, 0.05f);
  EXPECT_FLOAT_EQ(look->rotationX, 15.0f);  // the accumulated angles stay
}

TEST_F(LookCameraTest, DzAimingIgnoresTheLookAndThirdPersonLeavesTheNode) {
  input->setEnabled(false);
  look->dzAiming = true;
  input->lookX = 5;
  engine->stepFrames(3);
  EXPECT_FLOAT_EQ(look->rotationX, 0.0f);
  look->dzAiming = false;
  look->thirdPerson = true;
  engine->stepFrames(3);
  EXPECT_GT(look->rotationX, 0.0f);
  EXPECT_NEAR(camera_math::deltaAngle(0.0f, yaw()), 0.0f, 1e-4f);
}

TEST_F(LookCameraTest, ABodyOnTheRigCannotSpinIt) {
  auto* body = rig->addComponent<platform::Rigidbody>();
  body->useGravity = false;
  engine->step();
  EXPECT_TRUE(body->freezeRotationX && body->freezeRotationY && body->freezeRotationZ);
}

TEST_F(LookCameraTest, TheLatestInputComponentIsTheInstance) {
  engine->step();
  EXPECT_EQ(InputControl::instance.get(), input);
  auto* second = Node::create("Other")->addComponent<InputControl>();
  engine->step();
  EXPECT_EQ(InputControl::instance.get(), second);
}

}  // namespace
