// The city's traffic: the lane graph's reader, the driving and crossing rules on a small street
// fixture (one junction, four arms, a zebra crossing over the east arm), the TrafficSystem in a
// scene, the density setting, and headless runs of a level of the real city.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "binary_run.h"
#include "game/traffic/traffic_density.h"
#include "game/traffic/traffic_sim.h"
#include "game/traffic/traffic_system.h"
#include "game/world/switch_state.h"
#include "game_fixture.h"
#include "platform/physics/colliders.h"

namespace {

using traffic::Obstacle;
using traffic::Person;
using traffic::Sim;
using traffic::Vehicle;
using traffic::View;

// Simulation step in seconds, 50 steps to the second; 100 steps in the loops below are 2 s.
constexpr float kDt = 0.02f;
// Metres: how far an arm reaches from the junction's centre, where its lanes begin or end at the
// junction, and how far a lane lies from the road's middle. An arm's lane is thus 100 - 7 = 93 m
// long, and on the east-going lane 5 a distance s lies at x = 7 + s.
constexpr float kArm = 100, kClear = 7, kOff = 3;

// The direction turned a quarter clockwise as seen from above: north (0, 1) gives east (1, 0). The
// second component of these flat vectors is the world's z.
glm::vec2 right(glm::vec2 d) { return {d.y, -d.x}; }

// The street fixture's lanes: arm k (north, east, south, west) has its incoming lane k (towards
// the junction) and outgoing lane 4 + k (away, a dead end); connectors follow from lane 8 on.
struct Street {
  traffic::LaneGraph graph;
  int connector[4][4];  // [from arm][to arm], -1 for a U-turn

  // Arms are numbered clockwise, so (k + 2) % 4 is the arm opposite; the tests use this to send a
  // car straight on.
  static glm::vec2 arm(int k) {
    static const glm::vec2 dirs[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    return dirs[k];
  }

  explicit Street(bool light) {
    for (int k = 0; k < 4; ++k) {
      // Incoming cars drive along -a, so their right-hand side is right(-a). For the east arm that
      // is (0, 1), which puts the incoming lane at z = 3 and the outgoing one at z = -3.
      const glm::vec2 a = arm(k), in = right(-a);
      traffic::Lane l;
      // Points run in driving direction, so s grows towards the junction and the stop line is at s
      // = 93.
      l.points = {a * kArm + in * kOff, a * kClear + in * kOff};
      l.light = light ? 0 : -1;
      // North and south arms have x = 0 and share phase 0; east and west share phase 1.
      l.phase = a.x == 0 ? 0 : 1;
      graph.lanes.push_back(l);
    }
    // A loop of its own, because the outgoing lanes must follow all four incoming ones to get the
    // indices 4 to 7.
    for (int k = 0; k < 4; ++k) {
      traffic::Lane l;
      l.points = {arm(k) * kClear + right(arm(k)) * kOff, arm(k) * kArm + right(arm(k)) * kOff};
      graph.lanes.push_back(l);
    }
    for (int from = 0; from < 4; ++from)
      for (int to = 0; to < 4; ++to) {
        connector[from][to] = -1;
        if (from == to) continue;
        traffic::Lane c;
        // Only these lanes get a junction here; the right-of-way test recognises them by
        // isConnector().
        c.junction = 0;
        // A straight line even for turns, which lets the conflict test below treat every connector
        // as a single segment.
        c.points = {graph.lanes[static_cast<size_t>(from)].points.back(), graph.lanes[static_cast<size_t>(4 + to)].points[0]};
        c.next = {4 + to};
        // Read before the connector is added, when the size is still the index it is about to get.
        // Twelve connectors result, lanes 8 to 19.
        connector[from][to] = static_cast<int>(graph.lanes.size());
        graph.lanes[static_cast<size_t>(from)].next.push_back(connector[from][to]);
        graph.lanes.push_back(c);
      }
    // Conflicts: connectors from other arms that cross this one or end in the same lane.
    auto crosses = [](glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d) {
      // The sign tells on which side of the line p-q the point r lies. Two segments cross when
      // each has its ends on opposite sides of the other. West to east, (-7, -3) to (7, -3),
      // against south to north, (3, -7) to (3, 7), gives 140 and -56 one way and -56 and 140 the
      // other: both products are negative, so they cross, at (3, -3).
      auto side = [](glm::vec2 p, glm::vec2 q, glm::vec2 r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
      return side(c, d, a) * side(c, d, b) < 0 && side(a, b, c) * side(a, b, d) < 0;
    };
    // Ordered pairs are visited, so a conflict is entered on both connectors and either car can
    // find the other.
    for (size_t i = 8; i < graph.lanes.size(); ++i)
      for (size_t j = 8; j < graph.lanes.size(); ++j) {
        auto& p = graph.lanes[i].points;
        auto& q = graph.lanes[j].points;
        // Connectors with the same first point leave the same incoming lane, where cars already
        // queue one behind another, so they aren't listed as conflicts.
        if (i == j || p[0] == q[0]) continue;
        // Equal next lists mean that both end in the same outgoing lane. That needs its own test,
        // since crosses() is strict and doesn't count segments that merely share an end point.
        if (graph.lanes[i].next == graph.lanes[j].next || crosses(p[0], p[1], q[0], q[1]))
          graph.lanes[i].conflicts.push_back(static_cast<int32_t>(j));
      }
    graph.junctions.push_back({{0, 0}, light ? 0 : -1});
    if (light) graph.lights.push_back({0, 0});
    // The zebra over the east arm at x = 10, on the outgoing lane 5 and the incoming lane 1.
    graph.crossings.push_back({{10, -6}, {10, 6}});
    // The zebra is 3 m wide, x = 8.5 to 11.5. Lane 5 starts at x = 7, so a car going out meets it
    // at s = 1.5 to 4.5.
    graph.lanes[5].crossings.push_back({0, 10 - 1.5f - kClear, 10 + 1.5f - kClear});
    // Lane 1 starts at x = 100 and runs inwards, so the same strip lies at s = 88.5 to 91.5, just
    // before the junction.
    graph.lanes[1].crossings.push_back({0, kArm - 11.5f, kArm - 8.5f});
    graph.measure();
  }
};

// A view far from everything, facing away: everything is out of sight.
const View kNobodyLooks{{5000, 5000}, {0, 1}};
// South of the junction, facing north. As the default view it keeps the middle of the fixture in
// sight, which matters because cars that are stuck out of sight may be taken away.
const View kLookingAtJunction{{0, -40}, {0, 1}};

// Bumper to bumper, as long as both cars stand in one straight line. It turns negative when they
// overlap.
float gap(const Vehicle& behind, const Vehicle& ahead) {
  return glm::length(ahead.position - behind.position) - ahead.halfLength - behind.halfLength;
}

// The obstacles stay as given for the whole run, so tests with a moving bus write their own loop.
// A remainder shorter than one step is dropped, and each is called after a step, so it sees that
// step's result.
void run(Sim& sim, float seconds, std::vector<Obstacle> players = {}, const View& view = kLookingAtJunction,
         const std::function<void()>& each = {}) {
  for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
    sim.step(kDt, players, view);
    if (each) each();
  }
}

TEST(LaneGraph, ReadsTheGraphAndNamesTheFirstFault) {
  const std::string good = R"({"lanes": [
      {"points": [[0, 0], [0, 10]], "next": [1], "junction": -1, "light": 0, "phase": 0, "crossings": [[0, 2, 4]]},
      {"points": [[0, 10], [0, 20], [5, 20]], "next": [0], "junction": 0, "light": -1, "phase": 0, "conflicts": []}],
    "junctions": [{"centre": [0, 15], "light": 0}], "crossings": [{"from": [-6, 3], "to": [6, 3]}],
    "lights": [{"junction": 0, "offset": 4}]})";
  std::string error;
  auto g = traffic::LaneGraph::parse(good, &error);
  ASSERT_TRUE(g) << error;
  // 10 m north and then 5 m east.
  EXPECT_FLOAT_EQ(g->lanes[1].length, 15);
  glm::vec2 dir;
  // 12 m along is 2 m past the corner at (0, 20), so the point is (2, 20) and the direction is
  // already that of the second piece.
  EXPECT_EQ(g->lanes[1].pointAt(12, &dir), glm::vec2(2, 20));
  EXPECT_EQ(dir, glm::vec2(1, 0));
  EXPECT_EQ(g->lanes[0].crossings[0].to, 4);

  struct Case {
    std::string from, to, fault;
  } cases[] = {
      {R"("next": [1])", R"("next": [7])", "lanes[0].next: no lane 7"},
      {R"("light": 0, "phase": 0, "crossings")", R"("light": 3, "phase": 0, "crossings")", "lanes[0].light: no light 3"},
      {R"([[0, 2, 4]])", R"([[2, 2, 4]])", "lanes[0].crossings: no crossing 2"},
      {R"([[0, 10], [0, 20], [5, 20]])", R"([[0, 10]])", "lanes[1]: needs two points"},
      {R"([[0, 0], [0, 10]])", R"([[0, 0], [0, "x"]])", "lanes[0].points[1]: not [x, z]"},
      {R"("offset": 4)", R"("offset": "soon")", "lights[0]: needs a junction and an offset"},
      {R"("centre": [0, 15])", R"("centre": 15)", "junctions[0]: needs a centre"},
      {"{", "[", ""},  // not JSON at all: the reader's own message
  };
  for (const auto& c : cases) {
    std::string text = good;
    // Only the first occurrence is replaced, so from has to be long enough to hit the intended
    // lane. A from that no longer occurs in the text makes replace throw.
    text.replace(text.find(c.from), c.from.size(), c.to);
    // Cleared so that a parse which fails without a message can't pass on the previous case's
    // text.
    error.clear();
    EXPECT_FALSE(traffic::LaneGraph::parse(text, &error)) << c.fault;
    EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    EXPECT_FALSE(error.empty());
  }
}

TEST(TrafficLights, CycleThroughBothPhases) {
  const traffic::Light light{0, 0};
  struct Case {
    double t;
    traffic::Signal north, east;
  } cases[] = {{0, traffic::Signal::Green, traffic::Signal::Red},   {12.5, traffic::Signal::Amber, traffic::Signal::Red},
               {16, traffic::Signal::Red, traffic::Signal::Red},    {17.5, traffic::Signal::Red, traffic::Signal::Green},
               {30, traffic::Signal::Red, traffic::Signal::Amber}, {34.5, traffic::Signal::Green, traffic::Signal::Red}};
  for (const auto& c : cases) {
    EXPECT_EQ(light.signal(0, c.t), c.north) << c.t;
    EXPECT_EQ(light.signal(1, c.t), c.east) << c.t;
  }
  // 0.5 s plus the offset of 17 is the point 17.5 in the cycle, where the table above has phase 1
  // on green.
  EXPECT_EQ((traffic::Light{0, 17}).signal(1, 0.5), traffic::Signal::Green);  // the offset shifts the cycle
}

TEST(TrafficDriving, KeepsItsDistanceBehindTheCarAhead) {
  struct Case {
    const char* name;
    float leaderAt;  // on the east-going outgoing lane 5, which ends at x = 100
    float seconds;
    float minGap, maxGap;
  } cases[] = {
      {"behind a car standing at the lane's end", 93, 20, 1.5f, 4.0f},
      {"behind a car driving off", 40, 4, 2.5f, 40.0f},
  };
  for (const auto& c : cases) {
    Street street(false);
    Sim sim(street.graph, 3);
    // Indices follow the order of adding: the leader is vehicles()[0] and the follower
    // vehicles()[1] in the checks below. The sizes are half length and half width, a car of 4.3 by
    // 1.8 m.
    const int lead = sim.addVehicle(2.15f, 0.9f), follow = sim.addVehicle(2.15f, 0.9f);
    sim.place(lead, 5, c.leaderAt);
    sim.place(follow, 5, 5);
    // The smallest gap over all steps is kept, because a follower that came too close and dropped
    // back would look fine at the end.
    float closest = 1e9f;
    run(sim, c.seconds, {}, kLookingAtJunction,
        [&] { closest = std::min(closest, gap(sim.vehicles()[1], sim.vehicles()[0])); });
    const float final = gap(sim.vehicles()[1], sim.vehicles()[0]);
    EXPECT_GE(closest, c.minGap) << c.name;
    EXPECT_LE(final, c.maxGap) << c.name;
    // Behind the standing leader the follower must have come to rest. In the other case the limit
    // is so high that the speed is left open.
    EXPECT_LT(sim.vehicles()[1].speed, c.leaderAt > 90 ? 0.1f : 100.0f) << c.name;
  }
}

TEST(TrafficDriving, StopsAtARedLightAndGoesOnGreen) {
  // At time 0 phase 0 (north-south) is green and phase 1 (east-west) red.
  struct Case {
    const char* name;
    int arm;  // the car comes in on this arm's lane, 30 m out
    bool waits;
  } cases[] = {{"from the south, green", 2, false}, {"from the west, red", 3, true}};
  for (const auto& c : cases) {
    Street street(true);
    Sim sim(street.graph, 5);
    const int car = sim.addVehicle(2.15f, 0.9f);
    sim.place(car, c.arm, kArm - kClear - 30);
    // Ten seconds stay inside phase 0's first green, so the car from the south can pass and the
    // one from the west can't.
    run(sim, 10);
    const Vehicle& v = sim.vehicles()[0];
    // Still being on the incoming lane is what counts as waiting; a car that went on is on a
    // connector or an outgoing lane by now.
    EXPECT_EQ(v.lane == c.arm, c.waits) << c.name << ": on lane " << v.lane;
    if (c.waits) {
      EXPECT_LT(v.speed, 0.1f) << c.name;
      // From the car's front to the end of its lane. Below zero it would have run over the line; 2
      // m or more would be stopping short.
      const float toLine = sim.graph().lanes[static_cast<size_t>(c.arm)].length - v.s - v.halfLength;
      EXPECT_GE(toLine, 0.0f) << c.name;
      EXPECT_LT(toLine, 2.0f) << c.name;
      EXPECT_TRUE(v.heldByLight);
      run(sim, 12);  // its green comes at 17 s
      EXPECT_NE(sim.vehicles()[0].lane, c.arm) << c.name << ": still waiting after its green";
    }
  }
}

TEST(TrafficDriving, WaitsForAPersonOnTheCrossing) {
  struct Case {
    const char* name;
    bool onTheRoad;
  } cases[] = {{"a person halfway across", true}, {"a person waiting on the kerb", false}};
  for (const auto& c : cases) {
    Street street(false);
    Sim sim(street.graph, 7);
    const int car = sim.addVehicle(2.15f, 0.9f);
    sim.addPerson(0, 0);
    Person& p = sim.people()[0];
    p.state = c.onTheRoad ? Person::State::Crossing : Person::State::Waiting;
    p.dir = 1;
    p.along = c.onTheRoad ? 5.0f : 0.0f;
    p.timer = 1000;  // one that waits keeps waiting
    // The car starts on the connector from the west, 10 m before the crossing, and drives at it.
    sim.place(car, street.connector[3][1], 0);
    sim.vehicles()[0].speed = 8;
    // Starts far below any real position, so a car that never gets onto lane 5 can't look as if it
    // had passed the crossing.
    float frontPast = -1e9f;
    run(sim, c.onTheRoad ? 4.0f : 5.0f, {}, kLookingAtJunction, [&] {
      const Vehicle& v = sim.vehicles()[0];
      // s starts anew on every lane, so it is only comparable with the crossing's position while
      // the car is on lane 5.
      if (v.lane == 5) frontPast = std::max(frontPast, v.s + v.halfLength);
      if (c.onTheRoad) {
        EXPECT_TRUE(sim.crossingOccupied(0));
      }
    });
    if (c.onTheRoad) {
      // The near edge of the zebra in lane 5's own distance, 1.5 m; the car's front has to stay
      // behind it as long as the person is on the road.
      EXPECT_LT(frontPast, 10 - 1.5f - kClear) << c.name << ": drove onto the crossing";
      EXPECT_LT(sim.vehicles()[0].speed, 0.5f) << c.name;
      run(sim, 15);  // the person reaches the far kerb, and the car goes
      EXPECT_GT(sim.vehicles()[0].s, 20.0f) << c.name;
    } else {
      EXPECT_GT(frontPast, 20.0f) << c.name << ": stopped for nobody";
    }
  }
}

TEST(TrafficDriving, GivesWayAtAJunctionFirstComeFirstServed) {
  struct Case {
    const char* name;
    int firstArm, secondArm;  // both drive straight across
    bool conflict;
  } cases[] = {{"west and south cross each other", 3, 2, true}, {"west and east pass side by side", 3, 1, false}};
  for (const auto& c : cases) {
    Street street(false);
    Sim sim(street.graph, 9);
    const int a = sim.addVehicle(2.15f, 0.9f), b = sim.addVehicle(2.15f, 0.9f);
    // The first car starts 12 m before the junction and the second 20 m, so it is clear which one
    // should arrive first.
    sim.place(a, c.firstArm, kArm - kClear - 12);
    sim.place(b, c.secondArm, kArm - kClear - 20);
    // Both go straight on.
    for (int v : {a, b}) {
      const int arm = v == a ? c.firstArm : c.secondArm;
      // The route is given, so the result doesn't depend on which way the simulation would send
      // the car. From arm 3 it is the connector to arm 1 and then lane 5.
      sim.vehicles()[static_cast<size_t>(v)].route = {street.connector[arm][(arm + 2) % 4], 4 + (arm + 2) % 4};
    }
    bool together = false;
    double firstIn = -1, secondIn = -1;
    run(sim, 15, {}, kLookingAtJunction, [&] {
      const auto& va = sim.vehicles()[0];
      const auto& vb = sim.vehicles()[1];
      const bool ina = sim.graph().lanes[static_cast<size_t>(va.lane)].isConnector();
      const bool inb = sim.graph().lanes[static_cast<size_t>(vb.lane)].isConnector();
      // Holds if both cars are on connectors after the same step; looking at the end alone would
      // miss it.
      together |= ina && inb;
      if (ina && firstIn < 0) firstIn = sim.time();
      if (inb && secondIn < 0) secondIn = sim.time();
    });
    ASSERT_GT(firstIn, 0) << c.name;
    ASSERT_GT(secondIn, 0) << c.name << ": the second car never went";
    EXPECT_LT(firstIn, secondIn) << c.name;
    // Checked both ways: conflicting cars must not share the junction, and cars side by side must,
    // so a rule that let in one car at a time would fail the second case.
    EXPECT_EQ(together, !c.conflict) << c.name;
    EXPECT_FALSE(overlap(sim.vehicles()[0].footprint(), sim.vehicles()[1].footprint()));
  }
}

TEST(TrafficDriving, AStuckCarIsTakenAwayOnlyOutOfSight) {
  struct Case {
    const char* name;
    // The visible case looks north from (3, 40), straight along the lane on which the car stands.
    View view;
    bool replaced;
  } cases[] = {{"in sight", {{3, 40}, {0, 1}}, false}, {"out of sight", kNobodyLooks, true}};
  for (const auto& c : cases) {
    Street street(false);
    Sim sim(street.graph, 11);
    const int car = sim.addVehicle(2.15f, 0.9f);
    sim.place(car, 4, kArm);  // at the end of the north arm's dead end
    run(sim, sim.settings().stuckSeconds + 1, {}, c.view);
    EXPECT_EQ(sim.takenAway(), c.replaced ? 1 : 0) << c.name;
    const Vehicle& v = sim.vehicles()[0];
    ASSERT_TRUE(v.onRoad) << c.name << ": not placed again";
    if (c.replaced) {
      EXPECT_TRUE(sim.outOfSight(v.position, c.view)) << c.name;
      // The car may be put back on the same lane, so only its last stretch, beyond s = 90, is
      // ruled out.
      EXPECT_FALSE(v.lane == 4 && v.s > kArm - 10) << c.name << ": still where it was stuck";
    }
  }
}

TEST(TrafficDriving, BrakesForTheBusAheadButPassesOneComingTheOtherWay) {
  struct Case {
    const char* name;
    glm::vec2 busAt, busForward;
    bool stops;
  } cases[] = {
      // The car drives east on lane 5 (z = -3) from x = 7.
      {"a bus standing at a stop in its lane", {50, -3.5f}, {1, 0}, true},
      {"a bus on the road's centre line, coming the other way", {50, 0}, {-1, 0}, false},
  };
  for (const auto& c : cases) {
    Street street(false);
    Sim sim(street.graph, 13);
    const int car = sim.addVehicle(2.15f, 0.9f);
    sim.place(car, 5, 0);
    // The boxes decide the outcome. On the centre line the bus covers z = -1.25 to 1.25 and the
    // car -3.9 to -2.1, which leaves 0.85 m between them. At the stop it covers -4.75 to -2.25 and
    // blocks the lane. In both cases it stands still.
    const Obstacle bus{{c.busAt, c.busForward, 6.0f, 1.25f}, {0, 0}};
    bool touched = false;
    run(sim, 12, {bus}, kLookingAtJunction, [&] { touched |= overlap(sim.vehicles()[0].footprint(), bus.box); });
    EXPECT_FALSE(touched) << c.name;
    const Vehicle& v = sim.vehicles()[0];
    EXPECT_EQ(v.position.x < c.busAt.x, c.stops) << c.name << " at x " << v.position.x;
    if (c.stops) {
      // Measured from the car's front to the bus's rear at x = 44.
      EXPECT_GT(c.busAt.x - 6 - (v.position.x + v.halfLength), 1.5f) << c.name;
    }
  }
}

TEST(TrafficDriving, DoesNotStandInABusStopItCouldNotLeave) {
  struct Case {
    const char* name;
    float leaderAt;  // a car standing on lane 5 (its end at x = 100 holds it)
    bool waitsBefore;
  } cases[] = {{"a queue reaching into the stop", 93 - 50, true}, {"room beyond the stop", 93, false}};
  // The stop: 12 m of lane 5 from x = 30 to 42 (s = 23 to 35).
  const traffic::Footprint stop{{36, -3}, {1, 0}, 6.0f, 3.0f};
  // With the leader at s = 43 its rear is at x = 47.85, which leaves 5.85 m behind the stop's end
  // at x = 42: too little for a car of 4.3 m that also keeps its distance.
  for (const auto& c : cases) {
    Street street(false);
    Sim sim(street.graph, 21);
    const int lead = sim.addVehicle(2.15f, 0.9f), follow = sim.addVehicle(2.15f, 0.9f);
    sim.place(lead, 5, c.leaderAt);
    sim.place(follow, 5, 2);
    for (int i = 0; i < 1000; ++i) {
      // Put back before every step, because the simulation would otherwise drive the leader off
      // and clear the queue.
      sim.vehicles()[0].speed = 0;  // the leader stands where it is
      sim.vehicles()[0].s = c.leaderAt;
      sim.step(kDt, {}, kLookingAtJunction, std::span<const traffic::Footprint>(&stop, 1));
    }
    const Vehicle& v = sim.vehicles()[1];
    EXPECT_LT(v.speed, 0.1f) << c.name;
    // The car's front against the near edge of the stop: either it waits before it or, with room
    // beyond, it has gone in or through.
    EXPECT_EQ(v.position.x + v.halfLength < 30, c.waitsBefore) << c.name << " at x " << v.position.x;
    EXPECT_FALSE(stop.contains(v.position, v.halfLength, 0) && c.waitsBefore) << c.name;
  }
}

TEST(TrafficDriving, APushedCarMovesWithTheBusStopsAndGoesOn) {
  Street street(false);
  Sim sim(street.graph, 15);
  const int car = sim.addVehicle(2.15f, 0.9f);
  sim.place(car, 5, 40);
  // The bus drives north at 3 m/s into the car's side.
  Obstacle bus{{{47, -12}, {0, 1}, 6.0f, 1.25f}, {0, 3}};
  float most = 0;
  for (int i = 0; i < 100; ++i) {
    // The obstacle's velocity doesn't move its box, so the test does, at the same 3 m/s. The front
    // goes from z = -6 to z = 0 in the 100 steps, past the car's lane at z = -3.
    bus.box.centre.y += 3 * kDt;
    sim.step(kDt, std::span<const Obstacle>(&bus, 1), kLookingAtJunction);
    const Vehicle& v = sim.vehicles()[0];
    EXPECT_FALSE(overlap(v.footprint(), bus.box)) << "step " << i;
    most = std::max(most, glm::length(v.push));
  }
  EXPECT_GT(most, 0.5f);
  EXPECT_GT(sim.vehicles()[0].pushedFor, 0);
  EXPECT_EQ(sim.vehicles()[0].speed, 0);
  // The bus stops and backs off; the car waits out its shock and drives on, back onto its lane.
  run(sim, sim.settings().pushedSeconds + 8);
  const Vehicle& v = sim.vehicles()[0];
  EXPECT_GT(v.speed, 1.0f);
  EXPECT_LT(glm::length(v.push), 0.01f);
  // Back in the middle of lane 5: the sideways displacement has to be gone, not just no longer
  // growing.
  EXPECT_NEAR(v.position.y, -3, 0.01f);
}

TEST(TrafficPeople, StepAsideFromAMovingBusAndStumbleWhenHit) {
  struct Case {
    const char* name;
    float busSpeed;
    float startBehind;  // metres from the person to the bus's front
    bool stumbles, stepsAside;
  } cases[] = {{"a bus coming at walking distance", 4, 12, false, true},
               {"a bus already on them", 6, -1, true, true},
               {"a bus standing", 0, 3, false, false}};
  for (const auto& c : cases) {
    Street street(false);
    Sim sim(street.graph, 17);
    sim.addPerson(0, 0);
    Person& p = sim.people()[0];
    p.state = Person::State::Waiting;
    p.timer = 1000;
    p.dir = 1;
    p.along = 7.5f;  // at z = 0 on the crossing, which runs along z at x = 10
    // One step without a bus places the person from the values set above; the bus is then
    // positioned relative to that place.
    sim.step(kDt, {}, kLookingAtJunction);
    const glm::vec2 at = sim.people()[0].position;
    // The bus drives west along z = 0, at the person.
    Obstacle bus{{at + glm::vec2(6 + c.startBehind, 0), {-1, 0}, 6.0f, 1.25f}, {-c.busSpeed, 0}};
    bool stumbled = false, touched = false;
    // Two seconds: at 4 m/s the bus covers 8 of its 12 m, so stepping aside has to begin well
    // before it arrives.
    for (int i = 0; i < 100; ++i) {
      bus.box.centre += bus.velocity * kDt;
      sim.step(kDt, std::span<const Obstacle>(&bus, 1), kLookingAtJunction);
      stumbled |= sim.people()[0].state == Person::State::Stumbled;
      // Contact counts only until the person stumbles. The margin of 0.3 m stands for the width of
      // the body, since the position is a point.
      touched |= !stumbled && bus.box.contains(sim.people()[0].position, 0.3f, 0.3f);
    }
    EXPECT_EQ(stumbled, c.stumbles) << c.name;
    EXPECT_FALSE(touched) << c.name << ": the bus went through them";
    EXPECT_EQ(glm::length(sim.people()[0].aside) > 0.5f, c.stepsAside) << c.name;
    if (c.stumbles) {
      EXPECT_GT(sim.people()[0].tilt, 0.0f) << c.name;
      // The bus is no longer passed in, so nothing keeps the person from getting up.
      run(sim, 4);
      EXPECT_EQ(sim.people()[0].tilt, 0.0f) << c.name << ": never got up";
      EXPECT_NE(sim.people()[0].state, Person::State::Stumbled) << c.name;
    }
  }
}

TEST(TrafficPeople, CrossOnlyWhenNoCarComes) {
  Street street(false);
  Sim sim(street.graph, 19);
  const int car = sim.addVehicle(2.15f, 0.9f);
  sim.addPerson(0, 0);
  Person& p = sim.people()[0];
  p.state = Person::State::Waiting;
  // The wait is over, so only the approaching car can hold the person back in the first step.
  p.timer = 0;
  p.dir = 1;
  p.along = 0;
  // A car driving east towards the crossing, 15 m before it: the person waits for it to pass.
  sim.place(car, 5, 0.5f);
  sim.vehicles()[0].speed = 10;
  sim.step(kDt, {}, kLookingAtJunction);
  EXPECT_EQ(sim.people()[0].state, Person::State::Waiting);
  run(sim, 3);
  EXPECT_GT(sim.vehicles()[0].s, 10.0f);
  EXPECT_EQ(sim.people()[0].state, Person::State::Crossing);
}

// ---- In a scene ----

class TrafficSystemTest : public gametest::EngineTest {};

TEST_F(TrafficSystemTest, DrivesCopiesOfItsTemplatesWithKinematicBodies) {
  using platform::Node;
  auto* templates = Node::create("Templates");
  // The originals stay inactive, so only the copies made from them appear in the scene.
  templates->setActive(false);
  auto* car = Node::create("Car", templates);
  car->setTag("Traffic");
  // The template's height is kept by its copies; the check on y below expects this 0.8 again.
  car->setLocalPosition({0, 0.8f, 0});
  car->addComponent<platform::BoxCollider>()->size = {1.8f, 1.1f, 4.3f};
  auto* body = car->addComponent<platform::Rigidbody>();
  body->isKinematic = true;
  body->useGravity = false;
  auto* tyre = Node::create("Tyre", Node::create("Wheel0", car));
  tyre->setLocalScale(glm::vec3(0.64f));
  auto* head = Node::create("Head");
  for (const char* lamp : {"Red", "Amber", "Green"}) Node::create("On", Node::create(lamp, head))->setActive(false);
  auto* system = Node::create("System")->addComponent<TrafficSystem>();
  system->vehicleTemplates = {templates->find("Car")};
  // One node serves as all four heads, so it shows whatever was written to it last.
  system->lightHeads = {head, head, head, head};
  system->run(Street(true).graph, 6);
  engine->step();
  for (int i = 0; i < 150; ++i) engine->step();

  Node* copies = system->node()->find("Vehicles");
  ASSERT_NE(copies, nullptr);
  ASSERT_EQ(copies->childCount(), 6u);
  int moving = 0;
  for (size_t i = 0; i < copies->childCount(); ++i) {
    Node* n = copies->child(i);
    // Copy i belongs to simulated vehicle i, and the position checks rely on that order.
    const Vehicle& v = system->sim()->vehicles()[i];
    EXPECT_EQ(n->tag(), "Traffic");
    ASSERT_NE(n->getComponent<platform::Rigidbody>(), nullptr);
    EXPECT_TRUE(n->getComponent<platform::Rigidbody>()->isKinematic);
    // A vehicle that isn't on the road has no place to compare with, so its copy is passed over.
    if (!v.onRoad) continue;
    EXPECT_NEAR(n->position().x, v.position.x, 1e-3f);
    EXPECT_NEAR(n->position().z, v.position.y, 1e-3f);
    EXPECT_NEAR(n->position().y, 0.8f, 1e-3f);
    moving += v.speed > 0.5f;
    // A car that has driven has turned its tyres about their axle, and only about it.
    if (v.speed > 0.5f) {
      const glm::quat turned = n->find("Wheel0/Tyre")->localRotation();
      EXPECT_GT(glm::angle(turned), 0.01f) << n->name();
      // A turn about x alone leaves the quaternion's y and z at zero, so steering or tilting the
      // tyre by mistake would show here.
      EXPECT_NEAR(glm::length(glm::vec2(turned.y, turned.z)), 0.0f, 1e-5f) << n->name();
    }
  }
  // Guards the checks in the loop: with no car moving, the tyre test would have been skipped for
  // all of them.
  EXPECT_GT(moving, 0);
  // 3 s in, phase 1's heads (the last two) show red: the same head node here shows the last set.
  EXPECT_TRUE(head->find("Red/On")->activeSelf());
  EXPECT_FALSE(head->find("Green/On")->activeSelf());
}

TEST_F(TrafficSystemTest, SidewalkPeopleStepAsideFromTheBusOrStumbleAndGetUp) {
  using platform::Node;
  struct Case {
    const char* name;
    float ahead;  // metres from the bus's front to the person, straight in its way
    bool stumbles;
  } cases[] = {{"seen coming", 8, false}, {"reached at once", -0.5f, true}};
  for (const auto& c : cases) {
    // A new engine for each case, so the first bus and person are gone before the second pair is
    // set up.
    startEngine();
    auto* bus = Node::create("Bus");
    bus->setPosition({0, 1.5f, 0});
    bus->setLocalEulerAngles({0, 90, 0});  // heading east
    bus->addComponent<platform::BoxCollider>()->size = {2.5f, 2.6f, 12.0f};
    auto* body = bus->addComponent<platform::Rigidbody>();
    body->useGravity = false;
    body->setVelocity({6, 0, 0});
    auto* board = Node::create("Switchboard")->addComponent<SwitchState>();
    // The system is given the person but no bus; the switchboard's list is the only place where
    // the test names one.
    board->currentCars = {bus};
    auto* person = Node::create("Walker");
    // The bus is 12 m long with its centre at x = 0, so its front is at x = 6. The person stands
    // at x = 14 or 5.5, slightly to one side of its middle line.
    person->setPosition({6 + c.ahead, 0.15f, 0.3f});
    auto* figure = Node::create("Walking", person);
    auto* system = Node::create("System")->addComponent<TrafficSystem>();
    system->sidewalkPeople = {person};
    system->run(Street(false).graph, 0);
    bool down = false, touched = false;
    for (int i = 0; i < 60; ++i) {
      engine->step();
      // A fall tips the figure and not the person node, whose position keeps telling where they
      // stand.
      down |= std::abs(figure->localEulerAngles().x) > 45;
      const glm::vec3 p = person->position(), b = bus->position();
      // From the first fixed step on (the first frame may run none).
      touched |= i > 1 && !down && std::abs(p.x - b.x) < 6.0f && std::abs(p.z - b.z) < 1.25f;
    }
    EXPECT_EQ(down, c.stumbles) << c.name;
    EXPECT_FALSE(touched) << c.name << ": the bus went through them";
    // 1.25 m is half the bus's width, so the person must end up beside its path, whether they
    // stepped aside or fell.
    EXPECT_GT(std::abs(person->position().z), 1.25f) << c.name << ": not out of the bus's way";
    for (int i = 0; i < 150; ++i) engine->step();
    // Angles are folded to the range of -180 to 180, so 359.5 degrees counts as half a degree off
    // upright.
    EXPECT_LT(std::abs(std::remainder(figure->localEulerAngles().x, 360.0f)), 1.0f) << c.name << ": never got up";
  }
}

TEST_F(TrafficSystemTest, DensitySettingStepsAndOffMeansNoTraffic) {
  EXPECT_EQ(traffic::density(), traffic::Density::Normal);  // a fresh install
  const traffic::Density order[] = {traffic::Density::Off, traffic::Density::Low, traffic::Density::Normal};
  for (traffic::Density d : order) {
    traffic::setDensity(traffic::nextDensity(traffic::density()));
    // From Normal the setting goes to Off, Low and back to Normal, so three steps prove the whole
    // round.
    EXPECT_EQ(traffic::density(), d);
  }
  // A stored number outside the known settings reads as Normal.
  platform::PlayerPrefs::SetInt(traffic::kDensityKey, 9);
  EXPECT_EQ(traffic::density(), traffic::Density::Normal);
  traffic::setDensity(traffic::Density::Off);
  auto* system = platform::Node::create("System")->addComponent<TrafficSystem>();
  // Lanes are named so that the missing simulation can only come from the density being Off.
  system->lanes = "traffic/city_lanes";
  engine->step();
  EXPECT_EQ(system->sim(), nullptr);
  EXPECT_EQ(system->node()->find("Vehicles"), nullptr);
}

// ---- The real city, through the binary ----

TEST(TrafficCity, ALevelAtTheWheelHasTrafficOnTheRoads) {
  for (const char* seconds : {"10", "30"}) {
    gametest::BinaryRun run({"--level", "9", "--autopilot", "--seconds", seconds});
    ASSERT_EQ(run.result.exitCode, 0) << run.result.output;
    // Pointers into run.dump, valid as long as the dump isn't changed; run lives for the whole
    // iteration.
    std::vector<const nlohmann::json*> cars;
    const nlohmann::json* system = nullptr;
    for (const auto& n : run.dump["nodes"]) {
      const std::string path = n["path"];
      if (path == "/World/Traffic/System") system = &n;
      // 31 is the length of the prefix. A further slash after it means a part of a car, such as a
      // wheel, and only the cars themselves are wanted.
      if (path.rfind("/World/Traffic/System/Vehicles/", 0) == 0 && path.find('/', 31) == std::string::npos &&
          n["active"].get<bool>())
        cars.push_back(&n);
    }
    ASSERT_NE(system, nullptr);
    const auto& state = (*system)["components"]["TrafficSystem"];
    EXPECT_GE(cars.size(), 20u) << seconds << " s";
    // Some cars may be waiting at lights or crossings, so more than half moving is enough: 11 of
    // 21.
    EXPECT_GT(state["moving"].get<int>(), static_cast<int>(cars.size()) / 2) << seconds << " s";
    for (size_t i = 0; i < cars.size(); ++i) {
      const auto& p = (*cars[i])["position"];
      const auto& r = (*cars[i])["rotation"];
      // Pitch and roll together, folded first so that an angle just under 360 counts as close to
      // zero. The yaw r[1] is free.
      EXPECT_LT(std::abs(std::remainder(r[0].get<double>(), 360.0)) + std::abs(std::remainder(r[2].get<double>(), 360.0)), 1.0)
          << (*cars[i])["path"] << " has tipped over";
      EXPECT_GT(p[1].get<double>(), 0.5) << (*cars[i])["path"] << " has fallen";
      // Starting at i + 1 compares each pair once and keeps a car from being compared with itself.
      for (size_t j = i + 1; j < cars.size(); ++j) {
        const auto& q = (*cars[j])["position"];
        // Distance between centres as seen from above; height is left out.
        const double d = std::hypot(p[0].get<double>() - q[0].get<double>(), p[2].get<double>() - q[2].get<double>());
        EXPECT_GT(d, 2.5) << (*cars[i])["path"] << " is inside " << (*cars[j])["path"];
      }
    }
  }
}

}  // namespace
