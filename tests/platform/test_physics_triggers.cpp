// Trigger reports from the physics step: enter, stay and exit per pair, as a collider passes
// through a trigger box, with layers, triggers meeting triggers, and a side disabled,
// deactivated or destroyed on the way.
#include <gtest/gtest.h>

#include "tests/platform/physics_fixtures.h"

namespace {

using physicstest::World;

// Moves colliders in and out of trigger boxes and compares the logs of the reports with the
// expected sequence. The first test runs a table of movers through a zone and may disable,
// deactivate or destroy the mover halfway, at the value chosen here. The other two keep their
// colliders in place until the zone is moved or the layer matrix is changed, so that each new
// report has one known cause. Reports come out of physics steps, so every change is followed by a
// step before the log is read.
enum class Midway { Nothing, DisableCollider, DeactivateNode, Destroy };

struct Case {
  const char* name;
  bool moverIsTrigger;
  bool moverIsBody;  // a dynamic body flying through; else a collider moved by its node
  int moverLayer, zoneLayer;
  bool ignoreLayers;  // the matrix says those layers never meet
  Midway midway;
  // A run of stays appears once in the summary, however many steps it lasted.
  const char* zoneSees;
  const char* moverSees;
};

TEST(PhysicsTriggers, ReportEnterStayAndExitAsAColliderPassesThrough) {
  const Case cases[] = {
      {"a body through a trigger", false, true, 0, 0, false, Midway::Nothing, "enter Mover, stay Mover, exit Mover",
       "enter Zone, stay Zone, exit Zone"},
      {"a moved collider through a trigger", false, false, 0, 0, false, Midway::Nothing,
       "enter Mover, stay Mover, exit Mover", "enter Zone, stay Zone, exit Zone"},
      {"a trigger through a trigger", true, false, 0, 0, false, Midway::Nothing, "enter Mover, stay Mover, exit Mover",
       "enter Zone, stay Zone, exit Zone"},
      {"a trigger through a trigger on other layers", true, false, 4, 9, false, Midway::Nothing,
       "enter Mover, stay Mover, exit Mover", "enter Zone, stay Zone, exit Zone"},
      {"a trigger through a trigger, layers that never meet", true, false, 4, 9, true, Midway::Nothing, "", ""},
      {"a body through a trigger, layers that never meet", false, true, 4, 9, true, Midway::Nothing, "", ""},
      {"a body disabled inside", false, true, 0, 0, false, Midway::DisableCollider, "enter Mover, stay Mover, exit Mover",
       "enter Zone, stay Zone, exit Zone"},
      {"a body deactivated inside", false, true, 0, 0, false, Midway::DeactivateNode, "enter Mover, stay Mover, exit Mover",
       ""},
      {"a body destroyed inside", false, true, 0, 0, false, Midway::Destroy, "enter Mover, stay Mover", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world per case, so that layers ignored in one case do not carry over to the next.
    World w;
    if (c.ignoreLayers) w.physics.ignoreLayerCollision(c.moverLayer, c.zoneLayer);
    auto* zone = physicstest::box("Zone", {0, 0, 0}, {2, 2, 2}, true, c.zoneLayer);
    auto* zoneLog = zone->node()->addComponent<physicstest::TriggerLog>();
    auto* mover = physicstest::box("Mover", {-3, 0, 0}, {0.5f, 0.5f, 0.5f}, c.moverIsTrigger, c.moverLayer);
    auto* moverLog = mover->node()->addComponent<physicstest::TriggerLog>();
    platform::Rigidbody* rb = nullptr;
    if (c.moverIsBody) {
      rb = physicstest::body(mover);
      // With gravity the body would drop away from the straight line that the timing below counts
      // on.
      rb->useGravity = false;
      rb->setVelocity({5, 0, 0});
    }
    // Tells whether the mover still exists. mover and moverLog are plain pointers, so after a
    // destroy they may be used only behind a check of this.
    const platform::Ref<platform::Node> moverNode(mover->node());
    size_t seenInside = 0;
    // 5 m/s for 1.2 s: in at x = -1.25 (0.35 s), out at 1.25 (0.85 s).
    for (int i = 0; i < 60; ++i) {
      if (!c.moverIsBody && moverNode) {
        auto p = moverNode->position();
        // The same pace as the flying body: 5 m/s over a step of 1.2 s / 60 = 0.02 s is 0.1 m.
        p.x += 0.1f;
        moverNode->setPosition(p);
      }
      w.steps(1);
      if (i == 25 && moverNode) {  // x = -0.4: inside
        // Shows that the mover was really inside before it is changed; with the layers ignored the
        // log must still be empty.
        ASSERT_EQ(zoneLog->seen.empty(), c.ignoreLayers);
        seenInside = zoneLog->seen.size();
        if (c.midway == Midway::DisableCollider) mover->enabled = false;
        if (c.midway == Midway::DeactivateNode) moverNode->setActive(false);
        // Unlike disabling or deactivating, destroying gives the zone no exit: its log ends with
        // the stay.
        if (c.midway == Midway::Destroy) platform::destroy(moverNode.get());
      }
    }
    EXPECT_EQ(zoneLog->summary(), c.zoneSees);
    // A destroyed mover has no log to read, and a deactivated one is not compared, so the empty
    // moverSees in those two rows is not an expectation.
    if (moverNode && c.midway != Midway::DeactivateNode) {
      EXPECT_EQ(moverLog->summary(), c.moverSees);
    }
    if (c.midway == Midway::DisableCollider) {
      // 34 more steps run after the change, yet they add a single entry: the exit, with no stay
      // before it.
      EXPECT_EQ(zoneLog->seen.size(), seenInside + 1) << "the exit comes the step after the collider was disabled";
    }
  }
}

TEST(PhysicsTriggers, ATriggerReportsWhatRestsInItAndTheStaticCollidersItOverlaps) {
  World w;
  physicstest::floor();
  // The zone reaches 1 m into the floor; a crate falls in and falls asleep there.
  auto* zone = physicstest::box("Zone", {0, 1, 0}, {3, 4, 3}, true);
  auto* log = zone->node()->addComponent<physicstest::TriggerLog>();
  // Its underside starts at 4.5, above the zone's top at 3, so it enters by falling.
  physicstest::body(physicstest::box("Crate", {0, 5, 0}, {1, 1, 1}));
  w.steps(300);
  // The next check is about a sleeping crate and would prove nothing if it were still awake.
  ASSERT_EQ(w.physics.counts().awake, 0);
  EXPECT_EQ(w.physics.counts().touching, 2);
  // Leaves just the reports of the next step: a pair at rest still gets one stay per step.
  log->seen.clear();
  w.steps(1);
  EXPECT_EQ(log->seen, (std::vector<std::string>{"stay Floor", "stay Crate"}));
  // Moved off, the zone leaves both.
  zone->node()->setPosition({10, 1, 0});
  w.steps(1);
  // The moved zone still reaches into the floor at x = 10, so that pair goes on with a stay and
  // only the crate gets an exit.
  EXPECT_EQ(log->seen, (std::vector<std::string>{"stay Floor", "stay Crate", "stay Floor", "exit Crate"}));
}

// Once everything sleeps the module stops stepping Bullet and keeps last step's pairs; a side
// disabled then must still end its pair, and enabled again begin it anew.
TEST(PhysicsTriggers, ASleepingWorldStillSeesASideLeaveAndComeBack) {
  World w;
  auto* zone = physicstest::box("Zone", {0, 1, 0}, {3, 4, 3}, true);
  auto* log = zone->node()->addComponent<physicstest::TriggerLog>();
  auto* post = physicstest::box("Post", {0.5f, 0, 0}, {0.5f, 0.5f, 0.5f});
  w.steps(5);
  ASSERT_EQ(w.physics.counts().awake, 0);
  log->seen.clear();
  w.steps(3);
  EXPECT_EQ(log->summary(), "stay Post") << "reported each step while nothing moves";
  EXPECT_EQ(log->seen.size(), 3u);
  post->enabled = false;
  w.steps(2);
  EXPECT_EQ(log->summary(), "stay Post, exit Post");
  post->enabled = true;
  w.steps(2);
  EXPECT_EQ(log->summary(), "stay Post, exit Post, enter Post, stay Post");
}

TEST(PhysicsTriggers, AChangedMatrixEndsPairsOfLayersThatNoLongerMeet) {
  World w;
  auto* zone = physicstest::box("Zone", {0, 0, 0}, {2, 2, 2}, true, 3);
  auto* log = zone->node()->addComponent<physicstest::TriggerLog>();
  // Lies wholly inside the zone and neither of them moves, so only the matrix can end the pair.
  physicstest::box("Post", {0.5f, 0, 0}, {0.5f, 0.5f, 0.5f}, false, 5);
  w.steps(2);
  EXPECT_EQ(log->summary(), "enter Post, stay Post");
  platform::Physics::IgnoreLayerCollision(5, 3);
  // Set as (5, 3) and asked as (3, 5): the order of the two layers does not matter.
  EXPECT_FALSE(w.physics.layersCollide(3, 5));
  // The first step brings the exit, the second shows that nothing follows it.
  w.steps(2);
  EXPECT_EQ(log->summary(), "enter Post, stay Post, exit Post");
  platform::Physics::IgnoreLayerCollision(3, 5, false);
  w.steps(1);
  // Once the layers meet again the overlap counts as a new pair, so it starts with an enter, not a
  // stay.
  EXPECT_EQ(log->summary(), "enter Post, stay Post, exit Post, enter Post");
}

}  // namespace
