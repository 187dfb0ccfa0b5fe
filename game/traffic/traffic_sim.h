// The traffic's driving and the people at the crossings, as plain arithmetic on a LaneGraph:
// no nodes, no engine, so a test steps it case by case and a benchmark measures it alone.
// game/traffic/traffic_system.h puts it in the world.
//
// VEHICLES drive kinematically along their lane at the speed of a car-following rule (the
// intelligent driver model: accelerate towards the lane's speed, brake for what stands or moves
// ahead, keeping `minGap` metres and `headway` seconds). What they brake for, along the lanes
// they will take up to `lookahead` metres:
//   - the car ahead on those lanes;
//   - the stop line at the end of a road lane (the front halts half a metre before it, as before
//     a crossing) when they may not enter the junction: a red light,
//     an amber one they can still stop for, or the junction's give-way rule;
//   - a zebra crossing with a person on the road part of it (a car already over it goes on);
//   - a player's vehicle on their way (its box, grown by their half width and a margin; more
//     when it heads their way, so they queue behind a bus at a stop instead of squeezing by);
//   - a keep-clear box (a bus stop the level needs) they could not drive out of again because
//     something stands within a car's length beyond it: they wait before it instead of in it.
// The give-way rule, the same at every junction (lights only decide who may try): first to
// arrive at the stop line goes first. A car may enter when no car is inside the junction on a
// connector that crosses or merges with its own, and no car that arrived earlier at another
// stop line of the junction (and may go by its light) waits to take a conflicting one. Cars on
// paths that do not cross go together.
//   A car chooses its next turn at random (its own seeded generator) when it enters a lane, so
//   it always knows the two lanes after the one it is on; a lane that goes nowhere holds it at
//   its end.
//   A player's vehicle that moves into a car pushes it: the car is displaced with it (and out
//   of it, a few centimetres a step, never in a jump), stops for `pushedSeconds` and then goes
//   on, easing back onto its lane. Nothing else moves a car off
//   its lane and nothing lifts it: traffic cannot fall or fly.
//   A car that has not moved for `stuckSeconds` (a red light does not count) while out of the
//   player's sight is taken away, and a car off the roads is placed again out of sight, on a
//   free stretch of a road lane away from the player's vehicles; lanes that end at a junction
//   with lights (downtown) are chosen three times as often as others.
// PEOPLE each belong to a zebra crossing: they wait at a kerb, cross when no car comes (none on
// or within `clearDistance` of the crossing moving towards it, no player's vehicle near) and,
// at a junction with lights, while the road they cross has red and the other road at least
// `walkGreenLeft` seconds of green; they wait on the far side and come back. A player's vehicle moving at them makes them step aside, out
// of its way; one it reaches anyway stumbles (tips over, lies a moment and gets up) and then
// carries on.
// OUT OF SIGHT is farther than `sightRange` from the view, or farther than 25 m and outside the
// cone of `sightHalfAngle` degrees round its forward direction.
//
// Deterministic: the same graph, seed and inputs give the same states. A step allocates
// nothing once every vehicle and person is added. Main thread or one worker, not both.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec2.hpp>

#include "game/traffic/lane_graph.h"

namespace traffic {

// A box on the ground plane.
struct Footprint {
  glm::vec2 centre{0.0f};
  glm::vec2 forward{0.0f, 1.0f};  // unit
  float halfLength = 1, halfWidth = 1;
  bool contains(glm::vec2 p, float growLength = 0, float growWidth = 0) const;
};
bool overlap(const Footprint& a, const Footprint& b);

struct Obstacle {  // a player's vehicle
  Footprint box;
  glm::vec2 velocity{0.0f};
};

// How far a person at `at` steps this step out of the way of the player's vehicles (to the
// side of a vehicle's path they stand on, while it comes at them faster than a walk), and
// whether one has reached them anyway (then `step` takes them out of its box).
struct Dodge {
  glm::vec2 step{0.0f};
  bool threatened = false;
  bool hit = false;
};
Dodge dodge(glm::vec2 at, std::span<const Obstacle> players, float dt);

struct View {
  glm::vec2 position{0.0f};
  glm::vec2 forward{0.0f, 1.0f};
};

struct Vehicle {
  float halfLength = 2.15f, halfWidth = 0.9f;
  bool onRoad = false;
  int32_t lane = -1;
  float s = 0;      // metres along the lane, its centre
  float speed = 0;  // m/s
  std::array<int32_t, 2> route{-1, -1};  // the next two lanes
  float stuckFor = 0;
  float pushedFor = 0;
  glm::vec2 push{0.0f};  // off its lane, after a push
  double arrivedAt = -1;  // when it came to its junction's stop line
  bool heldByLight = false;
  uint32_t rng = 1;
  glm::vec2 position{0.0f}, forward{0.0f, 1.0f};  // of its centre, after each step
  Footprint footprint() const { return {position, forward, halfLength, halfWidth}; }
};

struct Person {
  enum class State { Waiting, Crossing, Stumbled };
  int32_t crossing = 0;
  float lateral = 0;  // metres across the zebra's width
  float along = 0;    // metres from the start of its walk (a kerb's back)
  int32_t dir = 1;    // +1 from the crossing's `from` kerb to `to`, -1 back
  State state = State::Waiting;
  State before = State::Waiting;  // what a stumble interrupted
  float timer = 0;
  glm::vec2 aside{0.0f};
  glm::vec2 position{0.0f};
  glm::vec2 facing{0.0f, 1.0f};
  float tilt = 0;  // 0 standing, 1 lying
  bool onRoad(float walk) const;
};

struct Settings {
  float cruise = 11.0f;  // m/s on road lanes (40 km/h)
  float turn = 6.0f;     // m/s through a turn
  float accel = 2.0f, brake = 3.0f;
  float minGap = 2.5f, headway = 1.2f;
  float lookahead = 45.0f;
  float stuckSeconds = 25.0f;
  float pushedSeconds = 3.0f;
  float clearDistance = 22.0f;
  float sightRange = 150.0f, sightHalfAngle = 70.0f;
  float walkSpeed = 1.3f;
  float walkGreenLeft = 6.0f;
};

class Sim {
 public:
  Sim(LaneGraph graph, uint32_t seed, Settings settings = {});

  // A vehicle off the roads until it is placed; returns its index.
  int32_t addVehicle(float halfLength, float halfWidth);
  // Puts vehicle `v` at `s` metres along `lane` (clamped), standing; false for a bad lane.
  bool place(int32_t v, int32_t lane, float s);
  // Places every vehicle off the roads anywhere on a free stretch of road (sight not minded),
  // away from `keepClear`.
  void placeAll(std::span<const Obstacle> keepClear);
  // A person waiting at a kerb of `crossing` (clamped to the graph's), `lateral` metres across
  // the zebra's width; -1 when the graph has no crossings.
  int32_t addPerson(int32_t crossing, float lateral);

  void step(float dt, std::span<const Obstacle> players, const View& view,
            std::span<const Footprint> keepClear = {});

  const LaneGraph& graph() const { return graph_; }
  const Settings& settings() const { return settings_; }
  std::vector<Vehicle>& vehicles() { return vehicles_; }
  const std::vector<Vehicle>& vehicles() const { return vehicles_; }
  std::vector<Person>& people() { return people_; }
  const std::vector<Person>& people() const { return people_; }
  double time() const { return time_; }
  void setTime(double t) { time_ = t; }
  int32_t takenAway() const { return takenAway_; }
  bool crossingOccupied(int32_t crossing) const { return occupied_[static_cast<size_t>(crossing)] != 0; }
  bool outOfSight(glm::vec2 p, const View& view) const;
  // The light's signal for lanes of `phase` at junction `junction`; Green where it has none.
  Signal signalAt(int32_t junction, int32_t phase) const;
  // The length of a crossing's walk, kerb back to kerb back.
  float walkLength(int32_t crossing) const;

 private:
  struct Gap {
    float distance;  // metres from the car's front to what it must not reach
    float speed;     // that thing's speed along the car's way
  };
  void index();
  void drive(int32_t v, float dt, std::span<const Obstacle> players, std::span<const Footprint> keepClear);
  bool mayEnter(int32_t v, int32_t approach, int32_t connector, float toLine) const;
  glm::vec2 pathPoint(const Vehicle& car, float ahead, glm::vec2* dir) const;
  void advance(Vehicle& car, float dt);
  void chooseNext(Vehicle& car);
  void settle(Vehicle& car);
  bool pushedBy(Vehicle& car, std::span<const Obstacle> players, float dt);
  bool placeOne(int32_t v, std::span<const Obstacle> keepClear, const View* hidden);
  void walk(Person& p, float dt, std::span<const Obstacle> players);
  bool clearToCross(int32_t crossing, std::span<const Obstacle> players) const;
  uint32_t random();

  LaneGraph graph_;
  Settings settings_;
  uint32_t rng_;
  double time_ = 0;
  int32_t takenAway_ = 0;
  std::vector<Vehicle> vehicles_;
  std::vector<Person> people_;
  std::vector<std::vector<int32_t>> onLane_;   // vehicles by lane, by s
  std::vector<uint8_t> turning_;               // connector lanes that turn
  std::vector<std::vector<std::pair<int32_t, CrossingSpan>>> crossingLanes_;  // by crossing
  std::vector<uint8_t> occupied_;              // crossings with someone on the road part
  std::vector<std::pair<int32_t, int32_t>> crossingLight_;  // by crossing: junction, crossed phase
  std::vector<std::vector<int32_t>> waiting_;  // by junction: cars at its stop lines that may go
};

}  // namespace traffic
