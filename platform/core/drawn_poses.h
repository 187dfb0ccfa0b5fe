// Where moved nodes are drawn this frame, published by the module that moves them, so that the
// renderer reads poses and knows nothing of what moved them.
//
// Physics steps its bodies at a fixed rate, and a frame falls between two steps: in its render
// call, which comes before the renderer's (frame_order.h), it publishes every node carrying a
// body in its world. A dynamic body's node gets the pose between the body's last two steps at
// the frame's alpha; a kinematic one is published as drawn where its transform says (it is
// still a mover: scenery merged for drawing must not hold it). What sits below a published
// node is carried with it by its place relative to that node (`drawnMatrix`).
//
// A module either replaces the list as a whole (`publish` after `clear`) or keeps it and sets
// only what changed (`set`, `setAtTransform`, `remove`: physics sets a resting body's pose
// once, when it comes to rest, and an awake one's each frame). It is read until the next
// publish. Entries are kept by the node's handle, so a node that went away in between is never
// mistaken for another. A warm frame allocates nothing. Main thread only.
#pragma once

#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/core/object.h"

namespace platform {

class Node;

class DrawnPoses {
 public:
  struct Pose {
    Handle node;
    bool interpolated = false;  // false: drawn at its transform
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  };

  void clear();
  void publish(const Node& node, const glm::vec3& position, const glm::quat& rotation);
  void publishAtTransform(const Node& node);
  // The kept list's edits: the entry of `node` made or replaced, or taken out.
  void set(const Node& node, const glm::vec3& position, const glm::quat& rotation);
  void setAtTransform(const Node& node);
  void remove(Handle node);

  // The nearest node at or above `node` that was published; null when none was.
  const Node* moverOf(const Node& node) const;
  // Where `node` is drawn: its world matrix, carried to the pose of the published node on or
  // above it.
  glm::mat4 drawnMatrix(const Node& node) const;
  size_t size() const { return poses_.size(); }

 private:
  const Pose* find(const Node& node) const;
  void sort() const;
  void put(const Pose& pose);

  mutable std::vector<Pose> poses_;  // sorted by handle on the first read after a publish
  mutable bool sorted_ = true;
};

}  // namespace platform
