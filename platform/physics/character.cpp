// The character controller's moves: capsule sweeps through the world that stop short of what
// they meet by the skin width, slide along walls and climb steps.
//
// A move goes in three sweeps: up by the step offset (when it goes sideways) and any upward
// part of the move; sideways, sliding along what it meets (up to four times); down by the step
// it climbed, the downward part of the move and the skin width, which finds the ground it
// stands on even when the move itself does not reach it.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "world_internal.h"

namespace platform {

namespace {
// The nearest surface the capsule would meet, ignoring itself, triggers, layers its own does
// not meet, and surfaces it moves away from (it may start touching them).
struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
  SweepCallback(const btVector3& from, const btVector3& to, const btCollisionObject* me, uint32_t mask)
      : ClosestConvexResultCallback(from, to), self(me), layerMask(mask), motion(to - from) {}
  const btCollisionObject* self;
  uint32_t layerMask;
  btVector3 motion;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == self || (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return false;
    return (static_cast<uint32_t>(proxy->m_collisionFilterGroup) & layerMask) != 0;
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (normal.dot(motion) >= 0) return 1;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

struct Sweeper {
  btCollisionWorld& world;
  const btConvexShape& shape;
  const btCollisionObject* self;
  uint32_t mask;
  float skin;

  struct Hit {
    bool hit = false;
    float moved = 0;  // how far it may go
    glm::vec3 normal{0.0f};
    glm::vec3 point{0.0f};
  };
  Hit sweep(const glm::vec3& from, const glm::vec3& delta) const {
    Hit out;
    const float length = glm::length(delta);
    out.moved = length;
    if (length < 1e-6f) return out;
    const btTransform start(btQuaternion::getIdentity(), toBt(from));
    const btTransform end(btQuaternion::getIdentity(), toBt(from + delta));
    SweepCallback cb(start.getOrigin(), end.getOrigin(), self, mask);
    world.convexSweepTest(&shape, start, end, cb, 0);
    if (!cb.hasHit()) return out;
    out.hit = true;
    out.moved = std::max(0.0f, cb.m_closestHitFraction * length - skin);
    out.normal = glm::normalize(toGlm(cb.m_hitNormalWorld));
    out.point = toGlm(cb.m_hitPointWorld);
    return out;
  }
};
}  // namespace

void CharacterController::fields(FieldVisitor& v) {
  PhysicsCollider::fields(v);
  v("radius", radius);
  v("height", height);
  v("slopeLimit", slopeLimit);
  v("stepOffset", stepOffset);
  v("skinWidth", skinWidth);
}

void CharacterController::inspect(FieldVisitor& v) {
  fields(v);
  bool grounded = grounded_;
  v("isGrounded", grounded);
}

int32_t CharacterController::Move(const glm::vec3& displacement) {
  Node* n = node();
  if (!n) return kNone;
  const glm::vec3 start = n->position();
  int32_t flags = kNone;
  if (auto* m = Engine::currentModule<PhysicsModule>(); m && enabled && n->activeInHierarchy()) {
    flags = m->moveCharacter(*this, displacement);
  } else {
    n->setPosition(start + displacement);
    grounded_ = false;
  }
  const double dt = Time::deltaTime();
  velocity_ = dt > 0 ? (n->position() - start) / static_cast<float>(dt) : glm::vec3(0.0f);
  return flags;
}

bool CharacterController::SimpleMove(const glm::vec3& velocity) {
  const double dt = Time::deltaTime();
  if (!(dt > 0)) return grounded_;
  const float g = -Physics::gravity().y;
  if (grounded_) fallSpeed_ = 0;
  fallSpeed_ += g * static_cast<float>(dt);
  const float t = static_cast<float>(dt);
  Move(glm::vec3(velocity.x * t, -fallSpeed_ * t, velocity.z * t));
  return grounded_;
}

int32_t PhysicsModule::moveCharacter(CharacterController& cc, const glm::vec3& displacement) {
  Node& node = *cc.node();
  if (!world_) {  // the module was detached: nothing to meet
    node.setPosition(node.position() + displacement);
    cc.grounded_ = false;
    return CharacterController::kNone;
  }
  syncForQuery();
  const btCollisionObject* self = nullptr;
  const btConvexShape* shape = nullptr;
  glm::vec3 offset = cc.center;
  if (cc.slot_ >= 0 && static_cast<size_t>(cc.slot_) < world_->colliders.size()) {
    const ColliderRecord& c = world_->colliders[static_cast<size_t>(cc.slot_)];
    if (c.collider.get() == &cc && c.object) {
      self = c.object.get();
      shape = static_cast<const btConvexShape*>(c.built.shape.get());
      offset = c.built.offset;
    }
  }
  // Not in the world (yet): sweep an unscaled capsule of its own size.
  btCapsuleShape own(std::max(cc.radius, 1e-3f), std::max(0.0f, cc.height - 2 * cc.radius));
  if (!shape) shape = &own;
  const int32_t layer = node.layer() & 31;
  const Sweeper s{world_->world, *shape, self, layerMatrix_[static_cast<size_t>(layer)], cc.skinWidth};
  const float walkable = std::cos(glm::radians(cc.slopeLimit));
  const glm::vec3 from = node.position() + offset;
  btVector3 low, high;
  shape->getAabb(btTransform::getIdentity(), low, high);
  const float half = -low.y();  // from the capsule's middle to its feet
  glm::vec3 pos = from;
  int32_t flags = CharacterController::kNone;
  bool grounded = false;

  const auto attempt = [&](float step) {
    pos = from;
    flags = CharacterController::kNone;
    glm::vec3 sideways(displacement.x, 0.0f, displacement.z);
    const float rise = std::max(displacement.y, 0.0f);
    float raised = 0;
    if (step + rise > 0) {
      const auto up = s.sweep(pos, glm::vec3(0, step + rise, 0));
      pos.y += up.moved;
      if (up.hit && up.moved < rise) flags |= CharacterController::kAbove;
      raised = std::max(0.0f, up.moved - rise);  // the part that was the step, undone below
    }
    for (int pass = 0; pass < 4 && glm::length(sideways) > 1e-6f; ++pass) {
      const auto hit = s.sweep(pos, sideways);
      const glm::vec3 dir = glm::normalize(sideways);
      pos += dir * hit.moved;
      if (!hit.hit) break;
      glm::vec3 n = hit.normal;
      if (n.y < walkable) {  // a wall: slide along it without climbing it
        flags |= CharacterController::kSides;
        n.y = 0;
        if (glm::length(n) < 1e-6f) break;
        n = glm::normalize(n);
      }
      const glm::vec3 left = dir * (glm::length(sideways) - hit.moved);
      sideways = left - n * glm::dot(left, n);
      sideways.y = 0;
    }
    const float down = raised + std::max(-displacement.y, 0.0f);
    const auto ground = s.sweep(pos, glm::vec3(0, -(down + cc.skinWidth), 0));
    grounded = false;
    if (ground.hit) {
      pos.y -= std::min(ground.moved, down);
      // The rounded bottom rests on the edge of a step it climbed with a tilted contact; it
      // stands there if the edge is no higher above its feet than the step offset.
      const bool onStepEdge = step > 0 && ground.point.y - (from.y - half) <= step + 1e-3f;
      if (ground.normal.y >= walkable || onStepEdge) {
        grounded = true;
        flags |= CharacterController::kBelow;
      } else {
        flags |= CharacterController::kSides;
      }
    } else {
      pos.y -= down;
    }
    return ground.hit;
  };
  const float step = glm::length(glm::vec2(displacement.x, displacement.z)) > 1e-6f ? cc.stepOffset : 0.0f;
  // A step that ends on something too steep to stand on (the edge of a block taller than the
  // step offset) did not happen: the move goes again at its own height.
  if (attempt(step) && !grounded && step > 0) attempt(0);
  cc.grounded_ = grounded;
  node.setPosition(pos - offset);
  return flags;
}

}  // namespace platform
