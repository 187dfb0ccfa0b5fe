/*
 * Sets up a scenery hierarchy once, in one of three ways picked by the mode field. The create step
 * checks the mode and handles the trigger conversion, so colliders change before the start step
 * runs; the start step handles the other two modes. The work goes through eachActive from the
 * behaviour's own node, and nothing is kept between calls. An unknown mode matches no branch in
 * either step, so one logged error is its whole effect.
 */
#include "game/world/traverse_all.h"

#include <string>
#include <vector>

#include "game/world/active_hierarchy.h"
#include "platform/core/collider.h"
#include "platform/core/log.h"
#include "platform/physics/colliders.h"
#include "platform/render/render_data.h"

namespace {
using world::eachActive;

// Works on the raw integer because a field filled from data can hold a number that names no
// enumerator, such as 3.
bool knownMode(traverseALL::types_ mode) {
  const auto raw = static_cast<int32_t>(mode);
  return raw >= 0 && raw <= 2;
}
}  // namespace

void traverseALL::awake() {
  if (!knownMode(whatDoYouWantToDo)) {
    platform::log::error(describe() + " on " + node()->path() + ": whatDoYouWantToDo " +
                         std::to_string(static_cast<int32_t>(whatDoYouWantToDo)) +
                         " is not def (0), setColliders (1) or testTraverser (2); nothing is set up");
    return;
  }
  if (whatDoYouWantToDo == types_::def) makeTriggers();
}

void traverseALL::start() {
  if (whatDoYouWantToDo == types_::setColliders) addMeshColliders();
  if (whatDoYouWantToDo == types_::testTraverser) funcTraverse(*node());
}

void traverseALL::makeTriggers() {
  eachActive(*node(), [](platform::Node& n) {
    bool hasCollider = false;
    for (const auto& c : n.components())
      if (auto* collider = dynamic_cast<platform::Collider*>(c.get())) {
        collider->isTrigger = true;
        hasCollider = true;
      }
    // A node without a collider keeps its Rigidbody and HingeJoint; the physics parts go just
    // where a trigger was made.
    if (!hasCollider) return;
    if (auto* joint = n.getComponent<platform::HingeJoint>()) platform::destroy(joint);
    if (auto* body = n.getComponent<platform::Rigidbody>()) {
      body->isKinematic = true;  // still until the destroy lands at the end of the frame
      platform::destroy(body);
    }
  });
}

void traverseALL::addMeshColliders() {
  // Nodes are gathered first and changed afterwards, because adding components or reparenting
  // inside the walk would alter the hierarchy being walked.
  std::vector<platform::Node*> lacking;
  eachActive(*node(), [&lacking](platform::Node& n) {
    if (n.getComponent<platform::MeshRenderer>() && !n.getComponent<platform::Collider>()) lacking.push_back(&n);
  });
  platform::Node* ziddi = node()->find("ziddi");
  for (platform::Node* n : lacking) {
    auto* collider = n->addComponent<platform::MeshCollider>();
    // An empty string means the shape is usable; otherwise it holds the reason, which goes into
    // the log line.
    const std::string fault = collider->checkShape();
    if (fault.empty()) continue;
    collider->enabled = false;  // kept out of this frame's steps until the destroy lands
    platform::destroy(collider);
    platform::log::info(describe() + ": no collision mesh for " + n->path() + " (" + fault + "); moved under " +
                        (ziddi ? ziddi->path() : std::string("the top of the scene")));
    n->setParent(ziddi);
  }
  // Rejected nodes stay in the count: with 5 nodes lacking a collider and 2 of them moved away,
  // this logs 5.
  platform::log::info(describe() + ": " + std::to_string(lacking.size()));
}

void traverseALL::funcTraverse(platform::Node& tr) {
  int32_t renderers = 0, nodes = 0;
  eachActive(*node(), [&](platform::Node& n) {
    ++nodes;
    if (n.getComponent<platform::MeshRenderer>()) ++renderers;
  });
  platform::log::info(describe() + ": " + std::to_string(tr.childCount()));
  platform::log::info(describe() + ": " + std::to_string(renderers));
  platform::log::info(describe() + ": " + std::to_string(nodes));
}
