// The physics module: a Bullet world of the engine's colliders and bodies (colliders.h),
// stepped in the fixed step.
//
// EACH FIXED STEP (module.h)
//   1. sync in:  components enabled, disabled or destroyed since the last step join or leave
//                the world (the engine's live-tree hooks keep each record's `live` mark);
//                kinematic bodies and colliders without a body whose node moved take its pose;
//                a dynamic body whose node a script moved is teleported there. "Moved" is the
//                node's transformVersion() having moved on: unmoved nodes are not read.
//   2. the world steps once by the step length (the engine's fixed delta, 0.02 s, unless
//      setStepLength chose another); not at all while every body sleeps and nothing joined,
//      moved or is kinematic, since such a step would change nothing.
//   3. sync out: dynamic bodies write their pose to their nodes (setPosition/setRotation) and
//      keep it with the one before, for `interpolatedPose`.
//   4. triggers: every pair of a trigger and any collider (trigger or not) whose layers meet
//      and whose shapes overlap is reported with Engine::reportTrigger: Enter the first step
//      it touches, Stay each step after, Exit the step it stops touching or either side left
//      the world (disabled, deactivated). When a side was destroyed the engine drops the
//      report. Pairs are reported in a stable order (by the colliders' handles). Only the
//      broadphase pairs with a trigger side are read (the pair cache tells them as it goes),
//      and not at all after a skipped step that made or dropped none of them.
//   Nothing is allocated per step once the world is warm: the pair lists are reused.
//
// QUERIES
//   Raycasts and character moves see the world as it was synced last: at the last step or at
//   the first query of the current frame, whichever is later.
//
// LAYERS
//   A 32 x 32 collision matrix, all layers meeting all by default. Changing it (or a node's
//   layer) takes effect at the next sync.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/core/engine.h"
#include "platform/physics/colliders.h"

class btDiscreteDynamicsWorld;
class btRigidBody;

namespace platform {

struct RaycastHit {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0.0f;
  Ref<Collider> collider;
};

constexpr uint32_t kAllLayers = 0xffffffffu;

struct PhysicsWorld;  // the Bullet side (world_internal.h)

class PhysicsModule final : public Module {
 public:
  PhysicsModule();
  ~PhysicsModule() override;
  const char* name() const override { return "physics"; }
  void attach(Engine& engine) override;
  void fixedStep(double fixedDelta) override;
  // Publishes where every body's node is drawn this frame (platform/core/drawn_poses.h): sets
  // the poses of the bodies that move, and of the others only when they come to rest, turn
  // kinematic or go (`posesPublished`: how many it set or took out in the last call).
  void render(double alpha) override;
  int posesPublished() const { return posesPublished_; }
  void componentAdded(Component& component) override;
  void componentRemoved(Component& component) override;
  void componentEnabledChanged(Component& component) override;
  void detach(Engine& engine) override;

  // World time per fixed step; 0 (the default) uses the engine's fixed delta.
  void setStepLength(double seconds) { stepLength_ = seconds; }
  double stepLength() const { return stepLength_; }
  void setGravity(const glm::vec3& gravity);
  glm::vec3 gravity() const { return gravity_; }

  void ignoreLayerCollision(int a, int b, bool ignore = true);
  bool layersCollide(int a, int b) const;

  std::optional<RaycastHit> raycast(const glm::vec3& origin, const glm::vec3& direction,
                                    float maxDistance = std::numeric_limits<float>::infinity(),
                                    uint32_t layerMask = kAllLayers, bool queryTriggers = true);

  // The pose to draw a dynamic body's node at: between its last two steps by the alpha of the
  // last render call. False when the node has no dynamic body in the world.
  bool interpolatedPose(const Node& node, glm::vec3& position, glm::quat& rotation) const;

  // What the world holds now.
  struct Counts {
    int32_t bodies = 0;     // rigid bodies in the world
    int32_t awake = 0;      // of those, dynamic ones not asleep
    int32_t colliders = 0;  // colliders in the world, triggers and body shapes included
    int32_t triggers = 0;
    int32_t touching = 0;   // trigger pairs touching after the last step
  };
  Counts counts() const;

  // ---- for the components (colliders.h) -------------------------------------------------
  void track(PhysicsCollider& collider);
  void track(Rigidbody& body);
  void track(HingeJoint& joint);
  glm::vec3 velocityOf(const Rigidbody& body) const;
  bool setVelocityOf(Rigidbody& body, const glm::vec3& velocity);
  glm::vec3 angularVelocityOf(const Rigidbody& body) const;
  bool applyForce(Rigidbody& body, const glm::vec3& force, ForceMode mode);
  float hingeAngle(const HingeJoint& joint) const;
  int32_t moveCharacter(CharacterController& controller, const glm::vec3& displacement);

  // ---- for the vehicle module (platform/vehicle), which drives bodies through Bullet ------
  // The Bullet world (null after detach), and the Bullet body of `body` while it is in the
  // world (null otherwise). `generation` changes each time the body is built again, so a
  // holder of the pointer knows when it went stale; a body is only rebuilt during fixedStep.
  btDiscreteDynamicsWorld* bulletWorld();
  btRigidBody* bulletBody(const Rigidbody& body, uint32_t* generation = nullptr);

 private:
  void setLive(Component& component, bool live);
  void syncIn();
  void syncJoints();
  void buildBody(int32_t body);
  void syncOut();
  void syncForQuery();
  void reportTriggers();

  Engine* engine_ = nullptr;
  std::unique_ptr<PhysicsWorld> world_;
  std::array<uint32_t, 32> layerMatrix_;
  glm::vec3 gravity_{0.0f, -9.81f, 0.0f};
  double stepLength_ = 0;
  double alpha_ = 0;
  int posesPublished_ = 0;
};

// The current engine's physics, for game code.
namespace Physics {
std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                  float maxDistance = std::numeric_limits<float>::infinity(),
                                  uint32_t layerMask = kAllLayers, bool queryTriggers = true);
void IgnoreLayerCollision(int a, int b, bool ignore = true);
glm::vec3 gravity();
}  // namespace Physics

}  // namespace platform
