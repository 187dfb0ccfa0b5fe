#include "game/level/arrow_pointing.h"

#include <cmath>

#include <glm/geometric.hpp>

bool ArrowPointing::pointAt(const platform::Ref<platform::Node>& arrowNode,
                            const platform::Ref<platform::Node>& nextTarget) {
  auto* n = arrowNode.get();
  auto* arrow = n ? n->getComponent<ArrowPointing>() : nullptr;
  if (!arrow) return false;
  arrow->target = nextTarget;
  return true;
}

void ArrowPointing::update() {
  const platform::Node* t = target.get();
  if (!t) return;
  const glm::vec3 dir = t->position() - node()->position();
  const float length = glm::length(dir);
  // Straight up or down there is no heading: looking along the up axis would give a NaN rotation.
  if (length < 1e-4f || std::abs(dir.y) > length * 0.9999f) return;
  node()->lookAt(t->position(), {0, 1, 0});
}
