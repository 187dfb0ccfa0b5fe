// Raycasts and the character controller.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "tests/platform/physics_fixtures.h"

namespace {

using physicstest::World;

// Casts rays and moves character controllers through small worlds built from boxes, then compares
// the results with positions worked out by hand. The raycast table shares a single world, since a
// ray changes nothing in it, while each character run starts in a fresh one. Characters are driven
// frame by frame: the engine steps first, then the controller is moved. Walker turns the node's
// position into the height of the feet, so the expected heights compare directly with the tops of
// the floor and the blocks.
TEST(PhysicsRaycast, FindsTheNearestColliderOnTheLayersAsked) {
  World w;
  physicstest::floor();                                          // layer 0, top at y = 0
  physicstest::box("Gate", {2, 1, 0}, {1, 2, 4}, true);          // a trigger, x 1.5..2.5
  physicstest::box("Wall", {5, 1, 0}, {1, 2, 4}, false, 3);      // layer 3, x 4.5..5.5
  // A body of two boxes: the ray names the one it hits.
  auto* front = physicstest::box("Cart", {-5, 0.5f, 0}, {1, 1, 1});
  auto* back = front->node()->addComponent<platform::BoxCollider>();
  // The centre is an offset from the node, so this box stands at (-5, 0.5, 2) in the world, beside
  // the first one at z = 0.
  back->center = {0, 0, 2};
  physicstest::body(front)->isKinematic = true;
  auto* ghost = platform::Node::create("Ghost");  // a body without colliders
  // Right on the line of the ray cast down from (0, 10, 3), which must pass it and reach the
  // floor.
  ghost->setPosition({0, 5, 3});
  ghost->addComponent<platform::Rigidbody>()->isKinematic = true;
  w.steps(1);

  struct Case {
    const char* name;
    glm::vec3 origin, direction;
    // The short case stops at x = 4, half a metre before the wall's face at 4.5.
    float maxDistance;
    // One bit per layer: 1u << 3 keeps the wall alone, so the ray passes the gate on layer 0 even
    // with triggers asked for.
    uint32_t mask;
    bool triggers;
    const char* hitNode;  // null: a miss
    // Null leaves the collider unchecked. The cart needs it, because both of its boxes have the
    // same node and so the same name.
    platform::Collider* collider;
    glm::vec3 point, normal;
  };
  const float far = 100;
  const Case cases[] = {
      {"down onto the floor", {0, 10, 0}, {0, -1, 0}, far, platform::kAllLayers, true, "Floor", nullptr, {0, 0, 0}, {0, 1, 0}},
      {"up into nothing", {0, 10, 0}, {0, 1, 0}, far, platform::kAllLayers, true, nullptr, nullptr, {}, {}},
      {"a trigger in the way", {0, 1, 0}, {1, 0, 0}, far, platform::kAllLayers, true, "Gate", nullptr, {1.5f, 1, 0}, {-1, 0, 0}},
      {"triggers left out", {0, 1, 0}, {1, 0, 0}, far, platform::kAllLayers, false, "Wall", nullptr, {4.5f, 1, 0}, {-1, 0, 0}},
      {"its layer masked out", {0, 1, 0}, {1, 0, 0}, far, ~(1u << 3), false, nullptr, nullptr, {}, {}},
      {"only its layer", {0, 1, 0}, {2, 0, 0}, far, 1u << 3, true, "Wall", nullptr, {4.5f, 1, 0}, {-1, 0, 0}},
      {"too short to reach", {0, 1, 0}, {1, 0, 0}, 4, platform::kAllLayers, false, nullptr, nullptr, {}, {}},
      {"the body's second box", {-5, 5, 2}, {0, -1, 0}, far, platform::kAllLayers, true, "Cart", back, {-5, 1, 2}, {0, 1, 0}},
      {"the body's first box", {-5, 5, 0}, {0, -1, 0}, far, platform::kAllLayers, true, "Cart", front, {-5, 1, 0}, {0, 1, 0}},
      {"through a body without colliders", {0, 10, 3}, {0, -1, 0}, far, platform::kAllLayers, true, "Floor", nullptr, {0, 0, 3}, {0, 1, 0}},
      {"no direction", {0, 1, 0}, {0, 0, 0}, far, platform::kAllLayers, true, nullptr, nullptr, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto hit = platform::Physics::Raycast(c.origin, c.direction, c.maxDistance, c.mask, c.triggers);
    // Stops the test on a mismatch, since the lines below read the hit or skip the case on the
    // strength of it.
    ASSERT_EQ(hit.has_value(), c.hitNode != nullptr);
    if (!hit) continue;
    ASSERT_TRUE(hit->collider);
    EXPECT_EQ(hit->collider->node()->name(), c.hitNode);
    if (c.collider) {
      EXPECT_EQ(hit->collider.get(), c.collider);
    }
    EXPECT_NEAR(glm::length(hit->point - c.point), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::dot(hit->normal, c.normal), 1.0f, 1e-3f);
    // The distance is in metres, not in lengths of the direction: with direction (2, 0, 0) the
    // wall at 4.5 must give 4.5, not 2.25.
    EXPECT_NEAR(hit->distance, glm::length(hit->point - c.origin), 1e-3f);
  }
}

TEST(PhysicsRaycast, SeesACollidersNodeMovedThisFrame) {
  World w;
  auto* post = physicstest::box("Post", {0, 0, 0}, {1, 1, 1});
  w.steps(1);
  post->node()->setPosition({10, 0, 0});
  w.e.engine.step(0.001);  // a frame without a fixed step
  // This world has no floor, so a miss here means that nothing of the post is left at its old
  // place.
  EXPECT_FALSE(platform::Physics::Raycast({0, 5, 0}, {0, -1, 0}));
  EXPECT_TRUE(platform::Physics::Raycast({10, 5, 0}, {0, -1, 0}));
}

// Holds a controller by its feet. The 1 m offset in the constructor and in feet() must stay the
// same, and is right only while the capsule is 2 m tall and centred on its node.
struct Walker {
  platform::CharacterController* cc;
  explicit Walker(const glm::vec3& feet, float stepOffset = 0.3f) {
    auto* n = platform::Node::create("Walker");
    n->setPosition(feet + glm::vec3(0, 1, 0));  // the capsule's middle: 2 m tall
    cc = n->addComponent<platform::CharacterController>();
    cc->stepOffset = stepOffset;
  }
  glm::vec3 feet() const { return cc->node()->position() - glm::vec3(0, 1, 0); }
};

// SimpleMove at 60 frames a second for `seconds`.
bool walk(World& w, Walker& walker, const glm::vec3& velocity, double seconds) {
  bool grounded = false;
  // The count is cut to whole frames: 1.0 s gives 60, 0.99 s gives 59. Less than one frame moves
  // nothing and returns false.
  for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
    w.e.engine.step(1.0 / 60);
    // Overwritten each frame, so the caller learns about the last move only.
    grounded = walker.cc->SimpleMove(velocity);
  }
  return grounded;
}

TEST(PhysicsCharacter, SimpleMoveWalksOnFlatGroundWithGravity) {
  World w;
  physicstest::floor();
  Walker walker({0, 0.5f, 0});  // let go half a metre up
  EXPECT_TRUE(walk(w, walker, {2, 7, 0}, 1.0));
  EXPECT_NEAR(walker.feet().x, 2.0f, 0.05f);
  EXPECT_NEAR(walker.feet().y, 0.0f, 0.02f) << "fell and stands on the ground; the velocity's y is ignored";
  EXPECT_NEAR(walker.cc->velocity().x, 2.0f, 0.05f);
  EXPECT_TRUE(walker.cc->isGrounded());
}

TEST(PhysicsCharacter, StepsUpToItsStepOffsetAndFallsDownAStep) {
  struct Case {
    const char* name;
    float step;  // height of the block it walks at
    // An expectedX of 0 marks a walker stopped by the block. A free walk ends at -1 + 2 m/s * 2 s
    // = 3, on top of the block.
    float expectedX, expectedFeet;
  };
  for (const Case& c : {Case{"climbs a 0.2 m step", 0.2f, 3.0f, 0.2f}, Case{"stopped by a 0.5 m one", 0.5f, 0.0f, 0.0f}}) {
    SCOPED_TRACE(c.name);
    World w;
    physicstest::floor();
    physicstest::box("Block", {5, c.step / 2, 0}, {6, c.step, 6});  // x 2..8
    Walker walker({-1, 0, 0});
    walk(w, walker, {2, 0, 0}, 2.0);
    // A stopped walker's middle stays one radius short of the face: 2.0 - 0.5 = 1.5.
    EXPECT_NEAR(walker.feet().x, c.expectedX == 0 ? 2.0f - 0.5f : c.expectedX, 0.05f);
    EXPECT_NEAR(walker.feet().y, c.expectedFeet, 0.02f);
    EXPECT_TRUE(walker.cc->isGrounded());
  }
  World w;  // and down a step: it walks off the block's edge, falls and lands
  physicstest::floor();
  physicstest::box("Block", {-3, 0.25f, 0}, {6, 0.5f, 6});  // x -6..0, top at 0.5
  Walker walker({-1, 0.5f, 0});
  bool leftTheGround = false;
  for (int i = 0; i < 60; ++i) {
    w.e.engine.step(1.0 / 60);
    // The end position alone would not tell a fall from being set straight down on the floor, so
    // one ungrounded frame is asked for as well.
    if (!walker.cc->SimpleMove({2, 0, 0})) leftTheGround = true;
  }
  EXPECT_TRUE(leftTheGround);
  EXPECT_NEAR(walker.feet().x, 1.0f, 0.05f);
  EXPECT_NEAR(walker.feet().y, 0.0f, 0.02f);
  EXPECT_TRUE(walker.cc->isGrounded());
}

TEST(PhysicsCharacter, MoveSlidesAlongAWall) {
  World w;
  physicstest::floor();
  physicstest::box("Wall", {2, 1, 0}, {1, 2, 20});  // its face at x = 1.5
  Walker walker({0, 0, 0});
  // Gathered over all the moves, as a single move need not report both contacts.
  int32_t flags = 0;
  for (int i = 0; i < 50; ++i) {
    w.e.engine.step(1.0 / 60);
    // Each move is a displacement in metres. The small downward part presses the capsule on the
    // floor; the z parts add up to 50 * 0.1 = 5 m, well within the wall's 20 m length.
    flags |= walker.cc->Move({0.1f, -0.01f, 0.1f});  // into the wall at 45 degrees
  }
  EXPECT_TRUE(flags & platform::CharacterController::kSides);
  EXPECT_TRUE(flags & platform::CharacterController::kBelow);
  EXPECT_NEAR(walker.feet().x, 1.5f - 0.5f, 0.03f) << "stopped by the wall, a skin's width away";
  EXPECT_GT(walker.feet().z, 4.5f) << "slid along it";
  EXPECT_NEAR(walker.feet().y, 0.0f, 0.02f);
}

TEST(PhysicsCharacter, TriggersReportTheCharacter) {
  World w;
  physicstest::floor();
  // Spans x 2..4 and y 0.5..2.5, clear of the floor, so the walker is all it can report. The first
  // walk ends at x = 3, in its middle, and the second at x = 6, beyond it.
  auto* zone = physicstest::box("Zone", {3, 1.5f, 0}, {2, 2, 2}, true);
  auto* log = zone->node()->addComponent<physicstest::TriggerLog>();
  Walker walker({0, 0, 0});
  walk(w, walker, {3, 0, 0}, 1.0);
  EXPECT_EQ(log->summary(), "enter Walker, stay Walker");
  walk(w, walker, {3, 0, 0}, 1.0);
  EXPECT_EQ(log->summary(), "enter Walker, stay Walker, exit Walker");
}

}  // namespace
