// Entering and leaving a vehicle: input only while entered, the vehicle's cameras, the hand
// brake holding on a slope after exit; the visual wheels following suspension, steering and
// spin; bad vehicle fields refused at load.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/scene_data.h"
#include "tests/platform/vehicle_fixtures.h"

namespace {

using vehicletest::Road;

class VehicleControls : public ::testing::Test {
 protected:
  void TearDown() override {
    Road::axes(0, 0);
    Road::handBrakeKey(false);
  }
};

TEST_F(VehicleControls, InputDrivesOnlyWhileEntered) {
  struct Case {
    const char* name;
    bool enter, exitAgain;
    bool drives;
  };
  const Case cases[] = {
      {"never entered", false, false, false},
      {"entered", true, false, true},
      {"entered, then left", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Road road("passenger_car");
    road.seconds(2);  // landed and settled
    if (c.enter) road.controller->EnterVehicle();
    if (c.exitAgain) {
      Road::axes(1, 0);
      road.seconds(1);  // rolling when it is left
      road.controller->ExitVehicle();
    }
    const glm::vec3 start = road.ground();
    Road::axes(1, 1);
    road.seconds(4);
    const float moved = glm::length(road.ground() - start);
    EXPECT_EQ(road.controller->isEntered(), c.enter && !c.exitAgain);
    if (c.drives) {
      EXPECT_GT(moved, 10.0f);
      EXPECT_GT(road.controller->throttle(), 0.0f);
      EXPECT_GT(road.controller->steering(), 0.9f);
    } else {
      EXPECT_LT(moved, c.exitAgain ? 3.0f : 0.01f) << "a left vehicle stops on its hand brake";
      EXPECT_EQ(road.controller->throttle(), 0.0f);
      EXPECT_EQ(road.controller->steering(), 0.0f);
      EXPECT_TRUE(road.controller->handBrakeEngaged());
      EXPECT_NEAR(road.controller->speedKmh(), 0.0f, 0.1f);
    }
  }
}

TEST_F(VehicleControls, TheHandBrakeKeyHoldsAndItsReleaseLetsGo) {
  Road road("city_bus");
  road.controller->EnterVehicle();
  road.seconds(1);
  EXPECT_FALSE(road.controller->handBrakeEngaged()) << "entered, the hand brake follows the key";
  Road::handBrakeKey(true);
  Road::axes(0.5f, 0);  // half throttle against the hand brake
  road.seconds(3);
  EXPECT_TRUE(road.controller->handBrakeEngaged());
  EXPECT_LT(std::abs(road.speed()), 0.5f);
  Road::handBrakeKey(false);
  road.seconds(3);
  EXPECT_GT(road.speed(), 5.0f);
}

TEST_F(VehicleControls, TheHandBrakeHoldsOnASlopeAfterExit) {
  struct Case {
    const char* prefab;
    bool exitVehicle;
    bool holds;
  };
  // A 10% grade: entered with no key down, the hand brake is off and the vehicle rolls back,
  // which shows the slope is steep enough to matter.
  const Case cases[] = {
      {"city_bus", true, true},
      {"passenger_car", true, true},
      {"city_bus", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prefab) + (c.exitVehicle ? " left" : " entered"));
    Road road(c.prefab, 5.7f);
    road.wrap = false;
    road.controller->EnterVehicle();
    if (c.exitVehicle) road.controller->ExitVehicle();
    road.seconds(2);  // settled on its springs
    const glm::vec3 start = road.vehicle->position();
    road.seconds(20);
    const float moved = glm::length(road.vehicle->position() - start);
    if (c.holds)
      EXPECT_LT(moved, 0.05f);
    else
      EXPECT_GT(moved, 2.0f);
  }
}

TEST_F(VehicleControls, EnterShowsTheCameraAtItsIndexAndExitHidesThemAll) {
  Road road("city_bus");
  auto* vc = road.controller;
  ASSERT_EQ(vc->cameras.size(), 2u);
  const auto shown = [&] {
    std::string out;
    for (const auto& camera : vc->cameras) out += camera->activeSelf() ? "1" : "0";
    return out;
  };
  EXPECT_EQ(shown(), "00");
  vc->EnterVehicle();
  EXPECT_EQ(shown(), "10");
  vc->ChangeCamera();
  EXPECT_EQ(vc->currentCameraIndex, 1);
  EXPECT_EQ(shown(), "01");
  vc->ExitVehicle();
  EXPECT_EQ(shown(), "00");
  vc->ChangeCamera();  // while outside: the index moves, nothing shows
  EXPECT_EQ(vc->currentCameraIndex, 0);
  EXPECT_EQ(shown(), "00");
  vc->ChangeCamera();
  vc->EnterVehicle();
  EXPECT_EQ(shown(), "01") << "the index is kept across exits";
}

TEST_F(VehicleControls, WheelsFollowSuspensionSteeringAndSpin) {
  Road road;
  road.wrap = false;
  // A 10 cm plank under the front left wheel only.
  auto* plank = platform::Node::create("Plank");
  plank->setPosition({-1.05f, 0.05f, 3.3f});
  plank->addComponent<platform::BoxCollider>()->size = {0.6f, 0.1f, 1.0f};
  auto* vc = road.place("city_bus", {0, 1.0f, 0});  // dropped from a metre up
  ASSERT_TRUE(vc);
  auto wheel = [&](size_t i) { return vc->wheels[i].node.get(); };
  const auto rise = [&](size_t i) { return wheel(i)->localPosition().y - vc->wheels[i].position.y; };
  road.steps(3);
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(rise(i), 0.0f, 1e-3f) << "in the air the springs hang unloaded";
  road.seconds(4);
  const float sag = 9.81f / (4 * vc->suspension.stiffness);
  EXPECT_NEAR(rise(1), sag, 0.04f) << "standing, each spring holds its share of the weight";
  EXPECT_NEAR(rise(3), sag, 0.06f);
  // A body on four springs shares a raised corner out, so the wheel on the plank sits higher
  // than its neighbour on the same axle by part of the plank's height (at most half).
  EXPECT_GT(rise(0) - rise(1), 0.02f) << "the wheel on the plank rides higher";
  EXPECT_LT(rise(0) - rise(1), 0.06f);
  for (size_t i = 0; i < 4; ++i) EXPECT_LT(rise(i), vc->suspension.travel - 0.02f) << "clear of the bump stop";

  vc->EnterVehicle();
  Road::axes(0.4f, 1);
  road.seconds(1.5);
  const auto yaw = [&](size_t i) { return platform::quatToEuler(wheel(i)->localRotation()).y; };
  EXPECT_NEAR(yaw(0), vc->maxSteerAngle, 1.0f) << "front wheels at full lock, to the right";
  EXPECT_NEAR(yaw(2), 0.0f, 0.5f) << "rear wheels do not steer";
  // Rolling forwards, the top of a wheel moves forwards: its local up turns towards +Z by the
  // distance rolled over the radius.
  const glm::vec3 up = wheel(2)->localRotation() * glm::vec3(0, 1, 0);
  const float before = std::atan2(up.z, up.y);
  road.steps(1);
  const glm::vec3 up2 = wheel(2)->localRotation() * glm::vec3(0, 1, 0);
  const float spin = std::remainder(std::atan2(up2.z, up2.y) - before, 2 * 3.14159265f);
  const float expected = road.speed() / 3.6f * static_cast<float>(vehicletest::kStep) / vc->wheelRadius;
  EXPECT_NEAR(spin, expected, expected * 0.3f + 1e-3f);
  EXPECT_GT(spin, 0.0f);
}

TEST_F(VehicleControls, TheCentreOfMassSharesTheWeightBetweenTheAxles) {
  // Standing still, each axle carries the weight in proportion to the centre's distance from
  // the other axle, and each spring sags by its load: front share = (z - rear) / wheelbase.
  for (float z : {-1.0f, 0.0f, 1.5f}) {
    SCOPED_TRACE(z);
    Road road("city_bus");
    auto* vc = road.controller;
    vc->centerOfMass.z = z;
    road.seconds(4);
    const auto sag = [&](size_t i) { return vc->wheels[i].node->localPosition().y - vc->wheels[i].position.y; };
    const float front = vc->wheels[0].position.z, rear = vc->wheels[2].position.z;
    const float share = (z - rear) / (front - rear);
    const float frontSag = (sag(0) + sag(1)) / 2, rearSag = (sag(2) + sag(3)) / 2;
    EXPECT_NEAR(frontSag / (frontSag + rearSag), share, 0.04f);
  }
}

TEST_F(VehicleControls, AParkedVehicleStandsStillWhereverItsCentreOfMassIs) {
  // A shifted centre pitches the body on its springs; the vehicle must settle there and not
  // inch along the floor on the tyres' reading of that pitch as slip.
  for (const glm::vec3 offset : {glm::vec3(0), glm::vec3(0, -0.25f, 0.1f), glm::vec3(0, 0, 1), glm::vec3(0, 1, -1)}) {
    SCOPED_TRACE(offset.y + offset.z * 10);
    Road road("passenger_car");
    road.controller->centerOfMass = offset;
    road.seconds(2);
    const glm::vec3 start = road.ground();
    road.seconds(6);
    EXPECT_LT(glm::length(road.ground() - start), 0.01f);
  }
}

TEST_F(VehicleControls, BadVehicleFieldsFailTheLoad) {
  struct Case {
    const char* components;
    const char* error;
  };
  const std::string body = R"({"type": "Rigidbody"}, )";
  const std::string wheel = R"("wheels": [{"position": [0, -0.5, 0]}])";
  const Case cases[] = {
      {R"({"type": "VehicleController", "wheels": [{"position": [0, 0, 0]}]})",
       "VehicleController.Rigidbody: a vehicle's node needs one"},
      {R"({"type": "VehicleController"})", "VehicleController.wheels: a vehicle needs at least one wheel"},
      {R"({"type": "VehicleController", "wheelRadius": 0, WHEEL})", "VehicleController.wheelRadius: must be positive"},
      {R"({"type": "VehicleController", "suspension": {"stiffness": -1}, WHEEL})",
       "VehicleController.suspension.stiffness: must be positive"},
      {R"({"type": "VehicleController", "maxSteerAngle": 95, WHEEL})",
       "VehicleController.maxSteerAngle: steer angles must lie in 0..90 degrees"},
      {R"({"type": "VehicleController", "engineBraking": -0.1, WHEEL})",
       "VehicleController.drag: drag, rolling resistance and engine braking must not be negative"},
      {R"({"type": "VehicleController", "shiftDelay": -1, WHEEL})", "VehicleController.shiftDelay: must not be negative"},
      {R"({"type": "VehicleController", "cameras": ["."], "currentCameraIndex": 1, WHEEL})",
       "VehicleController.currentCameraIndex: 1 is outside the 1 cameras"},
  };
  Road road;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.components);
    std::string components = c.components;
    if (auto at = components.find("WHEEL"); at != std::string::npos) components.replace(at, 5, wheel);
    if (std::string(c.error).find("Rigidbody") == std::string::npos) components = body + components;
    const std::string text = R"({"nodes": [{"name": "Depot", "children": [{"name": "Bus", "components": [)" + components +
                             "]}]}]}";
    std::string error;
    auto parsed = platform::scene_data::parse(text, "depot.scene.json", &error);
    ASSERT_TRUE(parsed) << error;
    platform::Scene scene("depot");
    EXPECT_FALSE(platform::scene_data::build(*parsed, scene, &error));
    EXPECT_EQ(error, std::string("depot.scene.json: node \"/Depot/Bus\": ") + c.error);
  }
}

TEST_F(VehicleControls, AVehicleWhoseBodyIsRebuiltKeepsDriving) {
  Road road("passenger_car");
  road.controller->EnterVehicle();
  Road::axes(1, 0);
  road.seconds(2);
  auto* rb = road.vehicle->getComponent<platform::Rigidbody>();
  rb->angularDrag = 0.2f;  // a settings change: the physics module builds the body again
  road.seconds(2);
  EXPECT_GT(road.speed(), 40.0f);
  auto& module = *road.engine.module<platform::VehicleModule>();
  EXPECT_EQ(module.built(), 1);
  platform::destroy(road.vehicle);
  road.engine.step(vehicletest::kStep);
  road.engine.step(vehicletest::kStep);
  EXPECT_EQ(module.built(), 0) << "a destroyed vehicle leaves nothing behind";
}

// A bus held kinematic by the game (standing at a stop) waits quietly and drives again once it
// is let go; only a vehicle with no body at all is a set-up error.
TEST_F(VehicleControls, AKinematicHoldIsQuietAndLettingGoDrivesAgain) {
  Road road("passenger_car");
  road.controller->EnterVehicle();
  road.seconds(1);
  auto* rb = road.vehicle->getComponent<platform::Rigidbody>();
  platform::log::Capture log;
  rb->isKinematic = true;
  Road::axes(1, 0);
  road.seconds(1);
  rb->isKinematic = false;
  road.seconds(3);
  EXPECT_GT(road.speed(), 20.0f) << "driven again after the hold";
  for (const auto& e : log.entries()) EXPECT_NE(e.level, platform::log::Level::Error) << e.text;

  platform::destroy(rb);
  road.seconds(0.1);
  EXPECT_EQ(log.count("drives nothing: its node needs a Rigidbody"), 1u) << "said once";
}

}  // namespace

namespace {

using Gear = platform::VehicleController::Gear;

// S at speed brakes in Drive; only once the bus has stood for the shift delay does it engage
// Reverse and back away; W while reversing brakes, then Drive again. Off the pedal in Reverse
// engine braking stops it.
TEST_F(VehicleControls, BrakePedalStopsThenReversesAndTheGearShowsIt) {
  Road road("city_bus");
  auto* vc = road.controller;
  vc->EnterVehicle();
  road.seconds(1);
  EXPECT_EQ(vc->gear(), Gear::Neutral) << "nothing asked yet";
  Road::axes(1, 0);
  for (int i = 0; i < 30 * 50 && road.speed() < 30; ++i) road.step();
  EXPECT_EQ(vc->gear(), Gear::Drive);

  Road::axes(-1, 0);
  int stoodAt = -1, reversedAt = -1;
  for (int i = 0; i < 20 * 50 && reversedAt < 0; ++i) {
    road.step();
    if (stoodAt < 0 && std::abs(road.speed()) < 1.08f) stoodAt = i;  // 0.3 m/s
    if (vc->gear() == Gear::Reverse) reversedAt = i;
    if (reversedAt < 0) {
      EXPECT_GT(vc->brake(), 0.0f) << "step " << i << ": braking until it shifts";
      EXPECT_GT(road.speed(), -0.5f) << "step " << i << ": no backwards roll before Reverse";
    }
  }
  ASSERT_GE(stoodAt, 0);
  ASSERT_GE(reversedAt, 0) << "S held at a standstill engages Reverse";
  EXPECT_GE((reversedAt - stoodAt) * vehicletest::kStep, vc->shiftDelay - 0.03);
  road.seconds(8);
  EXPECT_LT(road.speed(), -10.0f) << "it reverses";
  EXPECT_GT(road.speed(), -vc->reverseSpeed - 1.0f);
  EXPECT_LT(vc->throttle(), 0.0f);

  Road::axes(0, 0);  // let go in Reverse: it stops by itself
  road.seconds(12);
  EXPECT_GT(road.speed(), -0.5f);
  EXPECT_EQ(vc->gear(), Gear::Reverse) << "coasting keeps the gear";

  Road::axes(-1, 0);
  road.seconds(3);
  Road::axes(1, 0);  // W while reversing: brakes, then Drive
  road.step();
  EXPECT_GT(vc->brake(), 0.0f);
  road.seconds(4);
  EXPECT_EQ(vc->gear(), Gear::Drive);
  EXPECT_GT(road.speed(), 5.0f);
  EXPECT_STREQ(platform::VehicleController::gearName(vc->gear()), "D");

  vc->ExitVehicle();
  EXPECT_EQ(vc->gear(), Gear::Neutral);
}

// A key tap at speed turns the wheels a little and briefly: the wheels move at the steering
// rate, come back twice as fast, and the lock is narrower at speed.
TEST_F(VehicleControls, AKeyTapAtSpeedIsASmallShortTurn) {
  Road road("city_bus");
  auto* vc = road.controller;
  vc->EnterVehicle();
  road.seconds(1);
  Road::axes(1, 0);
  for (int i = 0; i < 30 * 50 && road.speed() < 50; ++i) road.step();
  Road::axes(1, 1);
  road.steps(5);  // a 0.1 s tap
  const float peak = vc->steering();
  EXPECT_NEAR(peak, vc->steerRate * 0.1f, 0.02f);
  Road::axes(1, 0);
  int back = 0;
  while (vc->steering() > 0 && back < 50) road.step(), ++back;
  EXPECT_LE(back * vehicletest::kStep, 0.1 / 2 + 0.021) << "centring is twice as fast";
}

// placeAt: wherever and however the vehicle was, it stands at the pose asked, upright and
// still, and drives off from there.
TEST_F(VehicleControls, PlaceAtPutsItDownStandingAndItDrivesOn) {
  Road road("city_bus");
  road.wrap = false;
  auto* vc = road.controller;
  vc->EnterVehicle();
  road.seconds(1);
  Road::axes(1, 1);
  road.seconds(6);  // rolling and turning
  ASSERT_GT(road.speed(), 10.0f);
  const glm::quat facingEast = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  vc->placeAt({30, 1.75f, -40}, facingEast);
  EXPECT_EQ(vc->steering(), 0.0f);
  Road::axes(0, 0);
  road.seconds(2);
  const glm::vec3 p = road.vehicle->position();
  EXPECT_NEAR(p.x, 30, 0.2f);
  EXPECT_NEAR(p.z, -40, 0.2f);
  EXPECT_LT(std::abs(road.speed()), 0.5f);
  const glm::vec3 forward = road.vehicle->rotation() * glm::vec3(0, 0, 1);
  const glm::vec3 up = road.vehicle->rotation() * glm::vec3(0, 1, 0);
  EXPECT_GT(forward.x, 0.99f);
  EXPECT_GT(up.y, 0.99f);
  Road::axes(1, 0);
  road.seconds(3);
  EXPECT_GT(road.vehicle->position().x, 35.0f) << "drives off east";
}

}  // namespace
