// Crowd agents on baked meshes: paths around holes, avoidance, stop and resume, re-enabling,
// joining and leaving with their nodes, off-mesh starts, the scene with agents and no ground, and what the dump shows.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/scene_data.h"
#include "platform/core/world_dump.h"
#include "tests/platform/nav_fixtures.h"

namespace {

using platform::nav::NavMeshAgent;

// Ignores y, so the height a node has above or below the mesh does not count against an arrival
// tolerance.
float flatDistance(const glm::vec3& a, const glm::vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Steps 0.02 s frames (one crowd step each) until `done` or `seconds` pass; calls `each` after
// every step.
template <class Done, class Each>
void walk(navtest::NavEngine& e, double seconds, Done done, Each each) {
  // The condition is asked before each step, so a walk that is already done takes none. 20 s gives
  // about 1000 steps. Running out of time is not reported here, so the caller has to check where
  // the agents ended up.
  for (int i = 0; i < static_cast<int>(seconds / 0.02) && !done(); ++i) {
    e.engine.step(0.02);
    each();
  }
}

// Walks one agent across a field with a hole at its centre and checks the planned length, each
// position on the way and the final facing. The path has to bend, so both its length and the
// distance walked must exceed that of a straight line.
TEST(NavAgents, WalkAroundAHoleToTheDestination) {
  navtest::NavScene scene("HoleField");
  auto& e = scene.e;
  ASSERT_EQ(e.nav.meshState(e.scene()), "ready");
  NavMeshAgent& walker = e.agent("/Walker");
  ASSERT_TRUE(walker.isOnNavMesh());
  const glm::vec3 goal(7, 0, 0);
  ASSERT_TRUE(walker.setDestination(goal));
  e.engine.step(0.02);  // the path is planned in the crowd's step
  EXPECT_GT(walker.remainingDistance(), 14.5f) << "the straight line crosses the hole; the path goes round";

  // Sums the distance covered in each step, so it measures the route walked and not the gap
  // between start and end.
  float travelled = 0;
  glm::vec3 last = walker.node()->position();
  // A remaining distance of 0 ends the walk only while a destination is held, so an agent that
  // lost its goal would not pass for one that arrived.
  walk(
      e, 20, [&] { return walker.remainingDistance() == 0 && walker.hasDestination(); },
      [&] {
        // The distance is added before the checks, because a failed ASSERT returns from this
        // lambda. It leaves only the lambda, and the walk itself goes on.
        const glm::vec3 p = walker.node()->position();
        travelled += glm::distance(p, last);
        last = p;
        // The hole is taken as the square within 3 m of the origin on both axes: (2.9, 2.9) fails,
        // while (3.2, 0) passes because only one axis is inside.
        ASSERT_FALSE(std::abs(p.x) < 3 && std::abs(p.z) < 3) << "in the hole at " << p.x << "," << p.z;
        ASSERT_NEAR(p.y, 0.0f, 0.25f);
      });
  EXPECT_LT(flatDistance(walker.node()->position(), goal), 0.3f);
  EXPECT_GT(travelled, 15.0f);
  EXPECT_FLOAT_EQ(walker.remainingDistance(), 0.0f);
  // Turned towards where it walked: the last leg heads east.
  EXPECT_GT(walker.node()->forward().x, 0.5f);
}

// Sends two agents to opposite ends of the same line, so that they meet head on, and records the
// smallest gap between them over the whole walk.
TEST(NavAgents, TwoAgentsCrossingPathsKeepApart) {
  navtest::NavScene scene("Open");
  auto& e = scene.e;
  NavMeshAgent& a = e.agent("/A");
  NavMeshAgent& b = e.agent("/B");
  ASSERT_TRUE(a.setDestination({8, 0, 0}));
  ASSERT_TRUE(b.setDestination({-8, 0, 0}));
  // Starts far above any real gap, so the first step replaces it.
  float closest = 1e9f;
  walk(
      e, 15, [&] { return a.remainingDistance() == 0 && b.remainingDistance() == 0; },
      [&] { closest = std::min(closest, flatDistance(a.node()->position(), b.node()->position())); });
  // Lets the two discs overlap by a tenth of their summed radii. With radii of 0.3 each, the
  // centres may come as near as 0.54 m.
  EXPECT_GE(closest, 0.9f * (a.radius + b.radius)) << "they overlapped";
  EXPECT_LT(flatDistance(a.node()->position(), {8, 0, 0}), 0.5f);
  EXPECT_LT(flatDistance(b.node()->position(), {-8, 0, 0}), 0.5f);
}

// Stopping has to keep the destination and the path, so that clearing the flag is enough to go on
// without a new setDestination.
TEST(NavAgents, StopHaltsAndResumeGoesOn) {
  navtest::NavScene scene("Open");
  auto& e = scene.e;
  NavMeshAgent& a = e.agent("/A");
  a.setDestination({10, 0, 0});
  e.engine.stepSeconds(1.0);
  const float before = a.remainingDistance();
  a.setStopped(true);
  EXPECT_TRUE(a.isStopped());
  e.engine.stepSeconds(1.0);  // slows at its acceleration, then stands
  // Taken one second after the stop, when the agent has had time to brake. The next second must
  // then add no movement.
  const glm::vec3 halted = a.node()->position();
  e.engine.stepSeconds(1.0);
  EXPECT_LT(glm::distance(a.node()->position(), halted), 1e-3f);
  EXPECT_LT(glm::length(a.velocity()), 1e-3f);
  // Only the braking distance may be missing: from 8 m left, more than 6 m must remain. A stop
  // that dropped the path and reported 0 would fail here.
  EXPECT_GT(a.remainingDistance(), before - 2.0f);
  EXPECT_TRUE(a.hasDestination());

  a.setStopped(false);
  e.engine.stepSeconds(8.0);
  EXPECT_LT(flatDistance(a.node()->position(), {10, 0, 0}), 0.3f);
}

// Walkers send their destination every frame. Doing so walks exactly as sending it once (no
// fresh plan each frame), keeps an arrival, leaves a stopped agent stopped, and a new point
// still re-plans at once.
TEST(NavAgents, ReSendingTheSameDestinationChangesNothing) {
  const glm::vec3 goal(2, 0, 6);
  // Index 0 holds the run that sends the goal once, index 1 the run that sends it before every
  // step.
  std::vector<glm::vec3> paths[2];
  for (int everyFrame = 0; everyFrame < 2; ++everyFrame) {
    // Each run loads its own scene, so both start from the same state and can be compared frame by
    // frame.
    navtest::NavScene scene("Open");
    NavMeshAgent& a = scene.e.agent("/A");
    a.setDestination(goal);
    // 400 steps of 0.02 s are 8 s, enough to arrive and then stand for a while with the goal still
    // being sent.
    for (int i = 0; i < 400; ++i) {
      if (everyFrame) {
        EXPECT_TRUE(a.setDestination(goal));
      }
      scene.e.engine.step(0.02);
      paths[everyFrame].push_back(a.node()->position());
    }
    EXPECT_LT(flatDistance(a.node()->position(), goal), 0.3f);
    EXPECT_FLOAT_EQ(a.remainingDistance(), 0.0f) << "arrived, and re-sending kept it so";
    // The stop and the new goal are tried only after the run that re-sends; both paths are
    // complete by then, so these steps are not part of the comparison.
    if (!everyFrame) continue;
    a.setDestination({-6, 0, 6});
    a.setStopped(true);
    // The same point is sent again while stopped. It must not clear the stop flag, so a second
    // later the agent is still at the old goal.
    a.setDestination({-6, 0, 6});
    scene.e.engine.stepSeconds(1.0);
    EXPECT_LT(flatDistance(a.node()->position(), goal), 0.3f) << "stopped stays stopped";
    a.setStopped(false);
    scene.e.engine.stepSeconds(8.0);
    EXPECT_LT(flatDistance(a.node()->position(), {-6, 0, 6}), 0.3f);
  }
  // Checked first because the loop below uses one index for both lists.
  ASSERT_EQ(paths[0].size(), paths[1].size());
  for (size_t i = 0; i < paths[0].size(); ++i) ASSERT_LT(glm::distance(paths[0][i], paths[1][i]), 1e-4f) << i;
}

TEST(NavAgents, FlagsSayWhatTheAgentDrivesOfItsNode) {
  // The first three fields are the flags given to the agent, the last three what its node is then
  // expected to do.
  struct Case {
    bool position, rotation, upright;
    bool nodeMoves, nodeTurns, tiltKept;
  };
  // The third row shows that the flags depend on each other: with rotation off, the tilt stays
  // although upright is on, since the agent then leaves the node's whole orientation alone.
  const Case cases[] = {
      {true, true, true, true, true, false},
      {false, true, true, false, true, false},
      {true, false, true, true, false, true},
      {true, true, false, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "position " << c.position << " rotation " << c.rotation << " upright " << c.upright);
    navtest::NavScene scene("Open");
    auto& e = scene.e;
    NavMeshAgent& a = e.agent("/A");
    a.updatePosition = c.position;
    a.updateRotation = c.rotation;
    a.updateUpAxis = c.upright;
    a.node()->setEulerAngles({10, 0, 0});  // facing +z, pitched
    a.setDestination({-8, 0, -10});        // due -z: a half turn
    e.engine.stepSeconds(3);
    const glm::vec3 p = a.node()->position();
    // The agent starts at (-8, 0, 0). Comparing the two booleans checks both directions: a driven
    // node must have moved over 1 m, an undriven one must not.
    EXPECT_EQ(glm::distance(p, glm::vec3(-8, 0, 0)) > 1.0f, c.nodeMoves);
    EXPECT_LT(a.simulatedPosition().z, -5.0f) << "the crowd moves it whatever the node does";
    EXPECT_EQ(a.node()->forward().z < -0.5f, c.nodeTurns);
    // A pitch of 10 degrees gives up.y = cos 10°, about 0.985. That is 0.015 from upright and well
    // over the threshold of 0.001.
    EXPECT_EQ(std::abs(a.node()->up().y - 1.0f) > 1e-3f, c.tiltKept);
  }
}

// While disabled, the agent leaves its node to others. On return it has to join the crowd where
// the node stands now, not where its simulation left off.
TEST(NavAgents, ReEnablingSnapsToWhereTheNodeNowStands) {
  navtest::NavScene scene("Open");
  auto& e = scene.e;
  NavMeshAgent& a = e.agent("/A");
  a.setDestination({-8, 0, 10});
  e.engine.stepSeconds(0.5);
  a.setEnabled(false);
  EXPECT_FALSE(a.isOnNavMesh());
  a.node()->setPosition({5, 0, -5});
  e.engine.stepSeconds(0.5);  // disabled: nothing drives the node
  EXPECT_LT(glm::distance(a.node()->position(), glm::vec3(5, 0, -5)), 1e-4f);
  a.setEnabled(true);
  ASSERT_TRUE(a.isOnNavMesh());
  // Reads the crowd's own position rather than the node's, because a stale one would pull the node
  // back on the next step.
  EXPECT_LT(flatDistance(a.simulatedPosition(), {5, 0, -5}), 0.05f);
  // It still heads for the destination it had, from the new place.
  e.engine.stepSeconds(10.0);
  EXPECT_LT(flatDistance(a.node()->position(), {-8, 0, 10}), 0.3f);
}

// Agents join and leave the crowd as the engine tells the module of them: the node deactivated
// and back, a disabled agent whose node comes back, an agent enabled twice, one destroyed.
TEST(NavAgents, AgentsFollowTheirNodesActivityAndTheirEnabledFlag) {
  navtest::NavScene scene("Open");
  auto& e = scene.e;
  NavMeshAgent& a = e.agent("/A");
  // Takes a new dump on each call and reads the first mesh, so it relies on this scene being the
  // only one with a mesh.
  auto agents = [] { return platform::dumpWorld()["nav"]["meshes"][0]["agents"].get<int>(); };
  // Counts agents that are registered, whether or not they stand on the mesh; one of these four is
  // off it.
  ASSERT_EQ(agents(), 4);
  // The count is read without a step in between: joining and leaving take effect within the call.
  a.node()->setActive(false);
  EXPECT_EQ(agents(), 3);
  EXPECT_FALSE(a.isOnNavMesh());
  a.node()->setActive(true);
  EXPECT_EQ(agents(), 4);
  EXPECT_TRUE(a.isOnNavMesh());
  // The order matters: the agent is disabled first, so the node's return must not bring it back.
  // Only its own flag may do that.
  a.setEnabled(false);
  a.node()->setActive(false);
  a.node()->setActive(true);
  EXPECT_EQ(agents(), 3) << "a disabled agent stays out when its node comes back";
  a.setEnabled(true);
  a.setEnabled(true);
  EXPECT_EQ(agents(), 4) << "joined once";
  platform::destroy(a.node());
  e.engine.step(0.02);
  EXPECT_EQ(agents(), 3);
}

TEST(NavAgents, OffMeshStartIsPlacedNearbyOrLeftOff) {
  navtest::NavAssets assets;
  // Created before the engine, so that the line logged while the scene loads is caught as well.
  platform::log::Capture log;
  navtest::NavEngine e(assets);
  e.load("Open");
  // The plaza ends at x = 15 (14.7 after the radius): 1 m out is moved onto it, 25 m out is not.
  NavMeshAgent& near = e.agent("/NearEdge");
  ASSERT_TRUE(near.isOnNavMesh());
  EXPECT_LT(near.node()->position().x, 15.0f);
  EXPECT_GT(near.node()->position().x, 14.0f);
  NavMeshAgent& far = e.agent("/FarAway");
  EXPECT_FALSE(far.isOnNavMesh());
  // The call returns false, yet the point is remembered: the agent walks to it at the end, once it
  // has been placed on the mesh.
  EXPECT_FALSE(far.setDestination({0, 0, 0}));
  // An agent that cannot be placed leaves its node exactly where it was, 25 m past the edge at x =
  // 15.
  EXPECT_EQ(far.node()->position(), glm::vec3(40, 0, 0));
  EXPECT_EQ(log.count("off the mesh"), 1u);
  EXPECT_TRUE(log.contains("\"/FarAway\" in scene \"Open\""));
  e.engine.stepSeconds(1.0);
  EXPECT_EQ(log.count("off the mesh"), 1u) << "one line, not one per frame";
  // Moved within reach and enabled again, it joins and walks to the destination it was given.
  far.setEnabled(false);
  far.node()->setPosition({12, 0, 0});
  far.setEnabled(true);
  ASSERT_TRUE(far.isOnNavMesh());
  e.engine.stepSeconds(6.0);
  EXPECT_LT(flatDistance(far.node()->position(), {0, 0, 0}), 0.5f);
}

TEST(NavAgents, AgentsWithoutWalkableGeometryAreOneErrorNamingTheScene) {
  navtest::NavAssets assets;
  platform::log::Capture log;
  navtest::NavEngine e(assets);
  e.load("NoGround");
  // Runs on for a while so that an error repeated on each frame would show in the count below.
  e.engine.stepSeconds(0.5);
  size_t errors = 0;
  // Other log entries are let through. Only errors that mention navigation count, and each of them
  // has to name the scene and the cause.
  for (const auto& entry : log.entries())
    if (entry.level == platform::log::Level::Error && entry.text.find("navigation") != std::string::npos) {
      ++errors;
      EXPECT_NE(entry.text.find("scene \"NoGround\""), std::string::npos) << entry.text;
      EXPECT_NE(entry.text.find("no walkable geometry"), std::string::npos) << entry.text;
    }
  EXPECT_EQ(errors, 1u);
  NavMeshAgent& lonely = e.agent("/Lonely");
  EXPECT_FALSE(lonely.isOnNavMesh());
  EXPECT_FALSE(lonely.setDestination({1, 0, 1}));
  EXPECT_EQ(e.nav.meshState(e.scene()), "failed");
  // A failed bake must leave no file behind, or a later load would find one beside the scene.
  EXPECT_FALSE(std::filesystem::exists(assets.navmesh("NoGround")));
}

// The middle strip covers z from -2 to 10 and the bridge z from -10 to -6, with no ground between
// them. An areaMask of 1 has only bit 0 set, which admits area 0, so that agent has to cross by
// the bridge while the other is free to go straight over.
TEST(NavAgents, AreaMaskKeepsAnAgentOffExcludedAreas) {
  navtest::NavAssets assets;
  // A walkway in two areas: area 1 down the middle strip, area 0 round it.
  bdtest::writeFile(assets.scene("Areas"), R"({"nodes": [
    {"name": "Left", "position": [-6, -0.1, 0], "components": [{"type": "NavMeshSurface", "size": [8, 0.2, 20]}]},
    {"name": "Middle", "position": [0, -0.1, 4], "components": [{"type": "NavMeshSurface", "size": [4, 0.2, 12], "area": 1}]},
    {"name": "Bridge", "position": [0, -0.1, -8], "components": [{"type": "NavMeshSurface", "size": [4, 0.2, 4]}]},
    {"name": "Right", "position": [6, -0.1, 0], "components": [{"type": "NavMeshSurface", "size": [8, 0.2, 20]}]},
    {"name": "Any", "position": [-6, 0, 4], "components": [{"type": "NavMeshAgent"}]},
    {"name": "Picky", "position": [-6, 0, 4.5], "components": [{"type": "NavMeshAgent", "areaMask": 1}]}
  ]})");
  navtest::NavEngine e(assets);
  e.load("Areas");
  NavMeshAgent& any = e.agent("/Any");
  NavMeshAgent& picky = e.agent("/Picky");
  any.setDestination({6, 0, 4});
  picky.setDestination({6, 0, 7});
  float pickyMinZ = 1e9f;
  bool pickyOnMiddle = false;
  walk(
      e, 20, [&] { return any.remainingDistance() == 0 && picky.remainingDistance() == 0; },
      [&] {
        const glm::vec3 p = picky.node()->position();
        pickyMinZ = std::min(pickyMinZ, p.z);
        // The strip spans x from -2 to 2. The narrower band of 1.5 ignores an agent brushing its
        // edge, and the limit on z leaves out the bridge, which starts at -6.
        if (std::abs(p.x) < 1.5f && p.z > -5.5f) pickyOnMiddle = true;
      });
  EXPECT_FALSE(pickyOnMiddle) << "walked on area 1";
  // Not having been on the strip is not enough, as an agent that stood still would pass. Getting
  // below z = -6 shows that it used the bridge.
  EXPECT_LT(pickyMinZ, -6.0f) << "went round by the bridge";
  EXPECT_LT(flatDistance(picky.node()->position(), {6, 0, 7}), 0.5f)
      << picky.node()->position().x << "," << picky.node()->position().z << " left " << picky.remainingDistance();
  EXPECT_LT(flatDistance(any.node()->position(), {6, 0, 4}), 0.5f);
}

TEST(NavAgents, AnAgentKeptAcrossLoadsWalksOnTheNewScene) {
  navtest::NavScene scene("Open");
  auto& e = scene.e;
  NavMeshAgent& kept = e.agent("/A");
  // Has to come before the next load, which would otherwise destroy the node together with its
  // scene and leave the reference dangling.
  platform::dontDestroyOnLoad(kept.node());
  e.load("HoleField");
  e.engine.step(0.02);
  ASSERT_TRUE(kept.isOnNavMesh());
  const auto meshes = platform::dumpWorld()["nav"]["meshes"];
  // One entry means that the mesh of the first scene went away with it.
  ASSERT_EQ(meshes.size(), 1u) << meshes.dump();
  EXPECT_EQ(meshes[0]["scene"], "HoleField");
  // The scene's own walker and the agent that was carried over.
  EXPECT_EQ(meshes[0]["agents"], 2);
  kept.setDestination({7, 0, 5});
  e.engine.stepSeconds(10);
  EXPECT_LT(flatDistance(kept.node()->position(), {7, 0, 5}), 0.3f);
}

TEST(NavAgents, InspectAndDumpShowTheCrowd) {
  navtest::NavScene scene("Open");
  auto& e = scene.e;
  NavMeshAgent& a = e.agent("/A");
  a.setDestination({0, 0, 5});
  // The path is planned during a step, so the remaining distance is read only after one.
  e.engine.step(0.02);
  const auto fields = platform::scene_data::writeFields(a);
  EXPECT_EQ(fields["destination"], nlohmann::ordered_json::array({0.0, 0.0, 5.0}));
  // From (-8, 0, 0) to (0, 0, 5) is about 9.4 m, less what a single frame covers.
  EXPECT_GT(fields["remainingDistance"].get<double>(), 8.0);
  EXPECT_EQ(fields["isStopped"], false);
  EXPECT_EQ(fields["isOnNavMesh"], true);
  EXPECT_EQ(fields["speed"].get<double>(), 3.5);

  const auto nav = platform::dumpWorld()["nav"];
  ASSERT_EQ(nav["meshes"].size(), 1u);
  EXPECT_EQ(nav["meshes"][0]["scene"], "Open");
  EXPECT_EQ(nav["meshes"][0]["state"], "ready");
  EXPECT_GT(nav["meshes"][0]["polygons"].get<int>(), 0);
  EXPECT_EQ(nav["meshes"][0]["agents"], 4);
  // One fewer than the agents registered: the one placed far outside the plaza stays in the count
  // but has no place on the mesh.
  EXPECT_EQ(nav["meshes"][0]["agentsOnMesh"], 3);
}

}  // namespace
