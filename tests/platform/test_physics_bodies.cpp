// Rigid bodies: falling and resting, kinematic pushing, frozen rotation, hinge limits, render
// interpolation, and components joining and leaving the world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "platform/core/world_dump.h"
#include "tests/platform/physics_fixtures.h"

namespace {

using physicstest::World;

TEST(PhysicsBodies, ACubeFallsAndRestsOnTheFloor) {
  World w;
  physicstest::floor();
  auto* cube = physicstest::box("Cube", {0, 5, 0}, {1, 1, 1});
  auto* rb = physicstest::body(cube);
  // 25 steps of 0.02 s are half a second, in which free fall covers about 1.2 m: the cube should
  // be near 3.8, still well above the floor.
  w.steps(25);
  EXPECT_LT(cube->node()->position().y, 4.0f) << "falling";
  EXPECT_LT(rb->velocity().y, -2.0f);
  w.steps(200);
  EXPECT_NEAR(cube->node()->position().y, 0.5f, 0.02f);
  EXPECT_NEAR(glm::length(rb->velocity()), 0.0f, 0.01f);
  // A quaternion and its negative are the same rotation, so the absolute value of the dot product
  // is compared; 1 means not turned at all.
  EXPECT_NEAR(std::abs(glm::dot(cube->node()->rotation(), glm::quat(1, 0, 0, 0))), 1.0f, 1e-4f) << "landed flat";
  const auto dump = platform::dumpWorld();
  EXPECT_EQ(dump["physics"]["bodies"], 1);
  // The floor has a collider but no rigid body, hence two colliders beside one body.
  EXPECT_EQ(dump["physics"]["colliders"], 2);
  EXPECT_EQ(dump["physics"]["awake"], 0) << "a resting body sleeps";
}

TEST(PhysicsBodies, ABodyOnAChildNodeOfARotatedParentRestsAndSleeps) {
  World w;
  // The floor is 1 high and centred at -0.5, so its top is at 0. So far from the origin floats are
  // spaced about 0.00006 apart, so a pose taken through the rotated parent and back is likely to
  // differ slightly.
  physicstest::box("FarFloor", {1000, -0.5f, 1000}, {10, 1, 10});
  auto* yard = platform::Node::create("Yard");
  yard->setPosition({1000, 0, 1000});
  yard->setEulerAngles({0, 30, 0});
  auto* cube = platform::Node::create("Cube", yard);
  cube->setLocalPosition({1, 2, 1});
  cube->addComponent<platform::BoxCollider>();
  cube->addComponent<platform::Rigidbody>();
  w.steps(250);
  EXPECT_NEAR(cube->position().y, 0.5f, 0.02f);
  // The pose written back through a rotated parent is the world pose, and reading it back is
  // not taken for a script's move (that would wake it every step).
  EXPECT_EQ(w.physics.counts().awake, 0);
}

TEST(PhysicsBodies, AScriptMovingABodysNodeTeleportsItAndWakesIt) {
  World w;
  physicstest::floor();
  auto* cube = physicstest::box("Cube", {0, 0.5f, 0}, {1, 1, 1});
  physicstest::body(cube);
  w.steps(150);
  // The body has to be asleep first, or the test would not show that moving the node wakes it.
  ASSERT_EQ(w.physics.counts().awake, 0);
  cube->node()->setPosition({3, 4, 0});
  w.steps(1);
  EXPECT_NEAR(cube->node()->position().x, 3.0f, 1e-4f);
  // One step of gravity moves the cube only a few millimetres, so it must still be close to the 4
  // it was put at.
  EXPECT_GT(cube->node()->position().y, 3.9f);
  w.steps(150);
  EXPECT_NEAR(cube->node()->position().y, 0.5f, 0.02f) << "fell again from where it was put";
}

TEST(PhysicsBodies, AKinematicBodyMovedByItsNodePushesADynamicOne) {
  World w;
  physicstest::floor();
  auto* pusher = physicstest::box("Pusher", {-2, 0.5f, 0}, {1, 1, 1});
  physicstest::body(pusher)->isKinematic = true;
  auto* crate = physicstest::box("Crate", {0, 0.5f, 0}, {1, 1, 1});
  physicstest::body(crate);
  w.steps(10);
  // The node is moved a little before every step, so the pusher has a speed the crate can take up;
  // one jump of 4 m would skip past it.
  for (int i = 0; i < 100; ++i) {  // 2 m/s along x for 2 s
    auto p = pusher->node()->position();
    p.x += 0.04f;
    pusher->node()->setPosition(p);
    w.steps(1);
  }
  EXPECT_NEAR(pusher->node()->position().x, 2.0f, 1e-3f) << "a kinematic body goes where its node is put";
  // Two touching cubes have their centres 1 m apart, so with the pusher at 2 the crate should be
  // near 3. The bounds allow for some overlap in the contact.
  EXPECT_GT(crate->node()->position().x, 2.5f) << "pushed ahead";
  EXPECT_GT(crate->node()->position().x - pusher->node()->position().x, 0.9f) << "never passed through";
}

TEST(PhysicsBodies, FrozenRotationAxesDoNotTurn) {
  struct Case {
    const char* name;
    bool x, y, z;
  };
  for (const Case& c : {Case{"free", false, false, false}, Case{"x frozen", true, false, false},
                        Case{"z frozen", false, false, true}, Case{"all frozen", true, true, true}}) {
    SCOPED_TRACE(c.name);
    World w;
    physicstest::floor();
    // Dropped tilted about X and Z, it lands on a corner and turns about both.
    auto* cube = physicstest::box("Cube", {0, 2, 0}, {1, 1, 1});
    cube->node()->setEulerAngles({25, 10, 35});
    const glm::quat start = cube->node()->rotation();
    auto* rb = physicstest::body(cube);
    rb->freezeRotationX = c.x;
    rb->freezeRotationY = c.y;
    rb->freezeRotationZ = c.z;
    glm::vec3 most(0.0f);
    for (int i = 0; i < 100; ++i) {
      w.steps(1);
      // The largest value per axis over the whole run is kept, because a turn that starts and
      // stops again would not show in the last step.
      most = glm::max(most, glm::abs(rb->angularVelocity()));
    }
    // The comparison with zero is exact and works both ways: a frozen axis never turns at all, and
    // a free one must have turned at some time. Y is not compared, as the drop isn't set up to
    // turn the cube about it.
    EXPECT_EQ(most.x == 0, c.x);
    EXPECT_EQ(most.z == 0, c.z);
    if (c.x && c.y && c.z) {
      EXPECT_NEAR(std::abs(glm::dot(cube->node()->rotation(), start)), 1.0f, 1e-5f);
    }
  }
}

TEST(PhysicsBodies, AHingeSwingsWithinItsLimits) {
  struct Case {
    const char* name;
    bool limits;
  };
  for (const Case& c : {Case{"free", false}, Case{"limited to 20 degrees", true}}) {
    SCOPED_TRACE(c.name);
    World w;
    // A weight hanging 1 m below its hinge, kicked sideways: free, it swings to about 80 degrees.
    auto* weight = physicstest::box("Weight", {0, 0, 0}, {0.2f, 0.2f, 0.2f});
    auto* rb = physicstest::body(weight);
    auto* hinge = weight->node()->addComponent<platform::HingeJoint>();
    // The anchor is relative to the weight, so the hinge sits at (0, 1, 0) in the world, the point
    // that the distance check below measures from.
    hinge->anchor = {0, 1, 0};
    hinge->axis = {0, 0, 1};
    hinge->useLimits = c.limits;
    hinge->limits = {-20, 20};
    // One step runs before the kick, so the body and its joint are already in the world when the
    // velocity is set.
    w.steps(1);
    rb->setVelocity({4, 0, 0});
    float widest = 0, reach = 0;
    for (int i = 0; i < 150; ++i) {
      w.steps(1);
      widest = std::max(widest, std::abs(hinge->angle()));
      reach = std::max(reach, std::abs(glm::length(weight->node()->position() - glm::vec3(0, 1, 0)) - 1.0f));
    }
    EXPECT_LT(reach, 0.02f) << "the weight stays 1 m from the hinge";
    if (c.limits) {
      // Kicked at 4 m/s the weight turns 4.6 degrees a step: the limit stops it within one.
      EXPECT_LE(widest, 24.6f);
      // The lower bound shows that the weight did swing up to its limit; a hinge that did not move
      // would pass the upper bound as well.
      EXPECT_GE(widest, 15.0f);
    } else {
      EXPECT_GT(widest, 60.0f);
    }
  }
}

TEST(PhysicsBodies, RenderGetsThePoseBetweenTheLastTwoSteps) {
  World w;
  auto* ball = physicstest::box("Ball", {0, 10, 0}, {1, 1, 1});
  physicstest::body(ball);
  w.steps(5);
  const float before = ball->node()->position().y;
  // With steps of 0.02 s, 0.03 s runs one step and leaves 0.01 s over, so rendering stands at 0.01
  // / 0.02 = 0.5 between the two poses.
  w.e.engine.step(0.03);  // one fixed step and half of the next
  const float after = ball->node()->position().y;
  glm::vec3 p;
  glm::quat q;
  ASSERT_TRUE(w.physics.interpolatedPose(*ball->node(), p, q));
  EXPECT_NEAR(p.y, (before + after) / 2, 1e-4f);
  auto* wall = physicstest::box("Wall", {5, 0, 0}, {1, 1, 1});
  w.steps(1);
  EXPECT_FALSE(w.physics.interpolatedPose(*wall->node(), p, q)) << "only dynamic bodies move between steps";
}

// What the renderer reads instead of asking physics: the poses published in physics' render
// call, carried to the nodes below a body; a kinematic body is a mover drawn at its transform.
TEST(PhysicsBodies, TheDrawnPosesArePublishedForTheRendererToRead) {
  World w;
  auto* ball = physicstest::box("Ball", {0, 10, 0}, {1, 1, 1});
  physicstest::body(ball);
  platform::Node* rider = platform::Node::create("Rider");
  rider->setParent(ball->node(), false);
  rider->setLocalPosition({0, 1, 0});
  auto* lift = physicstest::box("Lift", {5, 0, 0}, {1, 1, 1});
  physicstest::body(lift)->isKinematic = true;
  auto* wall = physicstest::box("Wall", {-5, 0, 0}, {1, 1, 1});
  w.steps(5);
  const float before = ball->node()->position().y;
  w.e.engine.step(0.03);  // one fixed step and half of the next, drawn
  const float middle = (before + ball->node()->position().y) / 2;
  const platform::DrawnPoses& poses = w.e.engine.drawnPoses();
  EXPECT_EQ(poses.size(), 2u) << "the two bodies, nothing else";
  EXPECT_EQ(poses.moverOf(*rider), ball->node());
  EXPECT_NEAR(poses.drawnMatrix(*ball->node())[3].y, middle, 1e-4f);
  EXPECT_NEAR(poses.drawnMatrix(*rider)[3].y, middle + 1, 1e-4f) << "a child rides at its place on the body";
  EXPECT_EQ(poses.moverOf(*lift->node()), lift->node());
  EXPECT_EQ(poses.drawnMatrix(*lift->node()), lift->node()->localToWorld());
  EXPECT_EQ(poses.moverOf(*wall->node()), nullptr);
  EXPECT_EQ(poses.drawnMatrix(*wall->node()), wall->node()->localToWorld());
  platform::destroy(ball->node());
  w.steps(2);
  EXPECT_EQ(poses.size(), 1u) << "a body that went away is no longer published";
}

// A resting body's pose does not change, so it is published once as it comes to rest (it stays a
// mover the renderer will not merge) and only the bodies that move are published each frame.
TEST(PhysicsBodies, ARestingBodysPoseIsPublishedOnceAndAWokenOneEachFrame) {
  World w;
  physicstest::floor();
  auto* a = physicstest::box("A", {0, 0.5f, 0}, {1, 1, 1});
  auto* rbA = physicstest::body(a);
  auto* b = physicstest::box("B", {3, 0.5f, 0}, {1, 1, 1});
  physicstest::body(b);
  auto* lift = physicstest::box("Lift", {-3, 0.5f, 0}, {1, 1, 1});
  physicstest::body(lift)->isKinematic = true;
  w.steps(150);
  ASSERT_EQ(w.physics.counts().awake, 0);
  const platform::DrawnPoses& poses = w.e.engine.drawnPoses();
  w.steps(1);
  EXPECT_EQ(w.physics.posesPublished(), 0) << "all rest; the kinematic one is published once too";
  EXPECT_EQ(poses.size(), 3u);
  EXPECT_EQ(poses.moverOf(*b->node()), b->node()) << "still a mover while it rests";
  EXPECT_NEAR(poses.drawnMatrix(*b->node())[3].y, 0.5f, 0.02f);

  rbA->AddForce({0, 400, 0}, platform::ForceMode::Impulse);
  w.steps(1);
  EXPECT_EQ(w.physics.posesPublished(), 1) << "only the woken one";
  w.steps(1);
  EXPECT_EQ(w.physics.posesPublished(), 1);
  EXPECT_GT(poses.drawnMatrix(*a->node())[3].y, 0.6f) << "drawn where it flies";
  EXPECT_NEAR(poses.drawnMatrix(*b->node())[3].y, 0.5f, 0.02f);
}

TEST(PhysicsBodies, ComponentsLeaveTheWorldWhenDisabledDeactivatedOrDestroyed) {
  World w;
  auto* ground = physicstest::floor();
  auto* cube = physicstest::box("Cube", {0, 0.5f, 0}, {1, 1, 1});
  auto* rb = physicstest::body(cube);
  auto* other = physicstest::box("Other", {3, 0.5f, 0}, {1, 1, 1});
  auto* hinge = other->node()->addComponent<platform::HingeJoint>();
  physicstest::body(other);
  // The hinge now depends on two bodies. That is what the later parts test: the other end is first
  // deactivated, then destroyed.
  hinge->connectedBody = rb;
  w.steps(2);
  EXPECT_EQ(w.physics.counts().bodies, 2);
  EXPECT_EQ(w.physics.counts().colliders, 3);

  ground->enabled = false;
  w.steps(30);
  EXPECT_EQ(w.physics.counts().colliders, 2);
  EXPECT_LT(cube->node()->position().y, 0.0f) << "the floor went away and the resting cube woke and fell";

  // The hinge still names this body while it is out of the world, so the following step must cope
  // with a joint whose other end is absent.
  cube->node()->setActive(false);
  w.steps(1);
  EXPECT_EQ(w.physics.counts().bodies, 1) << "a deactivated node's body leaves; the joint to it waits";
  cube->node()->setActive(true);
  w.steps(1);
  EXPECT_EQ(w.physics.counts().bodies, 2);

  platform::destroy(cube->node());  // the joint's connected body goes
  // Stepping on with the joint's other body destroyed shows that the joint doesn't use it any more
  // and that its own body stays.
  w.steps(2);
  EXPECT_EQ(w.physics.counts().bodies, 1);
  platform::destroy(other->node());
  w.steps(2);
  EXPECT_EQ(w.physics.counts().bodies, 0);
  EXPECT_EQ(w.physics.counts().colliders, 0);
}

// The module looks at a collider again only when told: assigning `isTrigger`, or moving its
// node to a layer the matrix keeps apart, must still reach the world at the next step.
TEST(PhysicsBodies, ChangesToALiveFloorReachTheWorld) {
  struct Case {
    const char* name;
    void (*change)(platform::BoxCollider& floor);
  };
  for (const Case& c : {Case{"made a trigger", [](platform::BoxCollider& f) { f.isTrigger = true; }},
                        Case{"moved to an ignored layer", [](platform::BoxCollider& f) { f.node()->setLayer(3); }},
                        Case{"disabled", [](platform::BoxCollider& f) { f.enabled = false; }}}) {
    SCOPED_TRACE(c.name);
    World w;
    w.physics.ignoreLayerCollision(0, 3);
    auto* ground = physicstest::floor();
    auto* cube = physicstest::box("Cube", {0, 0.5f, 0}, {1, 1, 1});
    physicstest::body(cube);
    w.steps(60);
    ASSERT_NEAR(cube->node()->position().y, 0.5f, 0.02f) << "rests on the floor";
    c.change(*ground);
    w.steps(30);
    EXPECT_LT(cube->node()->position().y, 0.0f) << "the floor no longer holds it";
  }
}

}  // namespace

// The module learns of components through the engine's hooks, so a floor made before physics
// was attached is in its world as much as one made after.
TEST(PhysicsBodies, CollidersMadeBeforeTheModuleWasAttachedJoinTheWorld) {
  platform::Engine engine({.headless = true});
  auto* early = platform::Node::create("Early");
  early->addComponent<platform::BoxCollider>()->size = {10, 1, 10};
  auto& physics = engine.addModule<platform::PhysicsModule>();
  auto* late = platform::Node::create("Late");
  late->setPosition({0, -5, 0});
  late->addComponent<platform::BoxCollider>()->size = {10, 1, 10};
  engine.step(0.02);
  const auto hit = physics.raycast({0, 10, 0}, {0, -1, 0});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider.get()->node(), early);
  EXPECT_EQ(physics.counts().colliders, 2);
}
