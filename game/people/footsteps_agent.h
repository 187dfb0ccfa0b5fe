// footsteps_agent: lays a trail of footprints for the player to follow, by sending a hidden
// NavMeshAgent from a start point to an end point and dropping a footprint at the agent's pose
// every `timeF` seconds of scaled time. `instance` is the latest created.
//
// AGENTS  `listAgents` holds one agent per walkable height level; `assignAgent(pos)` picks the
//   one whose node is nearest in height to `pos` (ties keep the earlier; none within 1000 m is
//   one logged error and no trail) and stops it.
//
// A TRAIL (the start operations; each differs as noted)
//   1. the agent's node is deactivated; `index` = 0 and undoAllFoots() (all footprints hidden);
//   2. the agent drives its node's position, rotation and up axis (not letsStart123());
//   3. the node is placed at the start and activated again, so the agent snaps there;
//   4. the agent resumes (not myStart()) and heads for `endPos`; the footprint chain starts.
//   letsStart123()            from startPos + (0, 1, 0) (the agent keeps its place without a
//                             startPos), choosing the agent after the reset; time scale 0, then 1.
//   letsStart123(start, end)  marker "gggPOS" (made on first use) and `endPos` moved there.
//   letsStart(end)            startPos moved to the level's _carPos + offsetPlayerPosition, time
//                             scale 10 (the caller restores it).
//   myStart()                 the current agent, startPos to endPos, time scale 10.
//   Each frame, an agent closer than 1.5 m to `endPos` is stopped and the chain ends: the last
//   footprint lies short of the end, and the trail stays visible until the next start or
//   undoAllFoots(). An agent that can't reach the end keeps laying footprints where it stands.
//
// THE POOL  the children of `binFoots` in child order: slot i holds footprint i of the current
//   trail; a trail longer than any before it adds copies of `footPrefab`, which stay. A missing
//   pool parent or template (when one is needed) is one logged error and ends the chain.
//   Nothing is allocated while a trail runs within the pool's size.
//
// `autoStartLevel` (level set-up, may be empty): the trail guides that level's on-foot leg. The
//   first frame the level is the one being played (VELevelParameters::instance, active) it lays
//   a letsStart123(startPos, endPos) trail (startPos defaults to the level's `_playerPos`); once
//   the level's `_playerFootPrints` are hidden (the player boarded) or the level is no longer
//   played, undoAllFoots() takes the trail away, once.
// `qFilter` and `anotherAgent` are kept as data; nothing reads them. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/node.h"

namespace platform::nav {
class NavMeshAgent;
}

class VELevelParameters;

class footsteps_agent final : public platform::Behaviour {
  BD_TYPE(footsteps_agent)
 public:
  static constexpr float kEndDistance = 1.5f;
  static constexpr float kMaxHeightDifference = 1000.0f;
  static inline platform::Ref<footsteps_agent> instance;

  platform::Ref<platform::nav::NavMeshAgent> navAgent;
  platform::Ref<platform::Node> startPos;
  platform::Ref<platform::Node> endPos;
  platform::Ref<platform::Node> binFoots;
  platform::Ref<platform::Node> footPrefab;
  float timeF = 0.25f;
  int32_t index = 0;
  int32_t qFilter = -1;  // an area mask
  platform::Ref<platform::nav::NavMeshAgent> anotherAgent;
  std::vector<platform::Ref<platform::nav::NavMeshAgent>> listAgents;
  glm::vec3 offsetPlayerPosition{0.0f};
  platform::Ref<platform::Node> ggg;
  platform::Ref<VELevelParameters> autoStartLevel;

  void fields(platform::FieldVisitor& v) override;
  void inspect(platform::FieldVisitor& v) override;

  // False (with one logged error) when no listed agent is within 1000 m of pos's height.
  bool assignAgent(const glm::vec3& pos);
  void letsStart123();
  void letsStart123(const glm::vec3& start, const glm::vec3& end);
  void letsStart(const glm::vec3& end);
  void myStart();
  void undoAllFoots();
  void setSpeed(float spd);
  void goToThisTransform123(platform::Node* TT);
  // Whether the footprint chain of the current trail is running.
  bool trailRunning() const { return isRoutineRunning(chain_); }

 protected:
  void awake() override { instance = this; }
  void update() override;

 private:
  platform::Routine GT5();
  platform::Routine placeFootstep();
  struct TrailOptions {
    bool driveNode = true;                  // step 2
    bool resume = true;                     // the resume of step 4
    bool timeScaleOneAfterPlacing = false;  // letsStart123()
  };
  // Steps 1 to 4 of a trail from `start` (null: the agent keeps its place).
  void startTrail(const glm::vec3* start, const TrailOptions& options);
  // False when the pool has no slot and no template to grow from.
  bool layFootprint();
  void reset();
  platform::RoutineId chain_ = 0;
  enum class LegTrail : uint8_t { Waiting, Shown, Done };
  void followTheLeg();
  LegTrail legTrail_ = LegTrail::Waiting;
};
