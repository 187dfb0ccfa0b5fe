// Sync in: the world follows the components. Who joins and leaves, which colliders make up
// which body, kinematic and script moves, and the joints between bodies.
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/drawn_poses.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "world_internal.h"

namespace platform {

namespace {
int32_t layerOf(const Component& c) { return c.node()->layer() & 31; }

BodySettings settingsOf(const Rigidbody& rb) {
  return {rb.mass, rb.drag, rb.angularDrag, rb.isKinematic, rb.useGravity,
          rb.freezeRotationX, rb.freezeRotationY, rb.freezeRotationZ};
}

btTransform transformOf(const glm::vec3& position, const glm::quat& rotation) {
  return btTransform(toBt(rotation), toBt(position));
}

// A collider's own object sits at its node's pose moved by its centre; a character stands
// upright whatever its node's rotation.
btTransform objectTransform(const ColliderRecord& c) {
  const glm::quat rotation = c.character ? glm::quat(1, 0, 0, 0) : c.rotation;
  return transformOf(c.position + rotation * c.built.offset, rotation);
}

glm::quat nodeRotation(const ColliderRecord& c, const Node& node) {
  return c.character ? glm::quat(1, 0, 0, 0) : node.rotation();
}
}  // namespace

void PhysicsModule::syncIn() {
  PhysicsWorld& w = *world_;
  // A collider without a body sleeps, as Bullet keeps its static bodies: a pair of two
  // sleepers is not looked at, and what Bullet found of it last stays as it was (a trigger's
  // overlap with a resting body or a wall holds). It is awake for the step after it joined or
  // moved, so those pairs are looked at again. A character is kinematic and always awake.
  const auto wake = [&w](ColliderRecord& c) {
    if (c.character) return;
    c.object->forceActivationState(ACTIVE_TAG);
    w.woken.push_back(static_cast<int32_t>(&c - w.colliders.data()));
  };
  if (w.refilter) {  // the matrix changed: every object joins again with its new filter
    w.refilter = false;
    for (auto& j : w.joints) w.removeJoint(j);
    for (size_t i = 0; i < w.bodies.size(); ++i)
      if (w.bodies[i].body) {
        w.removeBody(static_cast<int32_t>(i));
        w.bodies[i].rebuild = true;
      }
    for (auto& c : w.colliders)
      if (c.object) {
        w.removeObject(c);
        c.rebuild = true;
        w.markDirty(c);
      }
  }
  // A collider leaving a body takes the body out of the world first: the body's shape points
  // at the collider's.
  const auto leaveBody = [&w](ColliderRecord& c) {
    if (c.body < 0) return;
    w.removeBody(c.body);
    w.bodies[static_cast<size_t>(c.body)].rebuild = true;
    c.body = -1;
  };
  // Parked records whose component is gone are freed below, with the marked ones.
  const auto unpark = [](auto& parked, auto& records, PhysicsWorld& world, auto gone) {
    for (size_t k = 0; k < parked.size();) {
      auto& r = records[static_cast<size_t>(parked[k])];
      if (r.used && r.parked && !r.live && !gone(r)) {
        ++k;
        continue;
      }
      if (r.used && r.parked && !r.live) world.markDirty(r);
      r.parked = false;
      parked[k] = parked.back();
      parked.pop_back();
    }
  };
  unpark(w.parkedBodies, w.bodies, w, [](const BodyRecord& b) { return !b.rigidbody; });
  unpark(w.parkedColliders, w.colliders, w, [](const ColliderRecord& c) { return !c.collider; });
  const auto park = [](auto& r, std::vector<int32_t>& parked, int32_t index) {
    if (r.live || r.parked) return;
    r.parked = true;
    parked.push_back(index);
  };

  for (int32_t index : w.dirtyBodies) {
    BodyRecord& b = w.bodies[static_cast<size_t>(index)];
    b.dirty = false;
    if (!b.used) continue;
    Rigidbody* rb = b.rigidbody.get();
    if (!rb) {
      w.removeBody(index);
      for (auto& c : w.colliders)
        if (c.body == index) {
          c.body = -1;
          w.markDirty(c);
        }
      // Its drawn pose goes with the record (the render call sees only records in use).
      if (Engine* engine = Engine::current(); engine && b.drawn != BodyRecord::Drawn::None)
        engine->drawnPoses().remove(b.drawnNode);
      b = BodyRecord{};
      w.freeBodies.push_back(index);
      w.topologyDirty = true;
      continue;
    }
    const bool wanted = b.live && !rb->destroyPending();
    if (wanted != b.wanted) {
      b.wanted = wanted;
      b.rebuild = true;
      w.topologyDirty = true;
    }
    if (wanted && b.body && layerOf(*rb) != b.layer) b.rebuild = true;
    park(b, w.parkedBodies, index);
  }
  w.dirtyBodies.clear();
  // A body's settings are plain fields: those of the bodies in the world are compared.
  for (auto& b : w.bodies)
    if (b.body && !b.rebuild)
      if (const Rigidbody* rb = b.rigidbody.get(); rb && settingsOf(*rb) != b.settings) b.rebuild = true;

  for (int32_t index : w.dirtyColliders) {
    ColliderRecord& c = w.colliders[static_cast<size_t>(index)];
    if (!c.used) continue;
    PhysicsCollider* col = c.collider.get();
    if (!col) {
      leaveBody(c);
      w.removeObject(c);
      c = ColliderRecord{};
      c.dirty = true;  // still listed
      w.freeColliders.push_back(index);
      w.topologyDirty = true;
      continue;
    }
    const bool wanted = c.live && col->enabled && !col->destroyPending();
    if (wanted != c.wanted) {
      c.wanted = wanted;
      c.rebuild = true;
      w.topologyDirty = true;
    }
    if (wanted && (col->isTrigger != c.trigger || layerOf(*col) != c.layer)) {
      c.rebuild = true;
      w.topologyDirty = true;
    }
    if (c.rebuild) leaveBody(c);
    park(c, w.parkedColliders, index);
  }

  if (w.topologyDirty) {  // which body each collider belongs to
    w.topologyDirty = false;
    for (auto& c : w.colliders) {
      PhysicsCollider* col = c.collider.get();
      int32_t owner = -1;
      if (c.used && c.wanted && col && !col->isTrigger && !dynamic_cast<CharacterController*>(col)) {
        const Rigidbody* rb = col->node()->getComponent<Rigidbody>();
        if (const BodyRecord* b = rb ? w.recordOf(*rb) : nullptr; b && b->used && b->wanted) owner = rb->slot_;
      }
      if (owner == c.body) continue;
      leaveBody(c);
      w.removeObject(c);
      c.body = owner;
      if (owner >= 0) {
        w.removeBody(owner);
        w.bodies[static_cast<size_t>(owner)].rebuild = true;
      }
      w.markDirty(c);
    }
  }

  // Colliders that are objects of their own: the marked ones join, leave or are made again.
  for (int32_t index : w.dirtyColliders) {
    ColliderRecord& c = w.colliders[static_cast<size_t>(index)];
    c.dirty = false;
    if (!c.used) continue;
    if (c.body >= 0 || !c.wanted || c.rebuild) w.removeObject(c);
    c.rebuild = false;
    if (c.body >= 0 || !c.wanted || c.object) continue;
    PhysicsCollider* col = c.collider.get();
    const Node& node = *col->node();
    c.version = node.transformVersion();
    c.trigger = col->isTrigger;
    c.character = dynamic_cast<CharacterController*>(col) != nullptr;
    c.layer = layerOf(*col);
    c.position = node.position();
    c.rotation = nodeRotation(c, node);
    c.built = buildShape(*col);
    c.object = std::make_unique<btCollisionObject>();
    c.object->setCollisionShape(c.built.shape.get());
    c.object->setWorldTransform(objectTransform(c));
    int flags = c.character ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    c.object->setCollisionFlags(flags);
    wake(c);
    c.object->setUserIndex(index);
    c.object->setUserIndex2(static_cast<int>(ObjectKind::Collider));
    w.world.addCollisionObject(c.object.get(), static_cast<int>(1u << c.layer),
                               static_cast<int>(layerMatrix_[static_cast<size_t>(c.layer)]));
  }
  w.dirtyColliders.clear();
  // The rest follow their node: a placed collider whose node's pose was not touched since
  // costs one look at the node's transform version.
  for (auto& c : w.colliders) {
    if (!c.object) continue;
    const Node* node = c.node.get();
    if (!node || node->transformVersion() == c.version) continue;
    c.version = node->transformVersion();
    const glm::vec3 position = node->position();
    const glm::quat rotation = nodeRotation(c, *node);
    if (!posesDiffer(position, rotation, c.position, c.rotation)) continue;
    c.position = position;
    c.rotation = rotation;
    c.object->setWorldTransform(objectTransform(c));
    w.world.updateSingleAabb(c.object.get());
    if (!c.trigger) w.wakeTouching(c.object.get());  // what rests on it must follow
    wake(c);
  }

  // Bodies: gather their colliders, build what changed, follow kinematic and script moves.
  bool anyRebuild = false;
  for (auto& b : w.bodies)
    if (b.used && b.rebuild) {
      b.children.clear();
      anyRebuild = true;
    }
  for (size_t i = 0; anyRebuild && i < w.colliders.size(); ++i) {
    const ColliderRecord& c = w.colliders[i];
    if (c.used && c.body >= 0 && w.bodies[static_cast<size_t>(c.body)].rebuild)
      w.bodies[static_cast<size_t>(c.body)].children.push_back(static_cast<int32_t>(i));
  }
  for (size_t i = 0; i < w.bodies.size(); ++i) {
    BodyRecord& b = w.bodies[i];
    if (!b.used) continue;
    if (b.rebuild) {
      w.removeBody(static_cast<int32_t>(i));
      b.rebuild = false;
      if (b.wanted) buildBody(static_cast<int32_t>(i));
      continue;
    }
    if (!b.body) continue;
    const Node* bodyNode = b.node.get();
    if (!bodyNode || bodyNode->transformVersion() == b.version) continue;
    const Node& node = *bodyNode;
    b.version = node.transformVersion();
    const glm::vec3 position = node.position();
    const glm::quat rotation = node.rotation();
    if (!posesDiffer(position, rotation, b.writtenPosition, b.writtenRotation)) continue;
    // Kinematic: pushed by its node, Bullet takes the velocity from the move. Dynamic: a script
    // put the node somewhere else; the body goes there and keeps its velocity.
    b.writtenPosition = b.previousPosition = b.currentPosition = position;
    b.writtenRotation = b.previousRotation = b.currentRotation = rotation;
    b.resting = false;
    b.body->setWorldTransform(transformOf(position, rotation));
    if (!b.settings.kinematic) {
      b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
      b.body->activate(true);
    }
    w.world.updateSingleAabb(b.body.get());
  }

  syncJoints();
}

void PhysicsModule::buildBody(int32_t index) {
  PhysicsWorld& w = *world_;
  BodyRecord& b = w.bodies[static_cast<size_t>(index)];
  Rigidbody* rb = b.rigidbody.get();
  const Node& node = *rb->node();
  b.settings = settingsOf(*rb);
  b.layer = layerOf(*rb);

  btCollisionShape* shape = nullptr;
  for (int32_t child : b.children) {
    ColliderRecord& c = w.colliders[static_cast<size_t>(child)];
    c.built = buildShape(*c.collider.get());
    c.trigger = false;
    c.layer = layerOf(*c.collider.get());
  }
  if (b.children.size() == 1 && w.colliders[static_cast<size_t>(b.children[0])].built.offset == glm::vec3(0.0f)) {
    shape = w.colliders[static_cast<size_t>(b.children[0])].built.shape.get();
  } else if (!b.children.empty()) {
    b.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.children.size()));
    for (int32_t child : b.children) {
      const BuiltShape& s = w.colliders[static_cast<size_t>(child)].built;
      b.compound->addChildShape(btTransform(btQuaternion::getIdentity(), toBt(s.offset)), s.shape.get());
    }
    shape = b.compound.get();
  } else {
    b.placeholder = std::make_unique<btSphereShape>(0.05f);
    shape = b.placeholder.get();
  }

  // A body of no mass would be static to Bullet; it stays a light dynamic one.
  const float mass = b.settings.kinematic ? 0.0f : std::max(b.settings.mass, 1e-3f);
  btVector3 inertia(0, 0, 0);
  if (mass > 0 && !shape->isConcave()) shape->calculateLocalInertia(mass, inertia);
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
  const glm::vec3 position = node.position();
  const glm::quat rotation = node.rotation();
  info.m_startWorldTransform = transformOf(position, rotation);
  // Drag as a fraction lost per second, which is what Bullet's damping is.
  info.m_linearDamping = 1.0f - std::exp(-b.settings.drag);
  info.m_angularDamping = 1.0f - std::exp(-b.settings.angularDrag);
  b.body = std::make_unique<btRigidBody>(info);
  btRigidBody& body = *b.body;
  if (b.settings.kinematic) {
    body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setActivationState(DISABLE_DEACTIVATION);
  }
  body.setAngularFactor(btVector3(b.settings.fx ? 0 : 1, b.settings.fy ? 0 : 1, b.settings.fz ? 0 : 1));
  // Bullet's gyroscopic term ignores the angular factor: a frozen axis would still turn.
  if (b.settings.fx || b.settings.fy || b.settings.fz)
    body.setFlags(body.getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
  if (!b.settings.gravity) body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  body.setUserIndex(index);
  body.setUserIndex2(static_cast<int>(ObjectKind::Body));
  // A body without colliders moves but meets nothing: no group, no mask, no ray finds it.
  const bool meets = !b.children.empty();
  w.world.addRigidBody(&body, meets ? static_cast<int>(1u << b.layer) : 0,
                       meets ? static_cast<int>(layerMatrix_[static_cast<size_t>(b.layer)]) : 0);
  if (!b.settings.gravity) body.setGravity(btVector3(0, 0, 0));
  if (!b.settings.kinematic) {
    body.setLinearVelocity(toBt(rb->velocity_));
    body.applyCentralForce(toBt(rb->pendingForce_));
  }
  rb->pendingForce_ = glm::vec3(0.0f);
  ++b.generation;
  b.resting = false;
  b.writtenPosition = b.previousPosition = b.currentPosition = position;
  b.writtenRotation = b.previousRotation = b.currentRotation = rotation;
  b.version = node.transformVersion();
}

void PhysicsModule::syncJoints() {
  PhysicsWorld& w = *world_;
  const auto bodyIn = [&w](const Rigidbody* rb) -> int32_t {
    const BodyRecord* b = rb ? w.recordOf(*rb) : nullptr;
    return b && b->body ? rb->slot_ : -1;
  };
  for (size_t i = 0; i < w.joints.size(); ++i) {
    JointRecord& j = w.joints[i];
    if (!j.used) continue;
    HingeJoint* hinge = j.joint.get();
    if (!hinge) {
      w.removeJoint(j);
      j = JointRecord{};
      w.freeJoints.push_back(static_cast<int32_t>(i));
      continue;
    }
    int32_t a = -1, b = -1;
    bool wanted = j.live && !hinge->destroyPending();
    if (wanted) {
      a = bodyIn(hinge->node()->getComponent<Rigidbody>());
      // A connected body that is gone or out of the world holds nothing: the joint waits.
      if (hinge->connectedBody.isSet()) b = bodyIn(hinge->connectedBody.get());
      wanted = a >= 0 && (!hinge->connectedBody.isSet() || (b >= 0 && b != a));
    }
    if (j.constraint) {
      const bool same = wanted && a == j.a && b == j.b && w.bodies[static_cast<size_t>(a)].generation == j.generationA &&
                        (b < 0 || w.bodies[static_cast<size_t>(b)].generation == j.generationB);
      if (same) continue;
      w.removeJoint(j);
    }
    if (!wanted) continue;
    btRigidBody& bodyA = *w.bodies[static_cast<size_t>(a)].body;
    const Node& node = *hinge->node();
    const glm::vec3 pivotWorld = glm::vec3(node.localToWorld() * glm::vec4(hinge->anchor, 1.0f));
    glm::vec3 axis = glm::length(hinge->axis) > 1e-6f ? glm::normalize(hinge->axis) : glm::vec3(1, 0, 0);
    const glm::vec3 axisWorld = node.rotation() * axis;
    const btTransform& ta = bodyA.getWorldTransform();
    const btVector3 pivotA = ta.inverse() * toBt(pivotWorld);
    const btVector3 axisA = ta.getBasis().transpose() * toBt(axisWorld);
    if (b >= 0) {
      btRigidBody& bodyB = *w.bodies[static_cast<size_t>(b)].body;
      const btTransform& tb = bodyB.getWorldTransform();
      j.constraint = std::make_unique<btHingeConstraint>(bodyA, bodyB, pivotA, tb.inverse() * toBt(pivotWorld), axisA,
                                                         tb.getBasis().transpose() * toBt(axisWorld));
    } else {
      j.constraint = std::make_unique<btHingeConstraint>(bodyA, pivotA, axisA);
    }
    if (hinge->useLimits)
      j.constraint->setLimit(glm::radians(hinge->limits.min), glm::radians(hinge->limits.max));
    w.world.addConstraint(j.constraint.get(), true);
    j.a = a;
    j.b = b;
    j.generationA = w.bodies[static_cast<size_t>(a)].generation;
    j.generationB = b >= 0 ? w.bodies[static_cast<size_t>(b)].generation : 0;
  }
}

}  // namespace platform
