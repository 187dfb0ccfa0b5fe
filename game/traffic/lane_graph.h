// The traffic's roads as data: lanes (polylines on the ground plane, x and z of the world), the
// junctions they meet at, the zebra crossings over them and the traffic lights that hold them.
// The content generator writes the city's graph (assets/resources/traffic/city_lanes.json,
// scripts/content/lanes.py, which also checks it); `parse` reads that text and refuses what
// would send a car nowhere valid, naming the first fault.
//
//   A lane runs from its first point to its last; its `next` lanes start where it ends. A lane
//   inside a junction (a connector, `junction` >= 0) lists the connectors of the same junction
//   it crosses or merges with (`conflicts`). A road lane that ends at a junction with lights
//   names the light (`light`) and the phase that lets it go (0 north-south, 1 east-west).
//   `crossings` are the stretches (metres along the lane) that lie over a zebra crossing.
//
//   Lights cycle through phase 0 green, amber, all red, phase 1 green, amber, all red, the same
//   lengths at every junction, each light shifted by its `offset` seconds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace traffic {

struct CrossingSpan {
  int32_t crossing = 0;
  float from = 0, to = 0;  // metres along the lane
};

struct Lane {
  std::vector<glm::vec2> points;
  std::vector<float> at;  // metres along the lane at each point
  float length = 0;
  std::vector<int32_t> next;
  int32_t junction = -1;
  int32_t light = -1;
  int32_t phase = 0;
  std::vector<CrossingSpan> crossings;
  std::vector<int32_t> conflicts;

  bool isConnector() const { return junction >= 0; }
  // The point `s` metres along (clamped to the lane) and the unit direction there.
  glm::vec2 pointAt(float s, glm::vec2* direction = nullptr) const;
};

struct Junction {
  glm::vec2 centre{0.0f};
  int32_t light = -1;
};

struct Crossing {
  glm::vec2 from{0.0f}, to{0.0f};  // kerb to kerb, across the road
};

enum class Signal { Green, Amber, Red };

struct Light {
  int32_t junction = 0;
  float offset = 0;  // seconds

  static constexpr float kGreen = 12, kAmber = 3, kAllRed = 2;
  static constexpr float kCycle = 2 * (kGreen + kAmber + kAllRed);
  Signal signal(int32_t phase, double time) const;
  // Seconds of green left for `phase` at `time`; 0 when it is not green.
  float greenLeft(int32_t phase, double time) const;
};

struct LaneGraph {
  std::vector<Lane> lanes;
  std::vector<Junction> junctions;
  std::vector<Crossing> crossings;
  std::vector<Light> lights;

  // Null with *error ("lanes[12].next[1]: no lane 400") on bad text or a bad reference.
  static std::optional<LaneGraph> parse(std::string_view text, std::string* error);
  // Fills each lane's `at` and `length` from its points (after building a graph by hand).
  void measure();
  // What must hold before a simulation may use the graph; empty when it does.
  std::string fault() const;
};

}  // namespace traffic
