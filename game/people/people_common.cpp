/*
 * Stateless helpers the walkers use to look up a waypoint, test arrival and move a node.
 */
#include "game/people/people_common.h"

#include <glm/geometric.hpp>

#include "platform/core/log.h"
#include "platform/nav/nav.h"

namespace people {

platform::Node* point(const std::vector<platform::Ref<platform::Node>>& points, int32_t index) {
  // With two points, index 2 gives null, as does any index on an empty list.
  if (index < 0 || static_cast<size_t>(index) >= points.size()) return nullptr;
  return points[static_cast<size_t>(index)].get();
}

bool arrived(const platform::Node& walker, const platform::Node& waypoint) {
  return glm::distance(walker.position(), waypoint.position()) < kArrivedDistance;
}

void placeAt(platform::Node& node, const glm::vec3& position) {
  auto* agent = node.getComponent<platform::nav::NavMeshAgent>();
  // With updatePosition off the agent does not drive the node, so its position is written directly
  // even while the agent is enabled.
  if (agent && agent->isActiveAndEnabled() && agent->updatePosition)
    agent->warp(position);
  else
    node.setPosition(position);
}

void missingAgent(const platform::Component& who) {
  platform::log::error(who.describe() + " on " + who.node()->path() + ": agent: the node carries no NavMeshAgent; it does not walk");
}

}  // namespace people
