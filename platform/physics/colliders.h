// The physics module's components: colliders, rigid bodies, hinge joints and the character
// controller. Their fields are scene data (fields.h) and show in the dump.
//
// WHEN THEY TAKE PART
//   A component joins the world of the current engine's PhysicsModule (physics.h) at the next
//   fixed step (or query) after it is enabled on a node active in the hierarchy, and leaves it
//   when it is disabled, its node is deactivated, or it is destroyed. The module learns of it
//   from the engine's live-tree hooks (module.h) whenever it was made, and keeps a Ref to it;
//   assigning `enabled` or `isTrigger`, or changing the node's layer, tells it too
//   (platform/core/collider.h), and it looks at a collider again only then. Shape fields (size,
//   radius, center ...) and a body's settings are read when it joins; a body's settings are
//   plain fields, compared each step for the bodies in the world, and a change rebuilds it. Node scale scales the shape (its absolute
//   world scale; a sphere takes the largest axis).
//
// BODIES
//   A Rigidbody's shape is the non-trigger colliders on its own node (a compound when there are
//   several or a `center` is set). Colliders on other nodes, triggers included, are objects of
//   their own that follow their node's pose before each step. A dynamic body writes its pose to
//   its node after each step; a kinematic one takes its node's pose before the step and pushes
//   what it meets; a node moved by a script teleports its dynamic body, keeping its velocity.
//
// LAYERS
//   Every collider uses its node's layer (0..31); the module's collision matrix decides which
//   layers meet, for contacts and trigger reports alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/collider.h"
#include "platform/core/node.h"

namespace platform {

class PhysicsModule;

// A collider of the physics module: one shape, offset by `center` in the node's space.
class PhysicsCollider : public Collider {
 public:
  glm::vec3 center{0.0f};
  PhysicsCollider();
  void fields(FieldVisitor& v) override {
    Collider::fields(v);
    v("center", center);
  }
  // What is wrong with the shape's fields ("size: must be positive"); empty when nothing is.
  virtual std::string checkShape() const = 0;

 private:
  friend class PhysicsModule;
  friend struct PhysicsWorld;
  int32_t slot_ = -1;  // the module's record of this collider
};

class BoxCollider final : public PhysicsCollider {
  BD_TYPE(BoxCollider)
 public:
  glm::vec3 size{1.0f};  // full edge lengths, metres
  void fields(FieldVisitor& v) override {
    PhysicsCollider::fields(v);
    v("size", size);
  }
  std::string checkShape() const override;
};

class SphereCollider final : public PhysicsCollider {
  BD_TYPE(SphereCollider)
 public:
  float radius = 0.5f;
  void fields(FieldVisitor& v) override {
    PhysicsCollider::fields(v);
    v("radius", radius);
  }
  std::string checkShape() const override;
};

class CapsuleCollider final : public PhysicsCollider {
  BD_TYPE(CapsuleCollider)
 public:
  float radius = 0.5f;
  float height = 2.0f;    // end to end, caps included
  int32_t direction = 1;  // the long axis: 0 X, 1 Y, 2 Z
  void fields(FieldVisitor& v) override {
    PhysicsCollider::fields(v);
    v("radius", radius);
    v("height", height);
    v("direction", direction);
  }
  std::string checkShape() const override;
};

// A static triangle mesh, given in scene data as vertices and triangle indices (three per
// triangle). Meant for level geometry: on a dynamic body it collides as a static mesh would.
class MeshCollider final : public PhysicsCollider {
  BD_TYPE(MeshCollider)
 public:
  std::vector<glm::vec3> vertices;
  std::vector<int32_t> indices;
  void fields(FieldVisitor& v) override {
    PhysicsCollider::fields(v);
    v("vertices", vertices);
    v("indices", indices);
  }
  std::string checkShape() const override;
};

enum class ForceMode { Force = 0, Impulse = 1, VelocityChange = 2, Acceleration = 3 };

class Rigidbody final : public Component {
  BD_TYPE(Rigidbody)
 public:
  float mass = 1.0f;  // kg; 0 is taken as a very light body
  float drag = 0.0f;
  float angularDrag = 0.05f;
  bool isKinematic = false;
  bool useGravity = true;
  bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;

  Rigidbody();
  void fields(FieldVisitor& v) override;
  void inspect(FieldVisitor& v) override;

  // World-space velocity. Set before the body joins, it is its starting velocity.
  glm::vec3 velocity() const;
  void setVelocity(const glm::vec3& velocity);
  glm::vec3 angularVelocity() const;  // radians per second
  // Force and Acceleration act over the next step; Impulse and VelocityChange at once.
  void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);

 private:
  friend class PhysicsModule;
  friend struct PhysicsWorld;
  int32_t slot_ = -1;
  glm::vec3 velocity_{0.0f};  // while not in the world: kept here
  glm::vec3 pendingForce_{0.0f};
};

struct JointLimits {
  float min = 0.0f;  // degrees
  float max = 0.0f;
  void fields(FieldVisitor& v) {
    v("min", min);
    v("max", max);
  }
};

// Joins the Rigidbody on this node to `connectedBody` (or to the world when unset) so that it
// only turns about `axis` through `anchor`, both in this node's space.
class HingeJoint final : public Component {
  BD_TYPE(HingeJoint)
 public:
  Ref<Rigidbody> connectedBody;
  glm::vec3 anchor{0.0f};
  glm::vec3 axis{1.0f, 0.0f, 0.0f};
  bool useLimits = false;
  JointLimits limits;

  HingeJoint();
  void fields(FieldVisitor& v) override {
    v("connectedBody", connectedBody);
    v("anchor", anchor);
    v("axis", axis);
    v("useLimits", useLimits);
    v("limits", limits);
  }
  // The hinge's angle in degrees from where it was built; 0 while not in the world.
  float angle() const;

 private:
  friend class PhysicsModule;
  friend struct PhysicsWorld;
  int32_t slot_ = -1;
};

// A capsule that moves only when told to, colliding and sliding (walls) and climbing steps up
// to `stepOffset`. It stands upright (Y) whatever its node's rotation. Other bodies meet it as
// a kinematic collider and triggers report it like any other.
class CharacterController final : public PhysicsCollider {
  BD_TYPE(CharacterController)
 public:
  enum : int32_t { kNone = 0, kSides = 1, kAbove = 2, kBelow = 4 };  // what Move touched
  float radius = 0.5f;
  float height = 2.0f;
  float slopeLimit = 45.0f;  // degrees: steeper is a wall
  float stepOffset = 0.3f;
  float skinWidth = 0.01f;   // the gap kept to what it touches

  void fields(FieldVisitor& v) override;
  void inspect(FieldVisitor& v) override;
  std::string checkShape() const override;

  // Moves by `displacement` now, stopping at and sliding along what it meets; returns the
  // kBelow/kSides/kAbove flags. Without a PhysicsModule it moves freely.
  int32_t Move(const glm::vec3& displacement);
  // Moves at `velocity` (its y is ignored) for this frame's delta time, with gravity added to
  // the fall speed it keeps; returns whether it stands on ground afterwards.
  bool SimpleMove(const glm::vec3& velocity);
  bool isGrounded() const { return grounded_; }
  // What the last Move did, in metres per second of the frame's delta time.
  glm::vec3 velocity() const { return velocity_; }

 private:
  friend class PhysicsModule;
  friend struct PhysicsWorld;
  bool grounded_ = false;
  float fallSpeed_ = 0.0f;
  glm::vec3 velocity_{0.0f};
};

}  // namespace platform
