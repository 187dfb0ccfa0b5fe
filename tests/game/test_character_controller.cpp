// The on-foot character: the per-step arithmetic of Character_Controller (what moves, what turns
// and when gravity applies) and the real driver prefab walking on a floor from the named axes.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "actors_fixture.h"
#include "game/level/ve_player_trigger_handler.h"
#include "game/state/gt_constants.h"
#include "game/world/character_controller.h"
#include "game/world/switch_state.h"
#include "platform/anim/animator.h"
#include "platform/input/input.h"

using namespace actorstest;

namespace {

float headingOf(const platform::Node& n) {
  const glm::vec3 f = n.forward();
  return glm::degrees(std::atan2(f.x, f.z));  // 0 faces +Z, 90 faces +X
}

class CharacterTest : public ActorsTest {
 protected:
  void SetUp() override {
    ActorsTest::SetUp();
    auto* board = platform::Node::create("Switchboard");
    camera = platform::Node::create("TPCamera");
    board->addComponent<SwitchState>()->mainCamera = camera;
    driver = spawn("characters/driver", {0, 0, 0});
    ASSERT_NE(driver, nullptr);
    cc = driver->getComponent<Character_Controller>();
    animator = driver->getComponent<platform::Animator>();
    ASSERT_NE(cc, nullptr);
    ASSERT_NE(animator, nullptr);
    engine->step();
  }
  platform::Node* camera = nullptr;
  platform::Node* driver = nullptr;
  Character_Controller* cc = nullptr;
  platform::Animator* animator = nullptr;
};

TEST_F(CharacterTest, OneStepMovesAlongItsOwnForwardAndTurnsTowardsTheCameraYaw) {
  constexpr float kStep = 0.02f;
  struct Case {
    const char* name;
    float move, rotate;
    float cameraYaw;
    float speed;      // the animator's "Speed"
    float distance;   // |vec|: m x step x smoothMove / 100
    float yawAfter;   // a fifth of the way to the target heading, from facing +Z
    bool simMAfter;
  } cases[] = {
      // The sum is 0: it walks at full speed but neither turns nor keeps the gravity move on.
      {"OppositeHalvesStillWalk", 0.5f, -0.5f, 30, 1, 1 * kStep * 1.5f, 0, false},
      {"NoInputStandsAndDropsTheGravityMove", 0, 0, 30, 0, 0, 0, false},
      {"ForwardTurnsTowardsTheCamera", 1, 0, 30, 1, 1 * kStep * 1.5f, 6, true},
      {"TurningOnlyAddsAQuarterTurnRight", 0, 1, 30, 1, 1 * kStep * 1.5f, 24, true},
      {"TurningLeft", 0, -1, 30, 1, 1 * kStep * 1.5f, -12, true},
      // Backwards faces away from the camera: 210 degrees, reached the short way (-150).
      {"BackwardsFacesAwayFromTheCamera", -1, 0, 30, 1, 1 * kStep * 1.5f, -30, true},
      // Turning while going backwards goes the other way: 210 - 45 = 165, not 255.
      {"BackwardsTurnsTheOppositeWay", -1, 0.5f, 30, 1, 1.5f * kStep * 1.5f, 33, true},
      // Both axes at full deflection count twice; the animator's speed stays at 1.
      {"DiagonalCountsBothAxes", 1, 1, 0, 1, 2 * kStep * 1.5f, 18, true},
  };
  for (const auto& c : cases) {
    driver->setRotation(glm::quat(1, 0, 0, 0));
    camera->setLocalEulerAngles({0, c.cameraYaw, 0});
    cc->simM = true;
    cc->inputMove = c.move;
    cc->inputRotate = c.rotate;
    cc->step(kStep);
    EXPECT_NEAR(glm::length(cc->vec), c.distance, 1e-5f) << c.name;
    if (c.distance > 0) {
      EXPECT_GT(cc->vec.z, 0) << c.name << ": the move goes along the heading it had, even backwards";
    }
    EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), c.speed) << c.name;
    EXPECT_NEAR(headingOf(*driver), c.yawAfter, 1e-3f) << c.name;
    EXPECT_EQ(cc->simM, c.simMAfter) << c.name;
  }
}

TEST_F(CharacterTest, WithoutACameraItTurnsTowardsWorldForward) {
  SwitchState::instance->mainCamera.reset();
  driver->setEulerAngles({0, 90, 0});
  cc->inputMove = 1;
  cc->step(0.02f);
  EXPECT_NEAR(headingOf(*driver), 72, 1e-3f);
}

// The driver prefab from the named axes: a walking pace on flat ground, standing on it, and the
// animator's walk state while it walks.
TEST_F(CharacterTest, TheDriverWalksAtAWalkingPaceFromTheNamedAxes) {
  engine->stepSeconds(1);  // settle on the floor
  const float standing = driver->position().y;
  EXPECT_NEAR(standing, 0, 0.05f) << "the capsule's foot is the node's origin";
  EXPECT_EQ(animator->currentState(), "idle");

  platform::Input::internal::setAxis("Vertical", 1);
  engine->stepSeconds(0.5);  // turned and up to pace
  const glm::vec3 from = driver->position();
  engine->stepSeconds(2);
  const glm::vec3 to = driver->position();
  const float pace = glm::length(glm::vec2(to.x - from.x, to.z - from.z)) / 2;
  EXPECT_GE(pace, 1.5f);
  EXPECT_LE(pace, 3.0f);
  EXPECT_GT(to.z - from.z, 2.9f) << "walks the way the camera looks (+Z)";
  EXPECT_NEAR(to.y, standing, 0.05f) << "stays on the floor";
  EXPECT_EQ(animator->currentState(), "walk_fwd");

  platform::Input::internal::setAxis("Vertical", 0);
  engine->stepSeconds(0.5);
  const glm::vec3 stopped = driver->position();
  engine->stepSeconds(1);
  EXPECT_NEAR(glm::length(driver->position() - stopped), 0, 1e-3f) << "no input, no drift";
  EXPECT_FALSE(cc->simM);
  EXPECT_EQ(animator->currentState(), "idle");
}

// The prefab's capsule is what the level's volumes see: walking into one hands it to the
// character's trigger handler, once.
TEST_F(CharacterTest, WalkingIntoAVolumeReachesTheCharactersTriggerHandler) {
  auto* volume = platform::Node::create("CutScenePoint");
  volume->setTag(GTConstants::kTagPlayIntermediateCutScene);
  volume->setPosition({0, 1, 3});
  auto* box = volume->addComponent<platform::BoxCollider>();
  box->isTrigger = true;
  box->size = {4, 2, 1};
  int raised = 0;
  auto connection = VEPlayerTriggerHandler::onIntermediateCutScene.connect(this, [&raised] { ++raised; });
  platform::Input::internal::setAxis("Vertical", 1);
  engine->stepSeconds(1);
  EXPECT_EQ(raised, 0) << "still short of it";
  engine->stepSeconds(1.5);
  EXPECT_EQ(raised, 1);
  EXPECT_FALSE(volume->activeSelf()) << "the volume is used once";
  platform::Input::internal::setAxis("Vertical", 0);
}

}  // namespace
