// NavMeshAgent and NavMeshSurface, and the module's crowd step.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include <glm/gtc/quaternion.hpp>

#include "nav_world_internal.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/nav/nav.h"
#include "platform/nav/nav_module.h"

namespace platform::nav {

namespace {

constexpr float kPlacementRadius = 2.0f;   // m: how far an off-mesh start may be moved
constexpr float kArrivalDistance = 0.05f;  // m: closer than this is there
constexpr float kDestinationExtents[3] = {4.0f, 8.0f, 4.0f};

std::string vecText(const glm::vec3& p) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", p.x, p.y, p.z);
  return buf;
}

glm::vec3 toVec(const float* p) { return {p[0], p[1], p[2]}; }

float horizontalDistance(const glm::vec3& a, const glm::vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Builds the crowd's settings from the agent's fields, cutting bad values to usable ones. The
// ranges grow with the radius: 0.3 m looks 3.6 m around for neighbours and walls and shortens its
// path up to 9 m ahead.
dtCrowdAgentParams paramsOf(const NavMeshAgent& a, int filter) {
  dtCrowdAgentParams p{};
  p.radius = std::clamp(a.radius, 0.01f, NavWorld::kMaxAgentRadius);
  p.height = std::max(a.height, 0.01f);
  p.maxAcceleration = std::max(a.acceleration, 0.0f);
  p.maxSpeed = std::max(a.speed, 0.0f);
  p.collisionQueryRange = p.radius * 12;
  p.pathOptimizationRange = p.radius * 30;
  p.separationWeight = 2;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                  DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = static_cast<unsigned char>(filter);
  return p;
}

}  // namespace

// ---- NavMeshSurface -----------------------------------------------------------------------

void NavMeshSurface::collect(NavInput& input) const {
  // An area becomes the polygon flag 1 << area and a filter keeps 16 bits of mask, so only 0 to 15
  // can be told apart; 20 is taken as 15.
  const auto area8 = static_cast<uint8_t>(std::clamp(area, 0, 15));
  const glm::mat4 toWorld = node()->localToWorld();
  if (triangles.empty()) {
    input.addBox(toWorld, size, area8);
    return;
  }
  // One or two vertices left over at the end are ignored: seven give two triangles.
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
    auto w = [&](const glm::vec3& p) { return glm::vec3(toWorld * glm::vec4(p, 1)); };
    input.addTriangle(w(triangles[i]), w(triangles[i + 1]), w(triangles[i + 2]), area8);
  }
}

// ---- NavMeshAgent -------------------------------------------------------------------------

void NavMeshAgent::fields(FieldVisitor& v) {
  v("speed", speed);
  v("angularSpeed", angularSpeed);
  v("acceleration", acceleration);
  v("stoppingDistance", stoppingDistance);
  v("radius", radius);
  v("height", height);
  v("updatePosition", updatePosition);
  v("updateRotation", updateRotation);
  v("updateUpAxis", updateUpAxis);
  v("areaMask", areaMask);
}

// The values after fields are local copies, so a visitor that writes to them does not change the
// agent's state.
void NavMeshAgent::inspect(FieldVisitor& v) {
  fields(v);
  std::optional<glm::vec3> dest;
  if (hasDestination_) dest = destination_;
  float remaining = remainingDistance();
  bool stopped = stopped_, onMesh = isOnNavMesh();
  v("destination", dest);
  v("remainingDistance", remaining);
  v("isStopped", stopped);
  v("isOnNavMesh", onMesh);
}

bool NavMeshAgent::setDestination(const glm::vec3& target) {
  // Walkers re-send the same destination every frame: that keeps the path already planned
  // (and an arrival) instead of asking the crowd to plan it again.
  if (hasDestination_ && moveRequested_ && target == destination_ && crowdIndex_ >= 0) return true;
  destination_ = target;
  hasDestination_ = true;
  arrived_ = false;
  moveRequested_ = false;
  auto* m = Engine::currentModule<NavModule>();
  NavWorld* w = m ? m->worldById(worldId_) : nullptr;
  // False here does not lose the destination: it is stored, and place requests the move once the
  // agent joins the crowd.
  if (!w || crowdIndex_ < 0) return false;
  // A stopped agent counts as success without a request; setStopped(false) makes the request
  // later.
  return stopped_ || m->requestMove(*w, *this);
}

void NavMeshAgent::setStopped(bool stopped) {
  if (stopped == stopped_) return;
  stopped_ = stopped;
  auto* m = Engine::currentModule<NavModule>();
  NavWorld* w = m ? m->worldById(worldId_) : nullptr;
  if (!w || crowdIndex_ < 0) return;
  // Stopping drops the crowd's target but keeps destination_, so resuming can plan the path again
  // from wherever the agent then stands.
  if (stopped) {
    w->crowd->resetMoveTarget(crowdIndex_);
    moveRequested_ = false;
  } else if (hasDestination_ && !arrived_)
    m->requestMove(*w, *this);
}

void NavMeshAgent::resetPath() {
  hasDestination_ = false;
  arrived_ = false;
  moveRequested_ = false;
  auto* m = Engine::currentModule<NavModule>();
  NavWorld* w = m ? m->worldById(worldId_) : nullptr;
  if (w && crowdIndex_ >= 0) w->crowd->resetMoveTarget(crowdIndex_);
}

bool NavMeshAgent::warp(const glm::vec3& position) {
  auto* m = Engine::currentModule<NavModule>();
  NavWorld* w = m ? m->worldById(worldId_) : nullptr;
  if (!w || w->state != NavWorld::State::Ready) {
    if (updatePosition) node()->setPosition(position);
    return false;
  }
  // The order matters: unplace gives the old crowd slot back before place takes a new one, and
  // place searches from the node's position, so the node must move first. A destination not yet
  // reached is requested again by place.
  m->unplace(*w, *this);
  node()->setPosition(position);
  m->place(*w, *this);
  return isOnNavMesh();
}

// Where the crowd has the agent. With updatePosition off the node does not follow, so the two can
// drift apart.
glm::vec3 NavMeshAgent::simulatedPosition() const {
  auto* m = Engine::currentModule<NavModule>();
  NavWorld* w = m ? m->worldById(worldId_) : nullptr;
  if (!w || crowdIndex_ < 0) return node()->position();
  return toVec(w->crowd->getAgent(crowdIndex_)->npos);
}

glm::vec3 NavMeshAgent::velocity() const {
  auto* m = Engine::currentModule<NavModule>();
  NavWorld* w = m ? m->worldById(worldId_) : nullptr;
  if (!w || crowdIndex_ < 0) return glm::vec3(0);
  return toVec(w->crowd->getAgent(crowdIndex_)->vel);
}

// Measures to meshTarget_, the point on the mesh nearest the destination, once the agent is in the
// crowd; before that it is the straight line from the node to the destination as given.
float NavMeshAgent::remainingDistance() const {
  if (!hasDestination_) return 0;
  auto* m = Engine::currentModule<NavModule>();
  NavWorld* w = m ? m->worldById(worldId_) : nullptr;
  if (!w || crowdIndex_ < 0) return glm::distance(node()->position(), destination_);
  const dtCrowdAgent* ag = w->crowd->getAgent(crowdIndex_);
  const glm::vec3 pos = toVec(ag->npos), target = meshTarget_;
  if (arrived_) return 0;
  // While the path is still being planned there are no corners to follow, so the straight line
  // stands in.
  if (ag->targetState != DT_CROWDAGENT_TARGET_VALID || ag->ncorners == 0) return glm::distance(pos, target);
  // Along the corners the crowd steers by, then straight on when the path goes further.
  float total = 0;
  glm::vec3 from = pos;
  for (int i = 0; i < ag->ncorners; ++i) {
    const glm::vec3 corner = toVec(&ag->cornerVerts[i * 3]);
    total += glm::distance(from, corner);
    from = corner;
  }
  // The crowd knows only the next few corners. With corners 3 m and then 4 m further on and a
  // target 5 m past the last, the result is 12 m; if the last corner is the path's end, it is 7 m.
  if (!(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) total += glm::distance(from, target);
  return total;
}

// ---- The module's side --------------------------------------------------------------------

int NavModule::filterFor(NavWorld& w, int32_t mask) {
  // Agents with the same mask share one filter, and a slot once taken is not given back here, so
  // the limit counts the distinct masks a world has seen, not its agents.
  for (int i = 0; i < w.filtersUsed; ++i)
    if (w.filterMasks[i] == mask) return i;
  if (w.filtersUsed == DT_CROWD_MAX_QUERY_FILTER_TYPE) {
    if (!w.filterWarned)
      log::error("navigation: scene \"" + w.sceneName + "\" uses more than " +
                 std::to_string(DT_CROWD_MAX_QUERY_FILTER_TYPE) + " area masks; the rest walk every area");
    w.filterWarned = true;
    return 0;
  }
  const int i = w.filtersUsed++;
  w.filterMasks[i] = mask;
  // A polygon passes when it shares a bit with the mask: mask 5 admits areas 0 and 2, and -1
  // becomes 0xffff, which admits all 16.
  w.crowd->getEditableFilter(i)->setIncludeFlags(static_cast<unsigned short>(mask & 0xffff));
  return i;
}

// Sends the settings to the crowd only when one of these five fields differs from what was last
// sent, so code may change them at any time and the next fixed step picks it up. stoppingDistance
// and angularSpeed are not compared because writeBack reads them directly.
void NavModule::syncParams(NavWorld& w, NavMeshAgent& a, bool force) {
  if (!force && a.sentSpeed_ == a.speed && a.sentAcceleration_ == a.acceleration && a.sentRadius_ == a.radius &&
      a.sentHeight_ == a.height && a.sentMask_ == a.areaMask)
    return;
  a.sentSpeed_ = a.speed;
  a.sentAcceleration_ = a.acceleration;
  a.sentRadius_ = a.radius;
  a.sentHeight_ = a.height;
  a.sentMask_ = a.areaMask;
  if (a.crowdIndex_ < 0) return;
  const dtCrowdAgentParams p = paramsOf(a, filterFor(w, a.areaMask));
  w.crowd->updateAgentParameters(a.crowdIndex_, &p);
}

void NavModule::place(NavWorld& w, NavMeshAgent& a) {
  const glm::vec3 start = a.node()->position();
  const int filter = filterFor(w, a.areaMask);
  const float extents[3] = {kPlacementRadius, std::max(a.height, 1.0f), kPlacementRadius};
  dtPolyRef ref = 0;
  float nearest[3];
  const float startF[3] = {start.x, start.y, start.z};
  w.query->findNearestPoly(startF, extents, w.crowd->getFilter(filter), &ref, nearest);
  // The search area is a box, whose corners lie further out than the radius. A point 1.8 m off
  // along both x and z is inside the box but about 2.55 m away, so it is refused.
  if (!ref || horizontalDistance(start, toVec(nearest)) > kPlacementRadius) {
    log::error("navigation: NavMeshAgent on \"" + a.node()->path() + "\" in scene \"" + w.sceneName + "\" starts at " +
              vecText(start) + ", off the mesh (nothing within " + std::to_string(static_cast<int>(kPlacementRadius)) +
              " m); it stays off until enabled again");
    return;
  }
  syncParams(w, a, true);  // records what was sent; the agent is not in the crowd yet
  const dtCrowdAgentParams p = paramsOf(a, filter);
  const int index = w.crowd->addAgent(nearest, &p);
  if (index < 0) {
    log::error("navigation: scene \"" + w.sceneName + "\" has more than " + std::to_string(NavWorld::kMaxAgents) +
               " agents on its mesh; \"" + a.node()->path() + "\" stays off it");
    return;
  }
  // Set before the request below, since requestMove finds the agent in the crowd by this index.
  a.crowdIndex_ = index;
  if (a.updatePosition) a.node()->setPosition(toVec(nearest));
  if (a.hasDestination_ && !a.stopped_ && !a.arrived_) requestMove(w, a);
}

// Keeps the destination, so a later place can take the walk up again. The crowd may already be
// gone, and then only the agent's own state is reset.
void NavModule::unplace(NavWorld& w, NavMeshAgent& a) {
  if (a.crowdIndex_ >= 0 && w.crowd) w.crowd->removeAgent(a.crowdIndex_);
  a.crowdIndex_ = -1;
  a.moveRequested_ = false;
}

// The agent must already have a crowd index. The target is looked for up to 4 m sideways and 8 m
// up or down, through the agent's own filter, so it lands on an area the agent may walk.
bool NavModule::requestMove(NavWorld& w, NavMeshAgent& a) {
  const dtCrowdAgent* ag = w.crowd->getAgent(a.crowdIndex_);
  const float target[3] = {a.destination_.x, a.destination_.y, a.destination_.z};
  dtPolyRef ref = 0;
  float nearest[3];
  w.query->findNearestPoly(target, kDestinationExtents, w.crowd->getFilter(ag->params.queryFilterType), &ref, nearest);
  if (!ref) return false;
  a.meshTarget_ = toVec(nearest);
  a.arrived_ = false;
  a.moveRequested_ = w.crowd->requestMoveTarget(a.crowdIndex_, ref, nearest);
  return a.moveRequested_;
}

void NavModule::writeBack(NavWorld& w, NavMeshAgent& a, float dt) {
  const dtCrowdAgent* ag = w.crowd->getAgent(a.crowdIndex_);
  Node* node = a.node();
  // Arrival is judged only on a finished path. A stoppingDistance of 0 still arrives within 0.05
  // m, since the crowd need not stop exactly on the point.
  if (a.hasDestination_ && !a.stopped_ && !a.arrived_ && ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
      a.remainingDistance() <= std::max(a.stoppingDistance, kArrivalDistance)) {
    // moveRequested_ stays set, so sending the same destination again returns early in
    // setDestination and does not undo the arrival.
    a.arrived_ = true;
    w.crowd->resetMoveTarget(a.crowdIndex_);
  }
  if (a.updatePosition) node->setPosition(toVec(ag->npos));
  if (!a.updateRotation) return;
  const float vx = ag->vel[0], vz = ag->vel[2];
  // Below 0.1 m/s (0.01 is its square) the direction of travel means little, so the node keeps its
  // heading and does not twitch while standing.
  if (vx * vx + vz * vz < 0.01f) return;
  const glm::vec3 forward = node->forward();
  const float current = glm::degrees(std::atan2(forward.x, forward.z));
  const float wanted = glm::degrees(std::atan2(vx, vz));
  // Takes the short way round: from 170 to -170 degrees the plain difference is -340, which
  // becomes a turn of 20.
  float delta = std::remainder(wanted - current, 360.0f);
  // The most the node may turn in this step: 120 degrees a second over 0.02 s is 2.4 degrees. A
  // negative speed counts as 0, since clamp needs its lower bound not above its upper.
  const float step = std::max(a.angularSpeed, 0.0f) * dt;
  delta = std::clamp(delta, -step, step);
  const glm::vec3 up(0, 1, 0);
  // With updateUpAxis the rotation is replaced by a pure heading, which stands the node upright;
  // without it the turn is added about the world's up axis and any tilt stays.
  if (a.updateUpAxis)
    node->setRotation(glm::angleAxis(glm::radians(current + delta), up));
  else
    node->setRotation(glm::angleAxis(glm::radians(delta), up) * node->rotation());
}

// Settings go in first, then the whole crowd moves once, then results come out, so every agent
// steers by this step's settings and is read only after all have moved. An agent that is gone or
// off the mesh is passed over, and a world with none on its mesh skips the update.
void NavModule::fixedStep(double fixedDelta) {
  const float dt = static_cast<float>(fixedDelta);
  for (auto& world : worlds_) {
    NavWorld& w = *world;
    if (w.state != NavWorld::State::Ready || !w.crowd) continue;
    bool any = false;
    for (auto& ref : w.agents)
      if (NavMeshAgent* a = ref.get(); a && a->crowdIndex_ >= 0) {
        syncParams(w, *a, false);
        any = true;
      }
    if (!any) continue;
    w.crowd->update(dt, nullptr);
    for (auto& ref : w.agents)
      if (NavMeshAgent* a = ref.get(); a && a->crowdIndex_ >= 0) writeBack(w, *a, dt);
  }
}

}  // namespace platform::nav
