// How far a camera may stand from a point along a direction before scenery blocks the view.
//
// A camera asks its `LineOfSight` for the clear distance along a ray of at most `maxDistance`
// against the layers in `layerMask`: the distance to the first hit, or `maxDistance` when
// nothing is hit. A mask of 0 (no layers) never hits. The world's answer is the physics
// raycast, trigger volumes left out (a checkpoint must not pull the camera in). `probe`, when
// set, answers instead of the world (a test, a caller that knows better): the hit distance, or
// nullopt for a clear ray.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <glm/vec3.hpp>

struct LineOfSight {
  using Probe = std::function<std::optional<float>(const glm::vec3& origin, const glm::vec3& direction,
                                                   float maxDistance, uint32_t layerMask)>;
  Probe probe;

  float clearDistance(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                      int32_t layerMask) const;
};
