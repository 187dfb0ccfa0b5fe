// The physics module: component types, the dump section and load checks, and the fixed step
// (sync in, step, sync out, trigger reports). Bodies and joints are built in bodies.cpp.
#include "platform/physics/physics.h"

#include "platform/core/registry.h"
#include "platform/core/time.h"
#include "world_internal.h"

namespace platform {

// Drives a Bullet world from component records and cuts Bullet's per-step passes down to the
// bodies that can have changed. The live-tree hooks only create and mark records; fixedStep then
// syncs them in, steps unless the world is idle, puts woken colliders back to sleep, writes poses
// out and reports triggers, in that order. The two poses that syncOut keeps for a body are what
// render and interpolatedPose blend. Records refer to each other by index, and a component finds
// its own through its slot. Detaching drops the world, so the hooks and fixedStep test world_
// first.
void StepWorld::updateAabbs() {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    if (m_nonStaticRigidBodies[i]->isActive()) updateSingleAabb(m_nonStaticRigidBodies[i]);
  // A body flagged both static and kinematic is not in Bullet's non-static list, so the loop above
  // misses it. The isStaticObject test keeps the other kinematic bodies from being updated twice.
  for (int i = 0; i < kinematic_.size(); ++i)
    if (kinematic_[i]->isStaticObject() && kinematic_[i]->isActive()) updateSingleAabb(kinematic_[i]);
}

void StepWorld::addRigidBody(btRigidBody* body) {
  btDiscreteDynamicsWorld::addRigidBody(body);
  if (body->isKinematicObject()) kinematic_.push_back(body);
}

void StepWorld::addRigidBody(btRigidBody* body, int group, int mask) {
  btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
  if (body->isKinematicObject()) kinematic_.push_back(body);
}

void StepWorld::removeRigidBody(btRigidBody* body) {
  // A pointer left behind here would dangle in saveKinematicState and keep idle() false for good.
  // For a dynamic body there is nothing to remove.
  kinematic_.remove(body);
  btDiscreteDynamicsWorld::removeRigidBody(body);
}

// Rigid bodies are excluded because kinematic_ already lists them; this picks out the plain
// collision objects that are only counted.
static bool kinematicObject(const btCollisionObject* object) {
  return !btRigidBody::upcast(object) && object->isKinematicObject();
}

void StepWorld::addCollisionObject(btCollisionObject* object, int group, int mask) {
  btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
  if (kinematicObject(object)) ++kinematicObjects_;
}

void StepWorld::removeCollisionObject(btCollisionObject* object) {
  // Reads the same flags as the add did, so an object's kinematic flag must not change while it is
  // in the world or the count drifts.
  if (kinematicObject(object)) --kinematicObjects_;
  btDiscreteDynamicsWorld::removeCollisionObject(object);
}

// True when a step would change nothing. One kinematic body or object, one registered action or
// one awake body is enough to make the step run; fixedStep skips stepSimulation otherwise.
bool StepWorld::idle() const {
  if (kinematic_.size() > 0 || kinematicObjects_ > 0 || m_actions.size() > 0) return false;
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    if (m_nonStaticRigidBodies[i]->isActive()) return false;
  return true;
}

void StepWorld::predictUnconstraintMotion(btScalar timeStep) {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    // Sleeping bodies are passed over as well as static and kinematic ones, so a world at rest
    // costs only this test per body.
    if (!body->isActive() || body->isStaticOrKinematicObject()) continue;
    body->applyDamping(timeStep);
    body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
  }
}

// Bullet works out a kinematic body's velocity from how far its pose moved over timeStep, and
// contacts use that velocity to push what it meets. Walking kinematic_ avoids a search through
// every collision object.
void StepWorld::saveKinematicState(btScalar timeStep) {
  for (int i = 0; i < kinematic_.size(); ++i) {
    btRigidBody* body = kinematic_[i];
    if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject()) body->saveKinematicState(timeStep);
  }
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
  // Both sides must accept each other: one mask without the other's group bit is enough to refuse
  // the pair.
  if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) || !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
    return false;
  const auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
  const auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
  // Inert means static and neither kinematic nor without contact response. A plain wall has only
  // the static bit set and is inert; a static trigger also carries CF_NO_CONTACT_RESPONSE, so the
  // masked flags differ and the wall and trigger pair is kept. Only two inert objects are refused.
  const auto inert = [](const btCollisionObject* o) {
    constexpr int kinds = btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                          btCollisionObject::CF_NO_CONTACT_RESPONSE;
    return (o->getCollisionFlags() & kinds) == btCollisionObject::CF_STATIC_OBJECT;
  };
  return !(inert(oa) && inert(ob));
}

PhysicsWorld::PhysicsWorld() {
  // The same value as the module's gravity_ starts with, so the two agree until setGravity is
  // called.
  world.setGravity(btVector3(0, -9.81f, 0));
  // Objects that never move are not worth a new bounding box each step; sync in updates the
  // ones it moves.
  world.setForceUpdateAllAabbs(false);
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&pairFilter);
  broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&triggerPairs);
}

PhysicsWorld::~PhysicsWorld() {
  // Joints go first because their constraints refer to bodies, and everything leaves the Bullet
  // world before its memory is freed.
  for (auto& j : joints) removeJoint(j);
  for (size_t i = 0; i < bodies.size(); ++i) removeBody(static_cast<int32_t>(i));
  for (auto& c : colliders) removeObject(c);
}

// Drops the constraint but keeps the record, so the joint can be built again. The world must let
// go of the pointer before reset frees it.
void PhysicsWorld::removeJoint(JointRecord& j) {
  if (!j.constraint) return;
  world.removeConstraint(j.constraint.get());
  j.constraint.reset();
}

void PhysicsWorld::removeJointsOf(int32_t body) {
  for (auto& j : joints)
    if (j.constraint && (j.a == body || j.b == body)) removeJoint(j);
}

void PhysicsWorld::removeBody(int32_t index) {
  BodyRecord& b = bodies[static_cast<size_t>(index)];
  if (!b.body) return;
  // A constraint must not outlive either of its bodies, so joints on both sides of this one go
  // first.
  removeJointsOf(index);
  // Hands the speed back to the component, which keeps it while out of the world. The pointer is
  // null when the component was destroyed.
  if (Rigidbody* rb = b.rigidbody.get()) rb->velocity_ = toGlm(b.body->getLinearVelocity());
  // Has to come before the removal, which discards the contact manifolds that wakeTouching
  // searches.
  wakeTouching(b.body.get());
  world.removeRigidBody(b.body.get());
  // The body goes before the shapes it may point to.
  b.body.reset();
  b.compound.reset();
  b.placeholder.reset();
}

void PhysicsWorld::removeObject(ColliderRecord& c) {
  if (!c.object) return;
  wakeTouching(c.object.get());
  world.removeCollisionObject(c.object.get());
  c.object.reset();
}

// Wakes the dynamic bodies in contact with an object about to leave. Without it, a crate asleep on
// a removed floor would stay hanging in the air. Manifolds without contact points are skipped,
// since overlapping bounding boxes alone are not a touch.
void PhysicsWorld::wakeTouching(const btCollisionObject* object) {
  const int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    if (m->getNumContacts() == 0) continue;
    const btCollisionObject* other = m->getBody0() == object ? m->getBody1() : m->getBody1() == object ? m->getBody0() : nullptr;
    if (other && !other->isStaticOrKinematicObject()) const_cast<btCollisionObject*>(other)->activate(true);
  }
}

// Ends the one step of wakefulness given to colliders that joined or moved. It must run after the
// step, and after fixedStep has read `woken` to decide whether to step. Characters are left as
// they are.
void PhysicsWorld::sleepWoken() {
  for (int32_t i : woken) {
    ColliderRecord& c = colliders[static_cast<size_t>(i)];
    if (c.object && !c.character) c.object->forceActivationState(ISLAND_SLEEPING);
  }
  woken.clear();
}

PhysicsModule::PhysicsModule() : world_(std::make_unique<PhysicsWorld>()) { layerMatrix_.fill(kAllLayers); }
PhysicsModule::~PhysicsModule() = default;

void PhysicsModule::attach(Engine& engine) {
  engine_ = &engine;
  registerType<BoxCollider>();
  registerType<SphereCollider>();
  registerType<CapsuleCollider>();
  registerType<MeshCollider>();
  registerType<CharacterController>();
  registerType<Rigidbody>();
  registerType<HingeJoint>();
  engine.addDumpSection("physics", [this] {
    const Counts c = counts();
    return nlohmann::ordered_json{
        {"bodies", c.bodies}, {"awake", c.awake}, {"colliders", c.colliders}, {"triggers", c.triggers}, {"touching", c.touching}};
  });
  // An empty string accepts the component and any other text is the complaint. Zero passes all
  // three body checks.
  engine.addLoadCheck([](const Component& component) -> std::string {
    if (auto* collider = dynamic_cast<const PhysicsCollider*>(&component)) return collider->checkShape();
    if (auto* body = dynamic_cast<const Rigidbody*>(&component)) {
      if (body->mass < 0) return "mass: must not be negative";
      if (body->drag < 0) return "drag: must not be negative";
      if (body->angularDrag < 0) return "angularDrag: must not be negative";
    }
    return "";
  });
}

void PhysicsModule::detach(Engine&) {
  world_.reset();
  engine_ = nullptr;
}

void PhysicsModule::setGravity(const glm::vec3& gravity) {
  gravity_ = gravity;
  if (world_) world_->world.setGravity(toBt(gravity));
}

// Keeps the matrix symmetric by writing both rows: ignoring layers 3 and 5 clears bit 5 of row 3
// and bit 3 of row 5. Symmetry is also why comparing row a alone shows whether anything changed.
// Layers outside 0..31 are ignored.
void PhysicsModule::ignoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return;
  const uint32_t bitA = 1u << a, bitB = 1u << b;
  auto& rowA = layerMatrix_[static_cast<size_t>(a)];
  auto& rowB = layerMatrix_[static_cast<size_t>(b)];
  const uint32_t before = rowA;
  rowA = ignore ? rowA & ~bitB : rowA | bitB;
  rowB = ignore ? rowB & ~bitA : rowB | bitA;
  if (world_ && rowA != before) world_->refilter = true;
}

bool PhysicsModule::layersCollide(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return (layerMatrix_[static_cast<size_t>(a)] >> b) & 1u;
}

// Gives a component a record, reusing a freed index before growing the list. Growing can move the
// records, so references to them must not be held across a call; indices stay valid. It overwrites
// `slot` without looking, so callers check first that the component has no record.
template <class Record, class Component>
static void trackIn(std::vector<Record>& records, std::vector<int32_t>& free, Component& component, int32_t& slot) {
  int32_t index;
  if (!free.empty()) {
    index = free.back();
    free.pop_back();
  } else {
    index = static_cast<int32_t>(records.size());
    records.emplace_back();
  }
  Record& r = records[static_cast<size_t>(index)];
  // Clears whatever the previous holder of a reused index left behind.
  r = Record{};
  r.used = true;
  if constexpr (std::is_same_v<Record, ColliderRecord>) r.collider = &component;
  if constexpr (std::is_same_v<Record, BodyRecord>) r.rigidbody = &component;
  if constexpr (!std::is_same_v<Record, JointRecord>) r.node = component.node();
  if constexpr (std::is_same_v<Record, JointRecord>) r.joint = &component;
  slot = index;
}

void PhysicsModule::track(PhysicsCollider& collider) {
  if (!world_) return;
  trackIn(world_->colliders, world_->freeColliders, collider, collider.slot_);
  world_->topologyDirty = true;
}

void PhysicsModule::track(Rigidbody& body) {
  if (!world_) return;
  trackIn(world_->bodies, world_->freeBodies, body, body.slot_);
  world_->topologyDirty = true;
}

void PhysicsModule::track(HingeJoint& joint) {
  if (!world_) return;
  trackIn(world_->joints, world_->freeJoints, joint, joint.slot_);
}

void PhysicsModule::componentAdded(Component& component) { setLive(component, true); }
void PhysicsModule::componentRemoved(Component& component) { setLive(component, false); }

// A collider's `enabled` or `isTrigger`, or its node's layer, changed: look at it again.
void PhysicsModule::componentEnabledChanged(Component& component) {
  if (!world_) return;
  if (auto* col = dynamic_cast<PhysicsCollider*>(&component)) {
    if (ColliderRecord* r = world_->recordOf(*col)) world_->markDirty(*r);
  } else if (auto* rb = dynamic_cast<Rigidbody*>(&component)) {
    if (BodyRecord* r = world_->recordOf(*rb)) world_->markDirty(*r);
  }
}

// A component is tracked from the first time it is on an active node, whenever the module was
// attached; the step's sync then sees `live` and joins or leaves it.
void PhysicsModule::setLive(Component& component, bool live) {
  if (!world_) return;
  PhysicsWorld& w = *world_;
  if (auto* col = dynamic_cast<PhysicsCollider*>(&component)) {
    ColliderRecord* r = w.recordOf(*col);
    // A component whose first notice is a removal gets no record, as there is nothing to take out
    // of the world.
    if (!r && live) {
      track(*col);
      r = w.recordOf(*col);
    }
    if (r) {
      r->live = live;
      w.markDirty(*r);
    }
  } else if (auto* rb = dynamic_cast<Rigidbody*>(&component)) {
    BodyRecord* r = w.recordOf(*rb);
    if (!r && live) {
      track(*rb);
      r = w.recordOf(*rb);
    }
    if (r) {
      r->live = live;
      w.markDirty(*r);
    }
  } else if (auto* hinge = dynamic_cast<HingeJoint*>(&component)) {
    JointRecord* r = w.recordOf(*hinge);
    if (!r && live) {
      track(*hinge);
      r = w.recordOf(*hinge);
    }
    // Joints only have their mark changed; unlike colliders and bodies they are not put through
    // markDirty.
    if (r) r->live = live;
  }
}

void PhysicsModule::fixedStep(double fixedDelta) {
  if (!world_) return;
  syncIn();
  const double dt = stepLength_ > 0 ? stepLength_ : fixedDelta;
  // Colliders that joined or moved are awake for this step: their pairs are looked at.
  world_->stepped = !world_->woken.empty() || !world_->world.idle();
  // With zero substeps Bullet advances once by exactly dt and keeps no leftover time. With a fixed
  // delta of 0.02 and setStepLength(0.01), the world moves 0.01 per fixed step.
  if (world_->stepped) world_->world.stepSimulation(static_cast<btScalar>(dt), 0, static_cast<btScalar>(dt));
  world_->sleepWoken();
  syncOut();
  reportTriggers();
}

void PhysicsModule::syncOut() {
  for (auto& b : world_->bodies) {
    if (!b.body || b.settings.kinematic) continue;
    // A sleeping body does not move: once both kept poses are where it sleeps, it costs
    // nothing here until it wakes.
    const bool asleep = !b.body->isActive();
    if (asleep && b.resting) continue;
    Rigidbody* rb = b.rigidbody.get();
    if (!rb) continue;
    const btTransform& t = b.body->getWorldTransform();
    b.previousPosition = b.currentPosition;
    b.previousRotation = b.currentRotation;
    b.currentPosition = toGlm(t.getOrigin());
    b.currentRotation = toGlm(t.getRotation());
    // A body that moved in its last step before sleeping needs one more pass: the first leaves the
    // two poses different, the second makes them equal and sets `resting`. Stopping earlier would
    // leave render blending towards the final pose for ever.
    b.resting = asleep && b.previousPosition == b.currentPosition && b.previousRotation == b.currentRotation;
    // Compared with the pose last written to the node, not with the previous step's, so changes
    // that are passed over still add up.
    if (!posesDiffer(b.currentPosition, b.currentRotation, b.writtenPosition, b.writtenRotation)) continue;
    Node* node = rb->node();
    node->setPosition(b.currentPosition);
    node->setRotation(b.currentRotation);
    b.version = node->transformVersion();  // its own write is not a script's move
    b.writtenPosition = b.currentPosition;
    b.writtenRotation = b.currentRotation;
  }
}

namespace {
void interpolate(const BodyRecord& b, double alpha, glm::vec3& position, glm::quat& rotation) {
  // Clamped so a pose is never carried past the last step: with positions 2 and 4, alpha 0.25
  // gives 2.5 and alpha 1.3 gives 4.
  const float t = static_cast<float>(alpha < 0 ? 0 : alpha > 1 ? 1 : alpha);
  position = glm::mix(b.previousPosition, b.currentPosition, t);
  rotation = glm::slerp(b.previousRotation, b.currentRotation, t);
}
}  // namespace

bool PhysicsModule::interpolatedPose(const Node& node, glm::vec3& position, glm::quat& rotation) const {
  const Rigidbody* rb = node.getComponent<Rigidbody>();
  const BodyRecord* record = world_ && rb ? world_->recordOf(*rb) : nullptr;
  if (!record || !record->body || record->settings.kinematic) return false;
  interpolate(*record, alpha_, position, rotation);
  return true;
}

void PhysicsModule::render(double alpha) {
  alpha_ = alpha;
  posesPublished_ = 0;
  Engine* engine = Engine::current();
  if (!engine || !world_) return;
  // The list is kept from frame to frame: a kinematic body is a mover drawn at its transform
  // (one entry until it changes), a resting one is drawn where it rests (set once as it comes to
  // rest), and only the others' poses are worked out and set again.
  DrawnPoses& poses = engine->drawnPoses();
  for (BodyRecord& b : world_->bodies) {
    const Rigidbody* rb = b.body ? b.rigidbody.get() : nullptr;
    const Node* node = rb ? rb->node() : nullptr;
    // The entry is taken out by the remembered handle, because the body or its node may already be
    // gone. This also covers a body now found on another node.
    if (b.drawn != BodyRecord::Drawn::None && (!node || node->handle() != b.drawnNode)) {
      poses.remove(b.drawnNode);
      b.drawn = BodyRecord::Drawn::None;
    }
    if (!node) continue;
    const BodyRecord::Drawn now = b.settings.kinematic ? BodyRecord::Drawn::AtTransform
                                  : b.resting          ? BodyRecord::Drawn::Resting
                                                       : BodyRecord::Drawn::Moving;
    // Only moving bodies are set again each frame; the other states are published once, on the
    // change.
    if (now == b.drawn && now != BodyRecord::Drawn::Moving) continue;
    b.drawn = now;
    b.drawnNode = node->handle();
    ++posesPublished_;
    if (now == BodyRecord::Drawn::AtTransform) {
      poses.setAtTransform(*node);
      continue;
    }
    glm::vec3 position;
    glm::quat rotation;
    // For a body coming to rest both poses are equal, so any alpha gives the same result and one
    // set is enough.
    interpolate(b, alpha_, position, rotation);
    poses.set(*node, position, rotation);
  }
}

btDiscreteDynamicsWorld* PhysicsModule::bulletWorld() { return world_ ? &world_->world : nullptr; }

btRigidBody* PhysicsModule::bulletBody(const Rigidbody& body, uint32_t* generation) {
  BodyRecord* b = world_ ? world_->recordOf(body) : nullptr;
  if (!b || !b->body) return nullptr;
  // Written only when a body is returned; otherwise the caller's value is left untouched.
  if (generation) *generation = b->generation;
  return b->body.get();
}

PhysicsModule::Counts PhysicsModule::counts() const {
  Counts out;
  if (!world_) return out;
  for (const auto& b : world_->bodies)
    if (b.body) {
      ++out.bodies;
      if (!b.settings.kinematic && b.body->isActive()) ++out.awake;
      // Shapes that are part of a body have no object of their own, so they are added here. A body
      // with two boxes plus one separate trigger counts as 1 body, 3 colliders and 1 trigger.
      out.colliders += static_cast<int32_t>(b.children.size());
    }
  for (const auto& c : world_->colliders)
    if (c.object) {
      ++out.colliders;
      if (c.trigger) ++out.triggers;
    }
  out.touching = static_cast<int32_t>(world_->touching.size());
  return out;
}

}  // namespace platform
