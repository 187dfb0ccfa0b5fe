// The arithmetic of the autopilot (autopilot.h): pure functions of what the driver sees, on
// the ground plane (x, z of the world; metres, km/h, degrees), so they can be checked one case
// at a time without a scene.
//
//   Steering is pure pursuit: the vehicle aims at a point `lookahead` metres further along the
//   leg (the straight line from the last route point to the next) than its own projection on
//   it, and turns the wheels to the arc that meets that point: curvature 2 x / d^2 (x the
//   point's offset to the right, d its distance), wheel angle atan(wheelbase x curvature), as a
//   fraction of full lock. Once the projection passes the leg's end the point is the end itself.
//   Speeds follow a braking curve: the most a vehicle may drive `distance` metres before a point
//   it must pass at `endKmh`, braking at `decel` m/s^2, is sqrt(end^2 + 2 decel distance).
//   The pedal is a proportional controller on the speed error: throttle up to 1 when too slow,
//   the brake (the same axis negative) when too fast, and 0 (rolling) in between, never the
//   negative axis below a walking pace, where the vehicle would start to reverse.
//   On foot the character turns toward the camera's heading plus 90 x Horizontal (180 more and
//   the turn mirrored when Vertical is negative); walkAxes inverts that for a wanted heading.
#pragma once

#include <glm/vec2.hpp>

namespace app::drive {

struct Pose {
  glm::vec2 position{0.0f};
  glm::vec2 forward{0.0f, 1.0f};  // unit length
};

struct Leg {
  glm::vec2 from{0.0f};
  glm::vec2 to{0.0f};
};

// Metres along the leg from the vehicle's projection to the leg's end (negative once past it).
float remainingAlong(const Pose& pose, const Leg& leg);
// Metres from the vehicle to the leg's line, positive when the vehicle is right of it.
float offsetFrom(const Pose& pose, const Leg& leg);
// Steering from -1 (full left) to 1 (full right).
float pursuitSteering(const Pose& pose, const Leg& leg, float lookahead, float wheelbase, float maxSteerDeg);
// Signed angle (degrees, positive to the right) between the vehicle's heading and `point`.
float bearingTo(const Pose& pose, glm::vec2 point);
float approachKmh(float distance, float endKmh, float decel);
// "Vertical" for driving at `wantedKmh` from `speedKmh` (both forward).
float pedal(float speedKmh, float wantedKmh);

struct WalkAxes {
  float horizontal = 0;
  float vertical = 0;
};
// Heading (degrees, 0 = +z, 90 = +x) of a direction on the ground plane.
float headingOf(glm::vec2 direction);
WalkAxes walkAxes(float cameraHeadingDeg, float wantedHeadingDeg);

}  // namespace app::drive
