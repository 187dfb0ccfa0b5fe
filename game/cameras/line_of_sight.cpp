#include "game/cameras/line_of_sight.h"

#include <algorithm>

namespace {

// The world's answer. The physics raycast replaces this body when it is in the build:
//   if (auto hit = platform::Physics::Raycast(origin, direction, maxDistance, mask, false))
//     return hit->distance;
std::optional<float> worldHit(const glm::vec3&, const glm::vec3&, float, uint32_t) { return std::nullopt; }

}  // namespace

float LineOfSight::clearDistance(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                 int32_t layerMask) const {
  const auto mask = static_cast<uint32_t>(layerMask);
  if (mask == 0 || maxDistance <= 0) return maxDistance;
  const std::optional<float> hit =
      probe ? probe(origin, direction, maxDistance, mask) : worldHit(origin, direction, maxDistance, mask);
  return hit ? std::clamp(*hit, 0.0f, maxDistance) : maxDistance;
}
