// The camera behaviours on small scenes built in code: a vehicle with viewpoint mounts and a
// chase camera, the on-foot rig (follow, look input, look camera) and the wall-aware arm.
#include <gtest/gtest.h>

#include "game/cameras/camera_math.h"
#include "game/cameras/follow_cameras.h"
#include "game/cameras/look_camera.h"
#include "game/cameras/vehicle_camera.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "tests/game/game_fixture.h"

namespace {

using platform::Node;

float yawOf(const Node& n) { return n.eulerAngles().y; }

// A pitch/roll reading near 0 may come back as 359.99: compare on the circle.
void expectAngle(float actual, float expected, float tolerance = 0.05f) {
  EXPECT_NEAR(camera_math::deltaAngle(expected, actual), 0.0f, tolerance) << actual << " vs " << expected;
}

// A key pressed between frames: down for the next frame, released after it.
void tapKey(platform::Engine& engine, const char* key) {
  platform::Input::internal::setKey(key, true);
  engine.step();
  platform::Input::internal::setKey(key, false);
}

// A box wall that blocks rays, on `layer`.
Node* wall(const glm::vec3& at, const glm::vec3& size, int layer) {
  auto* n = Node::create("Wall");
  n->setPosition(at);
  n->setLayer(layer);
  n->addComponent<platform::BoxCollider>()->size = size;
  return n;
}

class CameraTest : public gametest::EngineTest {
 protected:
  // A bus with its second child holding `mounts` viewpoints, and a chase camera on it.
  template <class Camera = VehicleCamera>
  Camera* build(int mounts, size_t views) {
    bus = Node::create("Bus");
    Node::create("Body", bus);
    Node* holder = Node::create("Views", bus);
    for (int i = 0; i < mounts; ++i) {
      Node* v = Node::create("View" + std::to_string(i), holder);
      v->setLocalPosition({0, 2.0f + i, -3.0f - i});
      v->setLocalEulerAngles({10.0f * i, 0, 0});
    }
    auto* camera = Node::create("Camera")->addComponent<Camera>();
    camera->target = bus;
    camera->cameraSwitchView.resize(views);
    return camera;
  }
  Node* bus = nullptr;
};

TEST_F(CameraTest, StartTakesTheViewpointsFromTheVehiclesSecondChild) {
  auto* camera = build(2, 3);
  engine->step();
  ASSERT_EQ(camera->cameraSwitchView.size(), 3u);
  EXPECT_EQ(camera->cameraSwitchView[0].get(), bus->find("Views/View0"));
  EXPECT_EQ(camera->cameraSwitchView[1].get(), bus->find("Views/View1"));
  EXPECT_EQ(camera->cameraSwitchView[2].get(), nullptr);  // the bus has only two mounts
}

TEST_F(CameraTest, KeyCCyclesTheViewsAndBackToFollow) {
  auto* camera = build(3, 3);
  engine->step();
  std::vector<int> seen;
  for (int press = 0; press < 5; ++press) {
    tapKey(*engine, "c");
    seen.push_back(camera->Switch);
    EXPECT_FLOAT_EQ(camera->rotationSmooth, 1.4f);  // the key leaves the blend rate alone
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0, 1}));
}

// The scene's camera has three slots and a vehicle only two mounts (or one lost in between):
// the cycle visits the mounts there are, and a view set to a missing one follows the vehicle.
TEST_F(CameraTest, TheCycleNeverSelectsAMissingMount) {
  auto* camera = build(2, 3);
  engine->step();
  std::vector<int> seen;
  for (int press = 0; press < 4; ++press) {
    tapKey(*engine, "c");
    seen.push_back(camera->Switch);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1}));
  camera->cameraSwitchView[0].reset();  // a gap before the last mount
  camera->Switch = 0;
  camera->CameraSwitch();
  EXPECT_EQ(camera->Switch, 2);
  camera->CameraSwitch();
  EXPECT_EQ(camera->Switch, 0);

  camera->CameraSwitch(3);  // no mount: the camera follows instead of standing still
  engine->step();
  EXPECT_EQ(camera->Switch, 0);
  const glm::vec3 before = camera->node()->position();
  bus->setPosition(bus->position() + glm::vec3(0, 0, 20));
  engine->step();
  EXPECT_NEAR(camera->node()->position().z - before.z, 20.0f, 1e-3f);
}

TEST_F(CameraTest, SwitchOperationsSetTheBlendRateForViewTwoOfVehicleZero) {
  struct Case {
    int view;
    int vehicle;
    float rate;
  } cases[] = {{2, 0, 3.0f}, {1, 0, 1.4f}, {3, 0, 1.4f}, {0, 0, 1.4f}, {2, 1, 1.4f}};
  auto* camera = build(3, 3);
  engine->step();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "view " << c.view << " vehicle " << c.vehicle);
    camera->vehicleNo = c.vehicle;
    camera->CameraSwitch(c.view);
    EXPECT_EQ(camera->Switch, c.view);
    EXPECT_FLOAT_EQ(camera->rotationSmooth, c.rate);
    camera->CameraSwitch(c.view - 1 < 0 ? 3 : c.view - 1);
    camera->CameraSwitch();  // the next view is c.view again
    EXPECT_EQ(camera->Switch, c.view);
    EXPECT_FLOAT_EQ(camera->rotationSmooth, c.rate);
  }
}

TEST_F(CameraTest, AFixedViewpointIsReachedAtItsGlideSpeed) {
  auto* camera = build(1, 1);
  engine->step();
  camera->CameraSwitch(1);
  const glm::vec3 goal = bus->find("Views/View0")->position();  // (0, 2, -3)
  const float start = glm::length(goal - camera->node()->position());
  engine->step();
  EXPECT_NEAR(start - glm::length(goal - camera->node()->position()), 5.2f / 60, 1e-3f);
  engine->stepFrames(120);
  EXPECT_NEAR(glm::length(camera->node()->position() - goal), 0.0f, 1e-4f);
}

TEST_F(CameraTest, AViewNumberOutOfRangeFallsBackToFollowing) {
  auto* camera = build(2, 2);
  engine->step();
  camera->CameraSwitch(7);
  engine->step();
  EXPECT_EQ(camera->Switch, 0);
  tapKey(*engine, "c");
  EXPECT_EQ(camera->Switch, 1);
}

// Whatever the bus's pitch and roll, the camera's pitch is exactly Angle, its roll 0, and it
// stands `distance` behind the point `height` above the bus.
TEST_F(CameraTest, FollowKeepsAFixedPitchNoRollAndTheDistance) {
  auto* camera = build(0, 0);
  bus->setPosition({3, 1, 7});
  bus->setEulerAngles({12, 40, -25});
  camera->node()->setEulerAngles({0, 40, 0});
  engine->stepFrames(3);
  const glm::vec3 e = camera->node()->eulerAngles();
  expectAngle(e.x, 20);
  expectAngle(e.z, 0);
  const glm::vec3 origin = bus->position() + glm::vec3(0, 1, 0);
  EXPECT_NEAR(glm::length(camera->node()->position() - origin), 5.0f, 1e-4f);
  const glm::vec3 back = camera->node()->rotation() * glm::vec3(0, 0, -1);
  EXPECT_NEAR(glm::length(origin + back * 5.0f - camera->node()->position()), 0.0f, 1e-4f);
}

TEST_F(CameraTest, FollowYawLagsAndTurnsThroughNorthFrom350To10) {
  auto* camera = build(0, 0);
  camera->node()->setEulerAngles({20, 350, 0});
  bus->setEulerAngles({0, 10, 0});
  std::vector<float> yaws;
  for (int i = 0; i < 90; ++i) {
    engine->step();
    yaws.push_back(yawOf(*camera->node()));
  }
  // Never on the long way round (through 180), first towards 360, then on from 0 to 10.
  for (float y : yaws) EXPECT_TRUE(y >= 349.9f || y <= 10.01f) << y;
  EXPECT_GT(yaws.front(), 350.0f);
  expectAngle(yaws.back(), 10, 0.1f);
}

TEST_F(CameraTest, AWallOnTheMaskedLayerPullsTheCameraInAtOnce) {
  auto* camera = build(0, 0);
  camera->lineOfSightMask = 1 << 8;
  bus->setPosition({0, 0, 0});
  camera->node()->setEulerAngles({20, 0, 0});
  engine->step();
  EXPECT_NEAR(glm::length(camera->node()->position() - glm::vec3(0, 1, 0)), 5.0f, 1e-4f);
  // A wall across the line 3 m behind the bus, on layer 8; one on layer 9 is not in the mask.
  wall({0, 0, -8}, {20, 20, 1}, 9);
  engine->step();
  EXPECT_NEAR(glm::length(camera->node()->position() - glm::vec3(0, 1, 0)), 5.0f, 1e-4f);
  wall({0, 0, -3}, {20, 20, 1}, 8);
  engine->step();
  const float d = glm::length(camera->node()->position() - glm::vec3(0, 1, 0));
  EXPECT_LT(d, 3.0f);
  EXPECT_GT(d, 2.0f);
}

TEST_F(CameraTest, ExcludePRPlacesTheCameraButLeavesItsRotation) {
  auto* camera = build<VehicleCameraExcludePR>(0, 0);
  camera->heightX = 2;
  bus->setPosition({0, 0, 10});
  bus->setEulerAngles({0, 90, 0});
  const glm::quat turned = platform::eulerToQuat({5, 30, 0});
  camera->node()->setRotation(turned);
  engine->stepFrames(2);
  EXPECT_NEAR(std::abs(glm::dot(camera->node()->rotation(), turned)), 1.0f, 1e-5f);
  const glm::vec3 back = turned * glm::vec3(0, 0, -1);
  EXPECT_NEAR(glm::length(camera->node()->position() - (glm::vec3(0, 2, 10) + back * 5.0f)), 0.0f, 1e-4f);
}

TEST_F(CameraTest, WithoutATargetNothingMoves) {
  auto* camera = build(1, 1);
  camera->target.reset();
  camera->node()->setPosition({1, 2, 3});
  tapKey(*engine, "c");
  engine->stepFrames(3);
  EXPECT_EQ(camera->Switch, 0);
  EXPECT_EQ(camera->node()->position(), glm::vec3(1, 2, 3));
}

TEST_F(CameraTest, KeyRReloadsTheSceneFromAFixedView) {
  loadScene("Gameplay");
  engine->step();
  auto* camera = gametest::node("/VehicleCamera")->getComponent<VehicleCamera>();
  ASSERT_NE(camera, nullptr);
  platform::Ref<Node> marker = Node::create("Marker");
  camera->target = marker.get();
  camera->CameraSwitch(1);
  tapKey(*engine, "r");
  engine->step();
  EXPECT_EQ(marker.get(), nullptr);  // the scene it was in is gone
  EXPECT_NE(gametest::node("/VehicleCamera"), nullptr);
}

// ---- on foot ------------------------------------------------------------------------------

TEST_F(CameraTest, FollowPositionKeepsTheZOffsetAndLagsTheHeight) {
  Node* walker = Node::create("Walker");
  auto* rig = Node::create("Rig")->addComponent<smoothFollowPosition>();
  rig->target = walker;
  rig->distance = 4;
  rig->height = 2;
  rig->heightDamping = 0;
  walker->setEulerAngles({0, 135, 0});
  for (int i = 0; i < 10; ++i) {
    walker->setPosition({float(i), 3, 1});
    engine->step();
    EXPECT_NEAR(rig->node()->position().x, float(i), 1e-5f);
    EXPECT_NEAR(rig->node()->position().z, 1.0f - 4.0f, 1e-5f);
    EXPECT_EQ(rig->node()->position().y, 0.0f);  // no damping: the height never changes
  }
  // With damping 3 the height closes 3 x dt of the gap each frame: 5 * (1 - 0.05)^n.
  rig->heightDamping = 3;
  float expected = 0;
  for (int i = 0; i < 30; ++i) {
    engine->step();
    expected += (5.0f - expected) * 3.0f / 60.0f;
    ASSERT_NEAR(rig->node()->position().y, expected, 1e-3f) << "frame " << i;
  }
  EXPECT_LT(rig->node()->position().y, 5.0f);
  rig->target.reset();
  rig->node()->setPosition({9, 9, 9});
  engine->step();
  EXPECT_EQ(rig->node()->position(), glm::vec3(9, 9, 9));
}

TEST_F(CameraTest, CameraScriptLooksAtItsTarget) {
  Node* walker = Node::create("Walker");
  walker->setPosition({10, 0, 0});
  auto* looker = Node::create("Looker")->addComponent<CameraScript>();
  looker->target = walker;
  engine->step();
  EXPECT_NEAR(glm::dot(looker->node()->forward(), glm::vec3(1, 0, 0)), 1.0f, 1e-5f);
}

TEST_F(CameraTest, WallArmGlidesOutAndIsPulledInByAWall) {
  Node* pivot = Node::create("Pivot");
  pivot->setPosition({0, 1, 0});
  Node* arm = Node::create("Arm", pivot);
  arm->setLocalPosition({0, 0, 0});
  auto* wallArm = arm->addComponent<wallDetcZ>();
  wallArm->lineOfSightMask = 1 << 8;
  engine->step();
  EXPECT_EQ(wallArm->target.get(), pivot);
  // 10 x dt of the way per frame: 1/6 of the remaining 5 m after the first frame.
  EXPECT_NEAR(arm->position().z, -5.0f / 6.0f, 1e-3f);
  engine->stepFrames(120);
  EXPECT_NEAR(arm->position().z, -5.0f, 1e-3f);
  wall({0, 1, -2.5f}, {10, 10, 1}, 8);  // its near face at z = -2
  engine->stepFrames(120);
  EXPECT_NEAR(arm->position().z, -2.0f, 1e-2f);
  EXPECT_NEAR(arm->position().y, 1.0f, 1e-4f);
}

TEST_F(CameraTest, WallArmAsksItsProbeWhenOneIsSet) {
  Node* pivot = Node::create("Pivot");
  auto* wallArm = Node::create("Arm", pivot)->addComponent<wallDetcZ>();
  wallArm->lineOfSightMask = 1;
  wallArm->smooth = 60;  // lands in one frame
  float askedFor = 0;
  wallArm->lineOfSight.probe = [&](const glm::vec3&, const glm::vec3&, float maxDistance, uint32_t) {
    askedFor = maxDistance;
    return std::optional<float>(1.5f);
  };
  engine->step();
  EXPECT_FLOAT_EQ(askedFor, 5.0f);
  EXPECT_NEAR(wallArm->node()->position().z, -1.5f, 1e-4f);
  wallArm->lineOfSightMask = 0;  // no layers: nothing is asked, nothing blocks
  askedFor = 0;
  engine->step();
  EXPECT_FLOAT_EQ(askedFor, 0.0f);
  EXPECT_NEAR(wallArm->node()->position().z, -5.0f, 1e-4f);
}

}  // namespace
