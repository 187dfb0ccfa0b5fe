// The vehicle module: one Bullet raycast vehicle per live VehicleController, built on its
// node's body and stepped right after the physics world's step (where Bullet runs its own
// actions), then the visual wheels posed.
#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"
#include "platform/physics/bullet_glm.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle.h"

namespace platform {

namespace {
constexpr float kGravity = 9.81f;
constexpr float kCreep = 0.3f;  // m/s: slower than this the vehicle counts as standing

// Wheel rays meet what the chassis would collide with, except the chassis itself, triggers and
// characters (a bus does not ride up on a pedestrian's capsule).
struct WheelRay final : btCollisionWorld::ClosestRayResultCallback {
  const btCollisionObject* chassis;
  WheelRay(const btVector3& from, const btVector3& to, const btCollisionObject* self)
      : ClosestRayResultCallback(from, to), chassis(self) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (object == chassis || !object->hasContactResponse()) return false;
    if (object->isKinematicObject() && !btRigidBody::upcast(object)) return false;
    return ClosestRayResultCallback::needsCollision(proxy);
  }
};

struct WheelRaycaster final : btVehicleRaycaster {
  btCollisionWorld* world = nullptr;
  btRigidBody* chassis = nullptr;
  btRigidBody* ground = nullptr;  // what Bullet's friction pushes against: a fixed body
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    WheelRay ray(from, to, chassis);
    if (const btBroadphaseProxy* own = chassis->getBroadphaseHandle()) {
      ray.m_collisionFilterGroup = own->m_collisionFilterGroup;
      ray.m_collisionFilterMask = own->m_collisionFilterMask;
    }
    world->rayTest(from, to, ray);
    if (!ray.hasHit()) return nullptr;
    result.m_hitPointInWorld = ray.m_hitPointWorld;
    result.m_hitNormalInWorld = ray.m_hitNormalWorld.normalized();
    result.m_distFraction = ray.m_closestHitFraction;
    return ground;
  }
};

// Bullet's vehicle with the wheel forces turning the body about `offset` (the centre of mass
// of the fields, in vehicle space) instead of the body's own centre: after the springs push
// and again after the tyres do, it adds the turning impulse the difference in lever makes.
// The springs' share goes in before the tyres' friction is worked out, which reads the body's
// turning speed at the contacts; added afterwards, it would read as slip and inch the vehicle
// along. Bullet shortens the side forces' lever by rollInfluence; the offset's height is
// shortened the same way for them, so a lower centre rolls the body less, never inwards.
struct Vehicle final : btRaycastVehicle {
  using btRaycastVehicle::btRaycastVehicle;
  btVector3 offset{0, 0, 0};
  btScalar rollInfluence = 0;
  btVector3 mark{0, 0, 0};  // the body's velocity when the last pushes were accounted

  void updateVehicle(btScalar step) override {
    mark = getRigidBody()->getLinearVelocity();
    btRaycastVehicle::updateVehicle(step);
    turnAboutOffset();
  }
  void updateFriction(btScalar step) override {
    turnAboutOffset();
    btRaycastVehicle::updateFriction(step);
  }
  void turnAboutOffset() {
    btRigidBody& body = *getRigidBody();
    const btVector3 now = body.getLinearVelocity();
    if (offset.isZero() || body.getInvMass() <= 0) {
      mark = now;
      return;
    }
    const btMatrix3x3& basis = body.getCenterOfMassTransform().getBasis();
    const btVector3 pushed = basis.transpose() * ((now - mark) / body.getInvMass());  // vehicle space
    const btVector3 sideLever(offset.x(), offset.y() * rollInfluence, offset.z());
    const btVector3 turn = sideLever.cross(btVector3(pushed.x(), 0, 0)) + offset.cross(btVector3(0, pushed.y(), pushed.z()));
    body.applyTorqueImpulse(-(basis * turn));
    mark = now;
  }
};

// 1 up to 75% of the limit, falling to 0 at it.
float driveCurve(float speed, float limit) {
  const float s = limit > 0 ? speed / limit : 1.0f;
  return s < 0.75f ? 1.0f : std::max(0.0f, (1.0f - s) / 0.25f);
}
}  // namespace

struct VehicleModule::State {
  struct Record {
    Ref<VehicleController> controller;
    bool used = false;
    bool warned = false;
    btRigidBody* chassis = nullptr;  // valid only while `generation` matches the physics module's
    uint32_t generation = 0;
    bool handBrake = true;            // as of the last step, to wake a sleeping body on a change
    WheelRaycaster raycaster;
    std::unique_ptr<Vehicle> vehicle;
  };
  std::vector<Record> records;
  std::vector<int32_t> free;
  btRigidBody fixedGround{btRigidBody::btRigidBodyConstructionInfo(0, nullptr, nullptr)};

  void build(Record& r, VehicleController& vc, btDiscreteDynamicsWorld& world, btRigidBody& chassis, uint32_t gen);
  bool step(Record& r, VehicleController& vc, float dt);  // false: asleep, left alone
};

VehicleModule::VehicleModule() : state_(std::make_unique<State>()) {}
VehicleModule::~VehicleModule() = default;

void VehicleModule::attach(Engine& engine) {
  engine_ = &engine;
  registerType<VehicleController>()
      .method("EnterVehicle", &VehicleController::EnterVehicle)
      .method("ExitVehicle", &VehicleController::ExitVehicle)
      .method("ChangeCamera", &VehicleController::ChangeCamera);
  engine.addLoadCheck([](const Component& component) -> std::string {
    auto* vc = dynamic_cast<const VehicleController*>(&component);
    if (!vc) return "";
    if (!vc->node()->getComponent<Rigidbody>()) return "Rigidbody: a vehicle's node needs one";
    return vc->check();
  });
}

void VehicleModule::detach(Engine&) {
  state_->records.clear();  // before the physics world they point into goes
  engine_ = nullptr;
}

void VehicleModule::track(VehicleController& controller) {
  auto& s = *state_;
  int32_t index;
  if (!s.free.empty()) {
    index = s.free.back();
    s.free.pop_back();
  } else {
    index = static_cast<int32_t>(s.records.size());
    s.records.emplace_back();
  }
  auto& r = s.records[static_cast<size_t>(index)];
  r.vehicle.reset();
  r = State::Record{};
  r.used = true;
  r.controller = &controller;
  controller.slot_ = index;
}

void VehicleModule::halt(VehicleController& controller) {
  auto& s = *state_;
  if (controller.slot_ < 0 || controller.slot_ >= static_cast<int32_t>(s.records.size())) return;
  auto& r = s.records[static_cast<size_t>(controller.slot_)];
  auto* physics = engine_ ? engine_->module<PhysicsModule>() : nullptr;
  auto* rb = controller.getComponent<Rigidbody>();
  uint32_t generation = 0;
  btRigidBody* chassis = physics && rb ? physics->bulletBody(*rb, &generation) : nullptr;
  if (!chassis) return;  // not in the world: it joins standing where its node is
  chassis->setLinearVelocity(btVector3(0, 0, 0));
  chassis->setAngularVelocity(btVector3(0, 0, 0));
  chassis->activate(true);
  if (r.vehicle && r.chassis == chassis && r.generation == generation) {
    for (int i = 0; i < r.vehicle->getNumWheels(); ++i) {
      r.vehicle->setSteeringValue(0, i);
      r.vehicle->getWheelInfo(i).m_deltaRotation = 0;
    }
    r.vehicle->resetSuspension();
    r.vehicle->mark = btVector3(0, 0, 0);
  }
}

int32_t VehicleModule::built() const {
  return static_cast<int32_t>(
      std::count_if(state_->records.begin(), state_->records.end(), [](const State::Record& r) { return r.vehicle != nullptr; }));
}

void VehicleModule::State::build(Record& r, VehicleController& vc, btDiscreteDynamicsWorld& world, btRigidBody& chassis,
                                 uint32_t gen) {
  r.chassis = &chassis;
  r.generation = gen;
  r.raycaster.world = &world;
  r.raycaster.chassis = &chassis;
  r.raycaster.ground = &fixedGround;
  const VehicleSuspension& s = vc.suspension;
  btRaycastVehicle::btVehicleTuning tuning;
  tuning.m_suspensionStiffness = s.stiffness;
  tuning.m_suspensionCompression = s.compressionDamping;
  tuning.m_suspensionDamping = s.relaxationDamping;
  tuning.m_maxSuspensionTravelCm = s.travel * 100.0f;
  tuning.m_frictionSlip = vc.frictionSlip;
  const float mass = chassis.getInvMass() > 0 ? 1.0f / chassis.getInvMass() : 0.0f;
  const auto count = static_cast<float>(vc.wheels.size());
  tuning.m_maxSuspensionForce = s.maxForce > 0 ? s.maxForce : 4.0f * mass * kGravity / std::max(count, 1.0f);
  r.vehicle = std::make_unique<Vehicle>(tuning, &chassis, &r.raycaster);
  r.vehicle->setCoordinateSystem(0, 1, 2);
  for (const VehicleWheel& w : vc.wheels) {
    const glm::vec3 connection = w.position + glm::vec3(0, s.restLength, 0);
    btWheelInfo& info = r.vehicle->addWheel(toBt(connection), btVector3(0, -1, 0), btVector3(-1, 0, 0), s.restLength,
                                            vc.wheelRadius, tuning, w.steer);
    info.m_rollInfluence = vc.rollInfluence;
  }
  r.vehicle->resetSuspension();
  // Bullet puts a body to sleep after two seconds below 0.8 m/s, which would freeze a vehicle
  // mid-bounce or creeping off at walking pace; a vehicle sleeps only once it really stands.
  chassis.setSleepingThresholds(0.05f, 0.05f);
  chassis.setActivationState(ACTIVE_TAG);
}

bool VehicleModule::State::step(Record& r, VehicleController& vc, float dt) {
  Vehicle& vehicle = *r.vehicle;
  btRigidBody& chassis = *r.chassis;
  const btTransform& pose = chassis.getCenterOfMassTransform();
  const btVector3 forward = pose.getBasis().getColumn(2);
  const float speed = static_cast<float>(chassis.getLinearVelocity().dot(forward));  // m/s, signed
  const float speedKmh = speed * 3.6f;

  // Controls: input only while entered.
  using Gear = VehicleController::Gear;
  float target = 0, throttle = 0, brake = 0;
  if (vc.entered_) {
    const float vertical = std::clamp(Input::getAxis("Vertical"), -1.0f, 1.0f);
    target = std::clamp(Input::getAxis("Horizontal"), -1.0f, 1.0f);
    vc.handBrake_ = Input::getKey("space");
    const Gear wanted = vertical > 0 ? Gear::Drive : vertical < 0 ? Gear::Reverse : vc.gear_;
    const bool standing = std::abs(speed) <= kCreep;
    const bool rollingAgainst = wanted == Gear::Drive ? speed < -kCreep : wanted == Gear::Reverse && speed > kCreep;
    // Neutral takes the first direction asked unless rolling the other way; a change of
    // direction waits until the vehicle has stood for shiftDelay, braking meanwhile.
    if (wanted != vc.gear_ &&
        (vc.gear_ == Gear::Neutral ? !rollingAgainst : standing && vc.standing_ >= vc.shiftDelay)) {
      vc.gear_ = wanted;
      vc.standing_ = 0;
    }
    if (vertical != 0) {
      if (wanted == vc.gear_ && !rollingAgainst) {
        throttle = vertical;
        vc.standing_ = 0;
      } else {
        brake = std::abs(vertical);
        vc.standing_ = standing ? vc.standing_ + dt : 0;
      }
    } else {
      vc.standing_ = 0;
    }
  }
  // Towards the input at steerRate; back towards the centre twice as fast.
  const bool centring = std::abs(target) < std::abs(vc.steering_) || target * vc.steering_ < 0;
  const float turn = vc.steerRate * dt * (centring ? 2.0f : 1.0f);
  const float steering = vc.steering_ + std::clamp(target - vc.steering_, -turn, turn);
  const bool changed = throttle != 0 || brake != vc.brake_ || steering != vc.steering_ || vc.handBrake_ != r.handBrake;
  vc.throttle_ = throttle;
  vc.brake_ = brake;
  vc.steering_ = steering;
  vc.speedKmh_ = speedKmh;
  r.handBrake = vc.handBrake_;
  if (!chassis.isActive()) {
    if (!changed) return false;  // parked and left alone: the body sleeps and so does the vehicle
    chassis.activate(true);
  }

  const float radius = vc.wheelRadius;
  // Full lock at town speeds; above a quarter of top speed the lock narrows towards the
  // high-speed angle, so a flick at 80 km/h is a lane change and not a spin.
  const float fade = std::clamp((std::abs(speedKmh) / vc.topSpeed - 0.25f) / 0.75f, 0.0f, 1.0f);
  const float lock = glm::radians(vc.maxSteerAngle + (vc.highSpeedSteerAngle - vc.maxSteerAngle) * fade);
  const float drive = throttle > 0 ? throttle * driveCurve(speedKmh, vc.topSpeed)
                                   : throttle * driveCurve(-speedKmh, vc.reverseSpeed);
  const int count = std::min<int>(vehicle.getNumWheels(), static_cast<int>(vc.wheels.size()));
  for (int i = 0; i < count; ++i) {
    const VehicleWheel& w = vc.wheels[static_cast<size_t>(i)];
    vehicle.setSteeringValue(w.steer ? steering * lock : 0.0f, i);
    // Bullet's brake is the most impulse a wheel may take off its rolling in one step. It
    // ignores the brake of a wheel with engine force, so a wheel held by the hand brake is
    // not driven: the engine cannot turn a locked wheel. A vehicle nobody is in stands in gear:
    // with its hand brake on, every wheel is held (free front wheels would let it inch away).
    const bool held = vc.handBrake_ && (w.handBrake || !vc.entered_);
    vehicle.applyEngineForce(w.drive && !held ? drive * vc.maxMotorTorque / radius : 0.0f, i);
    float torque = brake * vc.maxBrakeTorque;
    if (held) torque = std::max(torque, vc.handBrakeTorque);
    vehicle.setBrake(torque / radius * dt, i);
  }

  vehicle.offset = toBt(vc.centerOfMass);
  vehicle.rollInfluence = vc.rollInfluence;
  vehicle.updateVehicle(dt);
  const btScalar mass = chassis.getInvMass() > 0 ? 1 / chassis.getInvMass() : 0;

  int onGround = 0;
  btScalar holdImpulse = 0;
  btVector3 groundNormal(0, 0, 0);
  for (int i = 0; i < vehicle.getNumWheels(); ++i) {
    const btWheelInfo& info = vehicle.getWheelInfo(i);
    if (!info.m_raycastInfo.m_isInContact) continue;
    ++onGround;
    holdImpulse += info.m_brake;
    groundNormal += info.m_raycastInfo.m_contactNormalWS;
  }
  // Along the ground: the springs leave the body a step's worth of upward speed against the
  // gravity of the next step, which is no rolling.
  const btVector3 up = groundNormal.length2() > 1e-6f ? groundNormal.normalized() : btVector3(0, 1, 0);
  const btVector3 velocity = chassis.getLinearVelocity() - up * up.dot(chassis.getLinearVelocity());
  const btScalar moving = velocity.length();
  // Engine braking: in gear, off the throttle, rolling the gear's way, the engine holds the
  // driven wheels back (not while the hand brake keeps it off them).
  const bool inGear = (vc.gear_ == Gear::Drive && speed > kCreep) || (vc.gear_ == Gear::Reverse && speed < -kCreep);
  const float engine = inGear && throttle == 0 && !vc.handBrake_ ? vc.engineBraking : 0.0f;
  if (onGround > 0 && moving > 1e-4f) {  // air and rolling resistance, never turning it round
    const btScalar load = static_cast<btScalar>(onGround) / static_cast<btScalar>(vehicle.getNumWheels());
    const btScalar loss =
        (vc.drag * moving * moving + (vc.rollingResistance + engine) * mass * kGravity * load) * dt;
    chassis.applyCentralImpulse(-velocity / moving * std::min(loss, moving * mass));
  }
  // A braked vehicle standing on a slope: Bullet's brake only cancels the speed the last step
  // gave it, so it would creep down by a step's worth of gravity each step. Taking off the next
  // step's downhill pull in advance (as far as the brakes reach) keeps it standing.
  // The slope is the ground's, from the wheels' contacts: the body itself leans on its springs.
  if (holdImpulse > 0 && (throttle == 0 || vc.handBrake_) && moving < 0.5f && onGround > 0) {
    const btVector3 gravity = chassis.getGravity();
    const btVector3 downhill = (gravity - up * up.dot(gravity)) * mass * dt;
    const btScalar pull = downhill.length();
    if (pull > 1e-6f) chassis.applyCentralImpulse(-downhill * std::min<btScalar>(1, holdImpulse / pull));
  }

  // Visual wheels: the pose in the vehicle node's space, from the suspension, steering and spin.
  Node* root = vc.node();
  const btTransform toLocal = pose.inverse();
  for (int i = 0; i < count; ++i) {
    Node* wheel = vc.wheels[static_cast<size_t>(i)].node.get();
    if (!wheel || !wheel->isDescendantOf(root)) continue;
    vehicle.updateWheelTransform(i, false);
    const btTransform local = toLocal * vehicle.getWheelTransformWS(i);
    const glm::vec3 p = toGlm(local.getOrigin());
    const glm::quat q = toGlm(local.getRotation());
    if (wheel->parent() == root) {
      wheel->setLocalPosition(p);
      wheel->setLocalRotation(q);
    } else {
      wheel->setPosition(glm::vec3(root->localToWorld() * glm::vec4(p, 1.0f)));
      wheel->setRotation(root->rotation() * q);
    }
  }
  return true;
}

void VehicleModule::fixedStep(double fixedDelta) {
  stepped_ = 0;
  auto* physics = engine_ ? engine_->module<PhysicsModule>() : nullptr;
  btDiscreteDynamicsWorld* world = physics ? physics->bulletWorld() : nullptr;
  if (!world) return;
  const float dt = static_cast<float>(physics->stepLength() > 0 ? physics->stepLength() : fixedDelta);
  auto& s = *state_;
  for (size_t i = 0; i < s.records.size(); ++i) {
    auto& r = s.records[i];
    if (!r.used) continue;
    VehicleController* vc = r.controller.get();
    if (!vc) {
      r.vehicle.reset();
      r = State::Record{};
      s.free.push_back(static_cast<int32_t>(i));
      continue;
    }
    Rigidbody* rb = vc->isActiveAndEnabled() && !vc->destroyPending() ? vc->getComponent<Rigidbody>() : nullptr;
    if (rb && vc->mass > 0 && rb->mass != vc->mass) rb->mass = vc->mass;  // the body is rebuilt at the next step
    uint32_t generation = 0;
    btRigidBody* chassis = rb && !rb->isKinematic ? physics->bulletBody(*rb, &generation) : nullptr;
    if (!chassis) {
      // A kinematic body is a hold the game asked for (a bus standing at a stop while the
      // passengers board): the vehicle waits quietly and is built again when it is let go.
      // No body at all is a set-up fault, said once.
      if (vc->isActiveAndEnabled() && !r.warned && !rb) {
        r.warned = true;
        log::error(vc->describe() + ": drives nothing: its node needs a Rigidbody");
      }
      r.vehicle.reset();
      r.chassis = nullptr;
      continue;
    }
    if (!r.vehicle || r.chassis != chassis || r.generation != generation) s.build(r, *vc, *world, *chassis, generation);
    if (s.step(r, *vc, dt)) ++stepped_;
  }
}

}  // namespace platform
