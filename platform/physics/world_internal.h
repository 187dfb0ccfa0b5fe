// The Bullet side of the physics module: one record per tracked component, kept by index so
// Bullet objects name their record by its index (user index) and never by a pointer to a
// component. Only platform/physics includes this.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/physics/bullet_glm.h"
#include "platform/physics/colliders.h"

namespace platform {

enum class ObjectKind : int { Collider = 1, Body = 2 };


// Poses differ once they are further apart than float round-off of a node's world transform.
bool posesDiffer(const glm::vec3& p0, const glm::quat& q0, const glm::vec3& p1, const glm::quat& q1);

struct BuiltShape {
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleMesh> mesh;  // a MeshCollider's triangles, which the shape points at
  glm::vec3 offset{0.0f};                // the centre, scaled, in the node's space
};
// The shape of `collider` at its node's current world scale.
BuiltShape buildShape(const PhysicsCollider& collider);

struct ColliderRecord {
  Ref<PhysicsCollider> collider;
  Ref<Node> node;            // its node, read each sync for its transform version only
  bool used = false;
  bool live = false;         // on a node active in the hierarchy (the engine's hooks say)
  bool dirty = false;        // listed in dirtyColliders: looked at in full at the next sync
  bool parked = false;       // listed in parkedColliders
  bool wanted = false;       // enabled on an active node at the last sync
  bool trigger = false;
  bool character = false;
  bool rebuild = false;      // drop and make again at this sync
  int32_t layer = 0;
  int32_t body = -1;         // the body record whose shape holds it; -1: an object of its own
  uint32_t version = 0;      // the node's transform version when it was placed
  glm::vec3 position{0.0f};  // the node pose it was placed at
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  BuiltShape built;
  std::unique_ptr<btCollisionObject> object;  // its own object while in the world
};

struct BodySettings {
  float mass = 1, drag = 0, angularDrag = 0;
  bool kinematic = false, gravity = true, fx = false, fy = false, fz = false;
  friend bool operator==(const BodySettings&, const BodySettings&) = default;
};

struct BodyRecord {
  Ref<Rigidbody> rigidbody;
  Ref<Node> node;
  bool used = false;
  bool live = false;
  bool dirty = false;   // listed in dirtyBodies
  bool parked = false;  // listed in parkedBodies
  bool wanted = false;
  bool rebuild = false;
  bool resting = false;     // asleep, with both kept poses where it sleeps (sync out skips it)
  // How its node's drawn pose was last published (Engine::drawnPoses), so that a resting or
  // kinematic body is not published again each frame.
  enum class Drawn : uint8_t { None, AtTransform, Resting, Moving } drawn = Drawn::None;
  Handle drawnNode;
  int32_t layer = 0;
  uint32_t generation = 0;  // rises each time its Bullet body is made again
  uint32_t version = 0;     // the node's transform version when its pose was last written or read
  BodySettings settings;
  std::vector<int32_t> children;  // collider records in its shape, by compound child index
  std::unique_ptr<btCompoundShape> compound;  // when its shape is more than one plain child
  std::unique_ptr<btCollisionShape> placeholder;  // the shape of a body without colliders
  std::unique_ptr<btRigidBody> body;
  // Poses after the last two steps, and what was last written to the node.
  glm::vec3 previousPosition{0.0f}, currentPosition{0.0f}, writtenPosition{0.0f};
  glm::quat previousRotation{1.0f, 0.0f, 0.0f, 0.0f}, currentRotation{1.0f, 0.0f, 0.0f, 0.0f},
      writtenRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

struct JointRecord {
  Ref<HingeJoint> joint;
  bool used = false;
  bool live = false;
  int32_t a = -1, b = -1;           // body records it joins (b -1: the world)
  uint32_t generationA = 0, generationB = 0;
  std::unique_ptr<btHingeConstraint> constraint;
};

struct TriggerPair {
  Handle trigger, other;
};

// Bullet's world with the per-step passes that walk every object cut to the objects that can
// change: a sleeping body is neither damped nor predicted (its velocity is zero while it
// sleeps), kinematic state is saved from the kinematic bodies only, and bounding boxes are
// refreshed for awake and kinematic bodies only. A collider without a body never moves on its
// own: sync in refreshes its box when it places it, so static colliders cost Bullet nothing
// here. (Bullet counts a kinematic body of mass 0 as static, so it keeps a list of its own.)
class StepWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void updateAabbs() override;
  void addRigidBody(btRigidBody* body) override;
  void addRigidBody(btRigidBody* body, int group, int mask) override;
  void removeRigidBody(btRigidBody* body) override;
  void addCollisionObject(btCollisionObject* object, int group, int mask) override;
  void removeCollisionObject(btCollisionObject* object) override;
  // Nothing in the world can move or meet anything new this step: every dynamic body sleeps,
  // and there is no kinematic body, character or action. A step would change nothing then
  // (sleepers are not moved, their pairs are not looked at), so the module skips it.
  bool idle() const;

 protected:
  void predictUnconstraintMotion(btScalar timeStep) override;
  void saveKinematicState(btScalar timeStep) override;

 private:
  btAlignedObjectArray<btRigidBody*> kinematic_;
  int kinematicObjects_ = 0;  // kinematic objects that are not bodies: characters
};

// The broadphase's pair filter: the layers' groups and masks, and no pair of two static
// non-trigger colliders (nothing ever happens between them, yet each such pair would be
// visited every step for as long as their boxes touch).
struct PairFilter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

// The broadphase pairs with a trigger on either side, kept as the pair cache makes and drops
// them (its pair callback), so trigger reports read those pairs' contacts and no others.
struct TriggerPairs final : btOverlappingPairCallback {
  std::vector<std::pair<btBroadphaseProxy*, btBroadphaseProxy*>> pairs;
  uint64_t changes = 0;  // rises with each pair made or dropped
  btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override;
  void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher*) override;
  void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher*) override;
};

struct PhysicsWorld {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  PairFilter pairFilter;
  TriggerPairs triggerPairs;
  btManifoldArray manifolds;  // a trigger pair's contacts, reused
  // Whether Bullet stepped this fixed step, and the trigger pairs' changes when the touching
  // list was last read: with neither moved on, no contact changed, and the list stands.
  bool stepped = false;
  uint64_t readChanges = ~uint64_t{0};
  StepWorld world{&dispatcher, &broadphase, &solver, &configuration};

  std::vector<ColliderRecord> colliders;
  std::vector<BodyRecord> bodies;
  // The record tracking `rb`, or null when it has none (never tracked, or its slot was reused).
  BodyRecord* recordOf(const Rigidbody& rb) {
    if (rb.slot_ < 0 || static_cast<size_t>(rb.slot_) >= bodies.size()) return nullptr;
    BodyRecord& b = bodies[static_cast<size_t>(rb.slot_)];
    return b.rigidbody.get() == &rb ? &b : nullptr;
  }
  ColliderRecord* recordOf(const PhysicsCollider& col) {
    if (col.slot_ < 0 || static_cast<size_t>(col.slot_) >= colliders.size()) return nullptr;
    ColliderRecord& c = colliders[static_cast<size_t>(col.slot_)];
    return c.collider.get() == &col ? &c : nullptr;
  }
  JointRecord* recordOf(const HingeJoint& joint) {
    if (joint.slot_ < 0 || static_cast<size_t>(joint.slot_) >= joints.size()) return nullptr;
    JointRecord& j = joints[static_cast<size_t>(joint.slot_)];
    return j.joint.get() == &joint ? &j : nullptr;
  }
  std::vector<JointRecord> joints;
  std::vector<int32_t> freeColliders, freeBodies, freeJoints;
  // Records the hooks marked (joined, left, enabled, disabled, made a trigger, moved to another
  // layer), looked at in full at the next sync; every other record costs a sync one look at
  // its node's transform version. Records not live wait in the parked lists, looked at only
  // to see whether their component is gone (one destroyed while inactive tells no module).
  std::vector<int32_t> dirtyColliders, dirtyBodies, parkedColliders, parkedBodies;
  void markDirty(ColliderRecord& c) {
    if (c.dirty) return;
    c.dirty = true;
    dirtyColliders.push_back(static_cast<int32_t>(&c - colliders.data()));
  }
  void markDirty(BodyRecord& b) {
    if (b.dirty) return;
    b.dirty = true;
    dirtyBodies.push_back(static_cast<int32_t>(&b - bodies.data()));
  }
  std::vector<TriggerPair> touching, previous;  // reused each step
  std::vector<int32_t> woken;  // colliders awake for the coming step only
  bool topologyDirty = true;  // something joined, left or was added: recompute who owns what
  bool refilter = false;      // the layer matrix changed: every object joins again
  uint64_t syncedFrame = 0;
  bool synced = false;

  PhysicsWorld();
  ~PhysicsWorld();  // takes everything out of the world before it goes
  void removeJoint(JointRecord& j);
  void removeJointsOf(int32_t body);
  void removeBody(int32_t body);
  void removeObject(ColliderRecord& c);
  // Wakes the bodies that touch `object` (it moves or goes away under them).
  void wakeTouching(const btCollisionObject* object);
  // Puts the colliders woken for this step back to sleep.
  void sleepWoken();
};

}  // namespace platform
