/*
 * Answers from the probe if one is set, otherwise from a physics raycast, and limits either answer
 * to the range asked for.
 */
#include "game/cameras/line_of_sight.h"

#include <algorithm>

#include "platform/physics/physics.h"

float LineOfSight::clearDistance(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                 int32_t layerMask) const {
  const auto mask = static_cast<uint32_t>(layerMask);
  // Returns before the probe is asked; it also keeps the clamp's upper bound above zero.
  if (mask == 0 || maxDistance <= 0) return maxDistance;
  std::optional<float> hit;
  if (probe) {
    hit = probe(origin, direction, maxDistance, mask);
  } else if (auto found = platform::Physics::Raycast(origin, direction, maxDistance, mask, false)) {
    hit = found->distance;
  }
  return hit ? std::clamp(*hit, 0.0f, maxDistance) : maxDistance;
}
