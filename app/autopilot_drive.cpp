#include "app/autopilot_drive.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace app::drive {

namespace {
constexpr float kDegrees = 57.29578f;

// The leg's unit direction; a leg of no length points where the vehicle does.
glm::vec2 direction(const Pose& pose, const Leg& leg) {
  const glm::vec2 d = leg.to - leg.from;
  const float length = glm::length(d);
  return length > 1e-3f ? d / length : pose.forward;
}

// Degrees wrapped into (-180, 180].
float wrap(float degrees) {
  degrees = std::fmod(degrees, 360.0f);
  if (degrees > 180) degrees -= 360;
  if (degrees <= -180) degrees += 360;
  return degrees;
}
}  // namespace

float remainingAlong(const Pose& pose, const Leg& leg) {
  return glm::dot(leg.to - pose.position, direction(pose, leg));
}

float offsetFrom(const Pose& pose, const Leg& leg) {
  const glm::vec2 d = direction(pose, leg);
  const glm::vec2 right(d.y, -d.x);  // +x is right of +z in this left-handed world
  return glm::dot(pose.position - leg.from, right);
}

float bearingTo(const Pose& pose, glm::vec2 point) {
  const glm::vec2 to = point - pose.position;
  if (glm::length(to) < 1e-4f) return 0;
  return wrap(headingOf(to) - headingOf(pose.forward));
}

float pursuitSteering(const Pose& pose, const Leg& leg, float lookahead, float wheelbase, float maxSteerDeg) {
  const glm::vec2 d = direction(pose, leg);
  const float along = glm::dot(pose.position - leg.from, d);
  const float legLength = glm::length(leg.to - leg.from);
  const glm::vec2 aim = leg.from + d * std::min(along + lookahead, legLength);
  const glm::vec2 to = aim - pose.position;
  const float distance = glm::length(to);
  if (distance < 0.5f) return 0;
  const glm::vec2 right(pose.forward.y, -pose.forward.x);
  const float x = glm::dot(to, right);
  const float z = glm::dot(to, pose.forward);
  // A point behind the vehicle: the tightest turn toward its side.
  if (z <= 0) return x >= 0 ? 1.0f : -1.0f;
  const float curvature = 2 * x / (distance * distance);
  const float angle = std::atan(wheelbase * curvature) * kDegrees;
  return std::clamp(angle / std::max(maxSteerDeg, 1.0f), -1.0f, 1.0f);
}

float approachKmh(float distance, float endKmh, float decel) {
  const float end = endKmh / 3.6f;
  return std::sqrt(end * end + 2 * decel * std::max(distance, 0.0f)) * 3.6f;
}

float pedal(float speedKmh, float wantedKmh) {
  const float error = wantedKmh - speedKmh;
  if (error > 0.5f) return std::clamp(0.15f + error * 0.12f, 0.0f, 1.0f);
  // Too fast: brake in proportion, but only while clearly rolling forward.
  if (error < -1.5f && speedKmh > 2.0f) return -std::clamp(-error * 0.1f, 0.15f, 1.0f);
  return 0;
}

float headingOf(glm::vec2 direction) { return std::atan2(direction.x, direction.y) * kDegrees; }

WalkAxes walkAxes(float cameraHeadingDeg, float wantedHeadingDeg) {
  const float turn = wrap(wantedHeadingDeg - cameraHeadingDeg);
  WalkAxes axes;
  if (std::abs(turn) <= 90) {
    axes.vertical = 1;
    axes.horizontal = turn / 90;
  } else {
    // Backwards: the character faces 180 degrees from the camera, and the turn is mirrored.
    axes.vertical = -1;
    axes.horizontal = (turn > 0 ? 180 - turn : -180 - turn) / 90;
  }
  // Inputs that cancel out (1 and -1) walk without turning: keep them just apart.
  if (std::abs(axes.horizontal + axes.vertical) < 0.02f) axes.horizontal = std::copysign(0.97f, axes.horizontal);
  return axes;
}

}  // namespace app::drive
