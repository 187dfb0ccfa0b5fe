// Navigation components: walkable geometry, the scene's bake settings, and crowd agents.
//
// SCENE DATA
//   {"type": "NavMeshSurface", "size": [20, 0.2, 20], "area": 0}
//       Marks walkable input: a box of `size` centred on the node (its world pose and scale),
//       or, when `triangles` is given (every three points one triangle, in the node's space),
//       those triangles. Its top is walkable where it is flat enough; `area` (0..15) numbers
//       the polygons made from it, and agents whose `areaMask` lacks bit `area` avoid them.
//   {"type": "NavMeshBakeSettings", "agentRadius": 0.3, "agentHeight": 1.8, "maxClimb": 0.4,
//    "maxSlope": 45, "cellSize": 0.2, "cellHeight": 0.1, "tileSize": 64}
//       At most one per scene (the first found wins); defaults when absent.
//   {"type": "NavMeshAgent", "speed": 3.5, "angularSpeed": 120, "acceleration": 8,
//    "stoppingDistance": 0, "radius": 0.5, "height": 2, "updatePosition": true,
//    "updateRotation": true, "updateUpAxis": true, "areaMask": -1}
//
// The mesh of a scene is built from the surfaces enabled when it loads (nav_module.h says
// when it is read from the baked file and when it is rebuilt); surfaces added later are not
// part of it.
//
// AGENTS
//   An enabled agent joins its scene's crowd at the nearest point of the mesh within 2 m of its
//   node (the node is moved there when updatePosition is set); with nothing that close it stays
//   off the mesh (isOnNavMesh() false, one log line) until it is enabled again. Disabling it
//   leaves the crowd; enabling it again snaps it to where its node now stands. While
//   updatePosition is set the crowd owns the node's position: move it with warp(), not by
//   setting the node. updateRotation turns the node towards its velocity at angularSpeed
//   (degrees per second) about the world up axis; updateUpAxis keeps the node upright (pure
//   yaw), without it the node's own tilt is kept. A destination set before the agent is on the
//   mesh is kept and followed once it is. Fields changed at run time apply at the next step.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/node.h"
#include "platform/nav/bake.h"

namespace platform::nav {

class NavModule;

class NavMeshSurface final : public Behaviour {
  BD_TYPE(NavMeshSurface)
 public:
  glm::vec3 size{1.0f, 1.0f, 1.0f};
  std::vector<glm::vec3> triangles;
  int32_t area = 0;
  void fields(FieldVisitor& v) override {
    v("size", size);
    v("triangles", triangles);
    v("area", area);
  }
  // Appends this surface's triangles, in world space, to `input`.
  void collect(NavInput& input) const;

 private:
  friend class NavModule;
  uint32_t worldId_ = 0;  // the NavModule's world this surface counts in; 0: none
};

class NavMeshBakeSettings final : public Component {
  BD_TYPE(NavMeshBakeSettings)
 public:
  NavBakeSettings settings;
  void fields(FieldVisitor& v) override { settings.fields(v); }
};

class NavMeshAgent final : public Behaviour {
  BD_TYPE(NavMeshAgent)
 public:
  float speed = 3.5f;
  float angularSpeed = 120.0f;
  float acceleration = 8.0f;
  float stoppingDistance = 0.0f;
  float radius = 0.5f;
  float height = 2.0f;
  bool updatePosition = true;
  bool updateRotation = true;
  bool updateUpAxis = true;
  int32_t areaMask = -1;  // query filter: bit n lets the agent walk on area n

  void fields(FieldVisitor& v) override;
  void inspect(FieldVisitor& v) override;

  // Heads for the point of the mesh nearest `target`. False when no point of the mesh is near
  // it (the destination is still kept and tried again when the agent joins a mesh). Sending the
  // destination it already walks to (or reached) changes nothing and costs nothing, so a
  // script may send it every frame.
  bool setDestination(const glm::vec3& target);
  const glm::vec3& destination() const { return destination_; }
  bool hasDestination() const { return hasDestination_; }
  // Metres left along the path to the destination; 0 with none or once there. While the path
  // is being planned or the agent is stopped it is the straight distance.
  float remainingDistance() const;
  bool isStopped() const { return stopped_; }
  // Stops where it is (slowing at its acceleration), or resumes towards the destination.
  void setStopped(bool stopped);
  // Drops the destination.
  void resetPath();
  // Moves the agent (and its node, with updatePosition) to the mesh point nearest `position`.
  bool warp(const glm::vec3& position);
  bool isOnNavMesh() const { return crowdIndex_ >= 0; }
  // Where the crowd has the agent now (its node's position when off the mesh).
  glm::vec3 simulatedPosition() const;
  glm::vec3 velocity() const;

 private:
  friend class NavModule;
  glm::vec3 destination_{0.0f};
  glm::vec3 meshTarget_{0.0f};  // the mesh point nearest the destination
  bool hasDestination_ = false;
  bool stopped_ = false;
  bool arrived_ = false;
  bool moveRequested_ = false;  // the crowd holds a move to destination_ (or it arrived there)
  uint32_t worldId_ = 0;   // the NavModule's world this agent is registered in; 0: none
  int32_t crowdIndex_ = -1;
  float sentSpeed_ = -1, sentAcceleration_ = -1, sentRadius_ = -1, sentHeight_ = -1;
  int32_t sentMask_ = 0;
};

void registerTypes();

}  // namespace platform::nav
