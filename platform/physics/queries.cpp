// Raycasts, the components' calls into the module, and the Physics façade.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "world_internal.h"

namespace platform {

namespace {
// Looked up afresh on each call and null when no module is running, so each caller below has its
// own answer for that case.
PhysicsModule* physics() { return Engine::currentModule<PhysicsModule>(); }

// The closest hit on a layer of the mask, triggers left out when asked.
struct RayCallback final : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const btVector3& from, const btVector3& to, uint32_t mask, bool triggers)
      : ClosestRayResultCallback(from, to), layerMask(mask), queryTriggers(triggers) {}
  uint32_t layerMask;
  bool queryTriggers;
  // Which child of a compound the closest hit struck, or -1 when Bullet names none.
  int part = -1;
  // Replaces Bullet's own group and mask test. An object's group is the single bit of its layer:
  // layer 3 has group 8 and passes a mask with bit 8 set. A body without colliders joins with
  // group 0, so no mask finds it.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!queryTriggers && (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return false;
    return (static_cast<uint32_t>(proxy->m_collisionFilterGroup) & layerMask) != 0;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // Bullet reports a hit only when it is nearer than the last, so the final call is the closest
    // one. Writing -1 as well keeps a farther hit's part from lingering.
    part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};
}  // namespace

PhysicsCollider::PhysicsCollider() = default;
Rigidbody::Rigidbody() = default;
HingeJoint::HingeJoint() = default;

// A value changed here reaches Bullet at the next sync, which compares these fields with the
// settings the body was built from and rebuilds it when they differ.
void Rigidbody::fields(FieldVisitor& v) {
  v("mass", mass);
  v("drag", drag);
  v("angularDrag", angularDrag);
  v("isKinematic", isKinematic);
  v("useGravity", useGravity);
  v("freezeRotationX", freezeRotationX);
  v("freezeRotationY", freezeRotationY);
  v("freezeRotationZ", freezeRotationZ);
}

void Rigidbody::inspect(FieldVisitor& v) {
  fields(v);
  // A local copy: a visitor that writes to it does not change the body.
  glm::vec3 shown = velocity();
  v("velocity", shown);
}

glm::vec3 Rigidbody::velocity() const {
  auto* m = physics();
  return m ? m->velocityOf(*this) : velocity_;
}

void Rigidbody::setVelocity(const glm::vec3& v) {
  auto* m = physics();
  // The stored velocity is written only when no body took the new one; buildBody hands it to the
  // body it makes.
  if (!m || !m->setVelocityOf(*this, v)) velocity_ = v;
}

glm::vec3 Rigidbody::angularVelocity() const {
  auto* m = physics();
  // Nothing is stored for spin outside the world, hence zero.
  return m ? m->angularVelocityOf(*this) : glm::vec3(0.0f);
}

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
  auto* m = physics();
  if (m && m->applyForce(*this, force, mode)) return;
  // Not in a world yet: keep it for when the body joins.
  const float mass = std::max(this->mass, 1e-3f);
  // Pushes add up until buildBody applies them. With mass 2, an acceleration of 3 is kept as a
  // force of 6, and an impulse of 10 adds 5 to the velocity.
  switch (mode) {
    case ForceMode::Force: pendingForce_ += force; break;
    case ForceMode::Acceleration: pendingForce_ += force * mass; break;
    case ForceMode::Impulse: velocity_ += force / mass; break;
    case ForceMode::VelocityChange: velocity_ += force; break;
  }
}

float HingeJoint::angle() const {
  auto* m = physics();
  return m ? m->hingeAngle(*this) : 0.0f;
}

// The Bullet body of a component, when it is in the world.
static btRigidBody* bodyOf(const std::unique_ptr<PhysicsWorld>& w, const Rigidbody& rb) {
  BodyRecord* b = w ? w->recordOf(rb) : nullptr;
  return b ? b->body.get() : nullptr;
}

glm::vec3 PhysicsModule::velocityOf(const Rigidbody& rb) const {
  const btRigidBody* body = bodyOf(world_, rb);
  return body ? toGlm(body->getLinearVelocity()) : rb.velocity_;
}

bool PhysicsModule::setVelocityOf(Rigidbody& rb, const glm::vec3& v) {
  btRigidBody* body = bodyOf(world_, rb);
  // False tells the component to keep the value itself.
  if (!body) return false;
  if (!body->isKinematicObject()) {
    body->setLinearVelocity(toBt(v));
    // A sleeping body is not integrated, so it has to be woken to move.
    body->activate(true);
  }
  return true;
}

glm::vec3 PhysicsModule::angularVelocityOf(const Rigidbody& rb) const {
  const btRigidBody* body = bodyOf(world_, rb);
  return body ? toGlm(body->getAngularVelocity()) : glm::vec3(0.0f);
}

bool PhysicsModule::applyForce(Rigidbody& rb, const glm::vec3& force, ForceMode mode) {
  btRigidBody* body = bodyOf(world_, rb);
  if (!body) return false;
  // Still true, or AddForce would store the push for later.
  if (body->isKinematicObject()) return true;  // moved by its node only
  // Bullet keeps only the inverse: 0.5 gives mass 2. Multiplying an acceleration by it cancels
  // Bullet's own division by mass.
  const btScalar mass = body->getInvMass() > 0 ? 1 / body->getInvMass() : 0;
  switch (mode) {
    case ForceMode::Force: body->applyCentralForce(toBt(force)); break;
    case ForceMode::Acceleration: body->applyCentralForce(toBt(force) * mass); break;
    case ForceMode::Impulse: body->applyCentralImpulse(toBt(force)); break;
    case ForceMode::VelocityChange: body->setLinearVelocity(body->getLinearVelocity() + toBt(force)); break;
  }
  body->activate(true);
  return true;
}

float PhysicsModule::hingeAngle(const HingeJoint& joint) const {
  if (!world_ || joint.slot_ < 0 || static_cast<size_t>(joint.slot_) >= world_->joints.size()) return 0;
  const JointRecord& j = world_->joints[static_cast<size_t>(joint.slot_)];
  // The slot may hold another joint by now, and a joint waiting for its bodies has no constraint.
  if (j.joint.get() != &joint || !j.constraint) return 0;
  return glm::degrees(j.constraint->getHingeAngle());
}

void PhysicsModule::syncForQuery() {
  const uint64_t frame = Time::frameCount();
  // One sync serves the later queries of the same frame. The flag is needed beside the number,
  // which alone can't tell "never synced" from a sync in that frame.
  if (world_->synced && world_->syncedFrame == frame) return;
  world_->synced = true;
  world_->syncedFrame = frame;
  syncIn();
}

std::optional<RaycastHit> PhysicsModule::raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                                 uint32_t layerMask, bool queryTriggers) {
  // An infinite distance passes and is cut to the reach below.
  if (!world_ || !(maxDistance > 0) || std::isnan(maxDistance)) return std::nullopt;
  const float length = glm::length(direction);
  // Written as a negation so that a NaN length is refused too.
  if (!(length > 1e-9f) || !std::isfinite(length)) return std::nullopt;
  syncForQuery();
  // Far enough for any level, near enough for float arithmetic.
  const float reach = std::min(maxDistance, 1e5f);
  const glm::vec3 dir = direction / length;
  const btVector3 from = toBt(origin), to = toBt(origin + dir * reach);
  RayCallback cb(from, to, layerMask, queryTriggers);
  world_->world.rayTest(from, to, cb);
  if (!cb.hasHit()) return std::nullopt;
  RaycastHit hit;
  hit.point = toGlm(cb.m_hitPointWorld);
  hit.normal = glm::normalize(toGlm(cb.m_hitNormalWorld));
  // The direction was normalised, so the fraction scales straight to world units: 0.2 of a reach
  // of 50 is 10, however long the caller's vector was.
  hit.distance = cb.m_closestHitFraction * reach;
  const btCollisionObject* o = cb.m_collisionObject;
  // The sync stored the record's slot here, and in the second index which list that slot belongs
  // to.
  const auto index = static_cast<size_t>(o->getUserIndex());
  if (o->getUserIndex2() == static_cast<int>(ObjectKind::Collider)) {
    hit.collider = world_->colliders[index].collider.get();
  } else {
    const auto& children = world_->bodies[index].children;
    const bool compound = o->getCollisionShape()->isCompound();
    // Compound children are added in the order of this list, so with children {4, 7} part 1 is
    // collider 7. Without a compound the part may be a mesh triangle, and the body's first
    // collider is the answer.
    const size_t child = compound && cb.part >= 0 && static_cast<size_t>(cb.part) < children.size() ? static_cast<size_t>(cb.part) : 0;
    if (!children.empty()) hit.collider = world_->colliders[static_cast<size_t>(children[child])].collider.get();
  }
  return hit;
}

namespace Physics {
std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, uint32_t layerMask,
                                  bool queryTriggers) {
  auto* m = physics();
  return m ? m->raycast(origin, direction, maxDistance, layerMask, queryTriggers) : std::nullopt;
}
void IgnoreLayerCollision(int a, int b, bool ignore) {
  if (auto* m = physics()) m->ignoreLayerCollision(a, b, ignore);
}
glm::vec3 gravity() {
  auto* m = physics();
  return m ? m->gravity() : glm::vec3(0, -9.81f, 0);
}
}  // namespace Physics

}  // namespace platform
