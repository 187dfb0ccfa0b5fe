/*
 * Fits the sun's shadow map to a camera and works out what to draw into it, keeping no state
 * between calls. viewSphere's result goes to fitShadow, and passing the returned ShadowFit back as
 * `current` lets it be reused. footprint reads that same fit, while castsIntoView needs only the
 * frustum and the sun.
 */
#include "platform/render/shadow_fit.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

namespace platform::render {

Sphere viewSphere(const CameraView& camera, float distance) {
  const glm::mat4 toWorld = glm::inverse(camera.view);
  const float sx = 1.0f / camera.projection[0][0], sy = 1.0f / camera.projection[1][1];
  std::array<glm::vec3, 8> corners;
  int k = 0;
  for (float d : {0.1f, distance})
    for (float x : {-1.0f, 1.0f})
      for (float y : {-1.0f, 1.0f}) corners[k++] = glm::vec3(toWorld * glm::vec4(x * sx * d, y * sy * d, -d, 1.0f));
  Sphere s;
  for (const glm::vec3& c : corners) s.center += c / 8.0f;
  for (const glm::vec3& c : corners) s.radius = std::max(s.radius, glm::length(c - s.center));
  s.radius = std::ceil(s.radius);
  return s;
}

ShadowFit fitShadow(const ShadowFit& current, const Sphere& view, const glm::vec3& sunDirection, int size) {
  const glm::vec3 sun = glm::normalize(sunDirection);
  // The view's sphere must lie wholly inside the covered one: a view of radius 100 gets a map of
  // radius 130, so its centre may drift 30.
  if (current.valid && current.size == size && current.sun == sun &&
      glm::length(view.center - current.covered.center) + view.radius <= current.covered.radius)
    return current;
  ShadowFit fit;
  fit.sun = sun;
  fit.size = size;
  fit.valid = true;
  const float radius = std::ceil(view.radius * kShadowMargin);
  // lookAt breaks down when `up` is parallel to the sun, so a nearly vertical sun uses z.
  const glm::vec3 up = std::abs(sun.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  // The sun's frame about the world's origin; the map's centre moves in it by whole texels.
  const glm::mat4 frame = glm::lookAt(glm::vec3(0.0f), sun, up);
  const float texel = 2 * radius / static_cast<float>(size);
  glm::vec3 at = glm::vec3(frame * glm::vec4(view.center, 1.0f));
  // Only x and y are snapped, as z is depth. With radius 130 and size 1000 a texel is 0.26, so x =
  // 10 becomes 38 * 0.26 = 9.88.
  at.x = std::round(at.x / texel) * texel;
  at.y = std::round(at.y / texel) * texel;
  const glm::vec3 center = glm::vec3(glm::inverse(frame) * glm::vec4(at, 1.0f));
  const float back = radius + kShadowReach;
  // Puts the centre at depth `back`: the near plane then lies kShadowReach beyond the covered
  // sphere towards the sun.
  const glm::mat4 sunView = glm::translate(glm::mat4(1.0f), glm::vec3(-at.x, -at.y, -at.z - back)) * frame;
  fit.light = glm::ortho(-radius, radius, -radius, radius, 0.0f, back + radius) * sunView;
  fit.covered = {center, radius};
  return fit;
}

bool castsIntoView(const Frustum& view, const glm::vec3& sunDirection, const glm::vec3& center, float radius) {
  for (const glm::vec4& p : view.planes) {
    const glm::vec3 n(p);
    // Outside this plane and the sunlight carries its shadow further out (or along it): the
    // shadow never reaches inside.
    if (glm::dot(n, center) + p.w < -radius && glm::dot(n, sunDirection) <= 0) return false;
  }
  // Planes are tested one by one, so some casters that miss the view still pass; the test errs
  // towards drawing.
  return true;
}

glm::ivec4 footprint(const ShadowFit& fit, const glm::vec3& center, float radius) {
  const glm::vec4 at = fit.light * glm::vec4(center, 1.0f);
  const float r = radius / fit.covered.radius;  // in the map's -1..1 units
  if (at.x + r < -1 || at.x - r > 1 || at.y + r < -1 || at.y - r > 1) return {0, 0, 0, 0};
  const float size = static_cast<float>(fit.size);
  // Maps -1..1 to 0..size. With size 1024, a centred caster of r = 0.5 spans 256 to 768, giving
  // 255 to 770 with the end exclusive.
  const auto texel = [size](float v) { return static_cast<int>(std::floor((v * 0.5f + 0.5f) * size)); };
  // One texel more on each side: the lit pass's filter reads the neighbours.
  const glm::ivec4 rect(texel(at.x - r) - 1, texel(at.y - r) - 1, texel(at.x + r) + 2, texel(at.y + r) + 2);
  return glm::clamp(rect, glm::ivec4(0), glm::ivec4(fit.size));
}

}  // namespace platform::render
