// The small maths the cameras share: angle smoothing, stepping and blending. Pure functions of
// their arguments (the running velocity of a smoother is the caller's field), so each can be
// checked with a table of values. Angles in degrees, times in seconds.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace camera_math {

// The signed shortest turn from `from` to `to`, in (-180, 180]: 350 -> 10 is +20, not -340.
float deltaAngle(float from, float to);

// One step of critically damped smoothing of `current` towards `target` along the shorter way
// round. `velocity` carries the smoother's speed between frames; `smoothTime` is about the time
// to close the gap (floored at 0.0001). The step never passes the target: when it would, it
// lands on the target and the velocity becomes 0.
float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt);

// `from` moved towards `to` by at most `maxStep`; lands exactly on `to` when that is closer.
glm::vec3 moveTowards(const glm::vec3& from, const glm::vec3& to, float maxStep);

// Normalised linear blend of two rotations the shorter way, `t` clamped to 0..1.
glm::quat blendRotation(const glm::quat& from, const glm::quat& to, float t);

// a + (b - a) * t with t clamped to 0..1 (numbers and positions, component by component).
float lerpClamped(float a, float b, float t);
glm::vec3 lerpClamped(const glm::vec3& a, const glm::vec3& b, float t);

// The remainder of `angle` by 360 (keeping its sign, so strictly inside -360..360), then
// clamped to min..max: with limits of -360..360 a yaw wraps at a full turn instead of stopping.
float clampAngle(float angle, float min, float max);

}  // namespace camera_math
