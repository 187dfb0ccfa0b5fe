// Waypoint pedestrians on small streets (tests/game/fixtures/people): the loop walker's order,
// the watcher that never walks and reacts only to what it sees, the stop in a "PlayAnimation"
// area, RandomWalk waiting for the level, WalkingAround's turn-back counter, and the marker
// placement of EnvCharactersScript. The pedestrians are the game's own prefabs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/people/env_characters.h"
#include "game/people/walkers.h"
#include "game/world/scripted_props.h"
#include "game/state/ve_level_parameters.h"
#include "people_fixture.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"

using namespace peopletest;
using platform::Animator;
using platform::nav::NavMeshAgent;
using Env = EnvironmentCharactersBehaviourScript;

namespace {

class StreetTest : public PeopleTest {
 protected:
  void SetUp() override {
    PeopleTest::SetUp();
    open("Street");
  }
  // Records `index` of the behaviour at `path` each time it changes, until `count` are seen.
  std::vector<int> visits(const std::string& path, size_t count, double seconds) {
    auto& walker = component<Env>(path);
    std::vector<int> seen{walker.index};
    run(
        seconds, [&] { return seen.size() >= count; },
        [&] {
          if (walker.index != seen.back()) seen.push_back(walker.index);
        });
    return seen;
  }
};

TEST_F(StreetTest, ALoopWalkerStartsOnPointZeroAndVisitsTheLoopInOrder) {
  run(0.1);
  // Snapped to waypoint 0 at start, not walked there from where it was placed.
  EXPECT_LT(distance("/Walker", "/Points/Loop/P0"), 0.3f);
  EXPECT_FALSE(component<Env>("/Walker").DontStart);
  EXPECT_EQ(visits("/Walker", 5, 60), (std::vector<int>{1, 2, 3, 0, 1}));
  // Each change came on arrival: the walker is within a metre of the waypoint it just left.
  EXPECT_LT(distance("/Walker", "/Points/Loop/P0"), 1.5f);
}

TEST_F(StreetTest, AWatcherNeverWalksAndReactsOnlyToAPedestrianInSight) {
  const glm::vec3 watcher = at("/Watcher"), blind = at("/BlindWatcher");
  auto& seeing = component<Env>("/Watcher");
  bool reacted = false;
  run(40, [&] { return reacted; }, [&] { reacted = component<Animator>("/Watcher").currentState() == "lookingdown"; });
  EXPECT_TRUE(reacted) << "the loop walker crosses the watcher's sight at x = -6";
  ASSERT_TRUE(seeing.vision.has_value());
  EXPECT_EQ(seeing.vision->collider->node()->path(), "/Walker");
  run(5);
  for (const char* path : {"/Watcher", "/BlindWatcher"}) {
    const auto& w = component<Env>(path);
    EXPECT_FALSE(w.walkingPointsBuilt) << path << " has a group to walk but never builds its list";
    EXPECT_TRUE(w.DontStart) << path;
    EXPECT_FALSE(component<NavMeshAgent>(path).hasDestination()) << path;
  }
  EXPECT_LT(glm::distance(at("/Watcher"), watcher), 0.01f);
  EXPECT_LT(glm::distance(at("/BlindWatcher"), blind), 0.01f);
  EXPECT_EQ(component<Animator>("/BlindWatcher").currentState(), "idle") << "looks away from the loop";
}

TEST_F(StreetTest, OnlyTheStoppingKindStopsInAPlayAnimationArea) {
  struct Case {
    const char* path;
    const char* area;
    bool stops;
    const char* state;
  };
  const Case cases[] = {{"/Stopper", "/StopHereA", true, "talking"}, {"/Passer", "/StopHereB", false, "walk_fwd"}};
  // Both walk a 24 m line through an area at its middle; 15 s is time to reach and pass it.
  run(15);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const glm::vec3 before = at(c.path);
    run(5);
    const float moved = glm::distance(at(c.path), before);
    if (c.stops) {
      EXPECT_LT(glm::distance(at(c.path), at(c.area)), 1.5f) << "stopped at the area's edge";
      EXPECT_LT(moved, 0.01f) << "stays stopped";
      EXPECT_EQ(component<NavMeshAgent>(c.path).speed, 0.0f);
    } else {
      EXPECT_GT(moved, 3.0f) << "walks on through the area";
      EXPECT_GT(component<NavMeshAgent>(c.path).speed, 0.0f);
    }
    EXPECT_EQ(component<Animator>(c.path).currentState(), c.state);
  }
}

TEST_F(StreetTest, ACutSceneActorWalksByItsAgentAndStopsToPlayInAPlayAnimationArea) {
  run(15);
  EXPECT_LT(distance("/Actor", "/StopHereC"), 1.5f);
  EXPECT_TRUE(component<NavMeshAgent>("/Actor").isStopped());
  EXPECT_EQ(component<Animator>("/Actor").currentState(), "talking");
}

TEST_F(StreetTest, AMissingWaypointGroupIsLoggedAndThePedestrianStaysPut) {
  const glm::vec3 before = at("/Lost");
  platform::log::Capture log;
  run(3);
  EXPECT_EQ(log.count("not found!"), 1u);
  const auto& lost = component<Env>("/Lost");
  EXPECT_FALSE(lost.walkingPointsBuilt);
  EXPECT_LT(glm::distance(at("/Lost"), before), 0.01f);
}

class WalksTest : public PeopleTest {
 protected:
  void SetUp() override {
    PeopleTest::SetUp();
    open("Walks");
  }
};

TEST_F(WalksTest, RandomWalkWaitsForTheLevelThenGoesBackAndForth) {
  struct Case {
    int startIndex;
    std::vector<int> visits;
  };
  const Case cases[] = {{1, {1, 0, 1, 0}}, {3, {3, 2, 1, 0, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.startIndex);
    startEngine();
    open("Walks");
    auto& walker = component<RandomWalk>("/RandomWalker");
    walker.index = c.startIndex;
    const glm::vec3 placed = at("/RandomWalker");
    run(20);  // no level set up yet, however long it takes
    EXPECT_TRUE(walker.DontStart);
    EXPECT_LT(glm::distance(at("/RandomWalker"), placed), 0.01f);
    EXPECT_FALSE(component<NavMeshAgent>("/RandomWalker").hasDestination());

    node("/Level")->setActive(true);  // a level's parameters now exist
    run(0.1);
    EXPECT_FALSE(walker.DontStart);
    EXPECT_LT(distance("/RandomWalker", "/W0"), 0.3f) << "warped to point 0";
    EXPECT_TRUE(component<Animator>("/RandomWalker").GetBool("walk"));
    std::vector<int> seen{walker.index};
    run(
        60, [&] { return seen.size() >= c.visits.size(); },
        [&] {
          if (walker.index != seen.back()) seen.push_back(walker.index);
        });
    EXPECT_EQ(seen, c.visits);
  }
}

TEST_F(WalksTest, WalkingAroundWaitsAtAPointUntilItsCounterPassesOnePointThree) {
  // The counter grows by the physics step (0.02) per rendered frame, whatever the frame's
  // length: the turn comes after the same number of frames at 60 and at 30 frames a second.
  // Its two points are 2 m apart, so it arrives (within 1 m) long before then and waits.
  for (double rate : {60.0, 30.0}) {
    SCOPED_TRACE(rate);
    startEngine();
    frame = 1.0 / rate;
    open("Walks");
    auto& strider = component<WalkingAround>("/Strider");
    int frames = 1, arrivedAt = -1;
    run(
        10, [&] { return strider.index == 0; },
        [&] {
          ++frames;
          if (arrivedAt < 0 && distance("/Strider", "/N1") < 1.0f) arrivedAt = frames;
        });
    ASSERT_EQ(strider.index, 0);
    EXPECT_EQ(strider.timee, 0.0f) << "reset at the turn";
    EXPECT_GE(frames, 65);
    EXPECT_LE(frames, 66);
    EXPECT_GT(arrivedAt, 0);
    EXPECT_LT(arrivedAt, 60) << "it was there before the counter allowed the turn";
    EXPECT_EQ(component<NavMeshAgent>("/Strider").destination(), at("/N0"));
  }
}

TEST_F(WalksTest, WalkToAPointWalksOnceToItsTarget) {
  run(15);
  EXPECT_LT(distance("/OneWay", "/Target"), 0.5f);
}

TEST_F(WalksTest, EnvCharactersPlacesEachCharacterAtItsMarker) {
  run(0.5);
  for (const char* pair : {"0", "1"}) {
    SCOPED_TRACE(pair);
    const std::string character = std::string("/Idle") + pair, marker = std::string("/Markers/M") + pair;
    EXPECT_LT(glm::distance(at(character), at(marker)), 0.15f) << "on the mesh, a cell height above";
    EXPECT_GT(std::abs(glm::dot(node(character)->rotation(), node(marker)->rotation())), 0.9999f);
  }
  // The third has no marker: it stays where it was put.
  EXPECT_LT(glm::distance(at("/Idle2"), glm::vec3(6, 0, 14)), 0.15f);
}

TEST_F(WalksTest, AnAccidentLetsGoOfTheFiguresAgent) {
  auto& agent = component<NavMeshAgent>("/Crash");
  ASSERT_TRUE(agent.isOnNavMesh());
  agent.setDestination(glm::vec3(-5, 0, 18));
  run(1);
  AccidentScript::instance->DisableComponents(*node("/Crash"));
  EXPECT_FALSE(agent.enabled());
  EXPECT_FALSE(agent.isOnNavMesh());
  EXPECT_EQ(component<Animator>("/Crash").currentState(), "idle");
}

}  // namespace
