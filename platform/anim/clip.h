// Animation clips: keyframed tracks on node transforms, kept as data.
//
// FILE  assets/anim/<name>.clip.json, read once per run by the AnimModule (animator.h) and
// shared by every animator that names it:
//
//   {"length": 2.0, "loop": false,
//    "tracks": [{"path": "Door/Left", "property": "rotation",
//                "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1.5, "value": [0, 90, 0]}]},
//               {"path": "Lamp", "property": "active",
//                "keys": [{"time": 0, "value": false}, {"time": 1, "value": true}]}]}
//
//   length    seconds, >= 0              loop  true: wraps; false: holds the last pose
//   path      a node below the animator's node by relative path; "" or "." is the node itself
//   property  "position" | "rotation" (local Euler degrees) | "scale" | "active"
//   keys      at least one, in time order (equal times make a jump), each time within 0..length;
//             value: [x, y, z] for position, rotation and scale, true/false for active
//
// SAMPLING at clip time t (`clipTime` turns a state's running time into it): before the first
// key the first value holds, after the last key the last one. Between two keys position and
// scale interpolate linearly and rotation by slerp along the shorter arc, so a turn of 180
// degrees or more between two keys needs a key in between; active steps (the value of the last
// key at or before t). Sampling never allocates.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace platform {

enum class TrackProperty : uint8_t { Position, Rotation, Scale, Active };

struct Track {
  std::string path;
  TrackProperty property = TrackProperty::Position;
  std::vector<float> times;           // non-decreasing
  std::vector<glm::vec3> vectors;     // position, scale: one per key
  std::vector<glm::quat> rotations;   // rotation: one per key, from the Euler degrees
  std::vector<char> flags;            // active: one per key
};

struct Clip {
  std::string name;
  float length = 0;
  bool loop = false;
  std::vector<Track> tracks;
};

// Parses a clip file's text. Null with *error ("tracks[1].keys[2].time: ...") on a fault.
std::shared_ptr<const Clip> parseClip(std::string_view text, std::string name, std::string* error);

// The clip time of a state that has run `seconds`: wrapped into [0, length) for a loop,
// clamped to [0, length] otherwise.
float clipTime(const Clip& clip, double seconds);

glm::vec3 sampleVector(const Track& track, float t);
glm::quat sampleRotation(const Track& track, float t);
bool sampleActive(const Track& track, float t);

}  // namespace platform
