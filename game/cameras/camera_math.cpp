/*
 * Keeps camera motion on the short way round and inside its limits: smoothDampAngle uses
 * deltaAngle to bring its target within half a turn, and the blends clamp their share to 0..1.
 */
#include "game/cameras/camera_math.h"

#include <algorithm>
#include <cmath>

namespace camera_math {

float deltaAngle(float from, float to) {
  float d = std::fmod(to - from, 360.0f);
  // fmod keeps the sign, so the remainder is lifted to 0..360 first: 10 -> 350 gives 340, then
  // -20.
  if (d < 0) d += 360.0f;
  if (d > 180.0f) d -= 360.0f;
  return d;
}

float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt) {
  // The target may leave 0..360 (350 -> 10 aims at 370), so the result is not wrapped either.
  target = current + deltaAngle(current, target);
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * dt;
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float result = target + (change + temp) * e;
  if ((target - current > 0.0f) == (result > target)) {
    result = target;
    velocity = 0.0f;
  }
  return result;
}

glm::vec3 moveTowards(const glm::vec3& from, const glm::vec3& to, float maxStep) {
  const glm::vec3 gap = to - from;
  const float length = glm::length(gap);
  // The zero test prevents a division by zero when maxStep is negative.
  if (length <= maxStep || length == 0.0f) return to;
  return from + gap / length * maxStep;
}

glm::quat blendRotation(const glm::quat& from, const glm::quat& to, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  // q and -q are the same rotation; a negative dot means the blend would take the long way.
  const glm::quat end = glm::dot(from, to) < 0.0f ? -to : to;
  return glm::normalize(from * (1.0f - t) + end * t);
}

float lerpClamped(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

glm::vec3 lerpClamped(const glm::vec3& a, const glm::vec3& b, float t) {
  return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

// min/max rather than std::clamp: editor limits given the wrong way round must not be undefined.
float clampAngle(float angle, float min, float max) { return std::min(std::max(std::fmod(angle, 360.0f), min), max); }

}  // namespace camera_math
