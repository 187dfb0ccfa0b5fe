/*
 * Keeps a list of drawn poses keyed by node handle and works out a node's drawn matrix from the
 * nearest listed node at or above it. publish and publishAtTransform append and leave the list
 * unsorted; the next lookup or edit sorts it, after which put and remove keep the order by
 * changing it in place.
 */
#include "platform/core/drawn_poses.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "platform/core/node.h"

namespace platform {

namespace {
bool before(const Handle& a, const Handle& b) {
  return a.index != b.index ? a.index < b.index : a.generation < b.generation;
}

glm::mat4 poseMatrix(const glm::vec3& position, const glm::quat& rotation) {
  return glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation);
}
}  // namespace

void DrawnPoses::clear() {
  poses_.clear();
  sorted_ = true;
}

// Doesn't look for an existing entry of the node, so a full publish starts with clear().
void DrawnPoses::publish(const Node& node, const glm::vec3& position, const glm::quat& rotation) {
  poses_.push_back({node.handle(), true, position, rotation});
  sorted_ = false;
}

void DrawnPoses::publishAtTransform(const Node& node) {
  poses_.push_back({node.handle(), false, {}, {}});
  sorted_ = false;
}

void DrawnPoses::put(const Pose& pose) {
  if (!sorted_) sort();
  auto it = std::lower_bound(poses_.begin(), poses_.end(), pose.node,
                             [](const Pose& p, const Handle& k) { return before(p.node, k); });
  if (it != poses_.end() && it->node == pose.node)
    *it = pose;
  else
    poses_.insert(it, pose);
}

void DrawnPoses::set(const Node& node, const glm::vec3& position, const glm::quat& rotation) {
  put({node.handle(), true, position, rotation});
}

void DrawnPoses::setAtTransform(const Node& node) { put({node.handle(), false, {}, {}}); }

// Takes a handle, not a Node, so an entry can be taken out after its node is gone.
void DrawnPoses::remove(Handle node) {
  if (!sorted_) sort();
  auto it = std::lower_bound(poses_.begin(), poses_.end(), node, [](const Pose& p, const Handle& k) { return before(p.node, k); });
  if (it != poses_.end() && it->node == node) poses_.erase(it);
}

// const because reads trigger it through find; poses_ and sorted_ are mutable for that.
void DrawnPoses::sort() const {
  std::sort(poses_.begin(), poses_.end(), [](const Pose& a, const Pose& b) { return before(a.node, b.node); });
  sorted_ = true;
}

const DrawnPoses::Pose* DrawnPoses::find(const Node& node) const {
  if (poses_.empty()) return nullptr;
  if (!sorted_) sort();
  const Handle h = node.handle();
  auto it = std::lower_bound(poses_.begin(), poses_.end(), h, [](const Pose& p, const Handle& k) { return before(p.node, k); });
  return it != poses_.end() && it->node == h ? &*it : nullptr;
}

const Node* DrawnPoses::moverOf(const Node& node) const {
  if (poses_.empty()) return nullptr;
  for (const Node* n = &node; n; n = n->parent())
    if (find(*n)) return n;
  return nullptr;
}

// With no rotation, a mover at x = 10 drawn at 9.5 carries a child at 12 to 11.5. poseMatrix holds
// no scale, so scale comes in through world.
glm::mat4 DrawnPoses::drawnMatrix(const Node& node) const {
  const glm::mat4 world = node.localToWorld();
  const Node* mover = moverOf(node);
  const Pose* pose = mover ? find(*mover) : nullptr;
  if (!pose || !pose->interpolated) return world;
  // The mover's drawn pose times the node's place relative to the mover now.
  return poseMatrix(pose->position, pose->rotation) *
         glm::inverse(poseMatrix(mover->position(), mover->rotation())) * world;
}

}  // namespace platform
