// Small helpers shared by the pedestrian behaviours and the footstep trail.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/node.h"

namespace platform::nav {
class NavMeshAgent;
}

namespace people {

// The tag of a pedestrian's collider, which a watcher reacts to.
inline constexpr const char* kTagEnvCharacters = "EnvCharacters";
// Closer than this (straight line, metres) to a waypoint is there.
inline constexpr float kArrivedDistance = 1.0f;

// Waypoint `index` of `points`, or null when there is none (out of range or destroyed).
platform::Node* point(const std::vector<platform::Ref<platform::Node>>& points, int32_t index);

bool arrived(const platform::Node& walker, const platform::Node& waypoint);

// Moves `node` to `position`: through its agent (warp) while one is enabled on it, since the
// crowd owns such a node's position; directly otherwise.
void placeAt(platform::Node& node, const glm::vec3& position);

// One logged error: `who` needs a NavMeshAgent on its node and found none.
void missingAgent(const platform::Component& who);

}  // namespace people
