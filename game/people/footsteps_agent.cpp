/*
 * Lays a trail of footprints by sending a nav agent towards an end point and putting down a print
 * at its pose every `timeF` seconds. The public start methods settle the agent and the start
 * point, then meet in startTrail, which resets the old trail, places the agent and launches the
 * placeFootstep routine. The prints are children of `binFoots`, hidden and reused from `index` 0
 * instead of being destroyed. update ends the trail near the end point, and can also show and
 * remove one trail along with a level.
 */
#include "game/people/footsteps_agent.h"

#include <cmath>
#include <optional>
#include <string>

#include <glm/geometric.hpp>

#include "game/state/ve_level_parameters.h"
#include "platform/core/log.h"
#include "platform/core/scene_data.h"
#include "platform/core/time.h"
#include "platform/nav/nav.h"

using platform::Node;
using platform::nav::NavMeshAgent;

void footsteps_agent::fields(platform::FieldVisitor& v) {
  v("navAgent", navAgent);
  v("startPos", startPos);
  v("endPos", endPos);
  v("binFoots", binFoots);
  v("footPrefab", footPrefab);
  v("timeF", timeF);
  v("qFilter", qFilter);
  v("anotherAgent", anotherAgent);
  v("listAgents", listAgents);
  v("offsetPlayerPosition", offsetPlayerPosition);
  v("autoStartLevel", autoStartLevel);
}

void footsteps_agent::inspect(platform::FieldVisitor& v) {
  fields(v);
  v("index", index);
  bool running = trailRunning();
  v("trailRunning", running);
}

// Goes once from Waiting to Shown to Done and never back, so a component shows at most one
// automatic trail. Without `autoStartLevel` it does nothing.
void footsteps_agent::followTheLeg() {
  VELevelParameters* level = autoStartLevel.get();
  if (!level || legTrail_ == LegTrail::Done) return;
  const bool played = VELevelParameters::instance.get() == level && level->node()->activeInHierarchy();
  if (legTrail_ == LegTrail::Waiting) {
    if (!played) return;
    // Set before the positions are checked, so a missing one is logged once and not on every
    // frame.
    legTrail_ = LegTrail::Shown;
    if (!startPos) startPos = level->_playerPos;
    if (startPos && endPos)
      letsStart123(startPos->position(), endPos->position());
    else
      platform::log::error(describe() + " on " + node()->path() + ": autoStartLevel: " +
                           (startPos ? "endPos" : "startPos") + " is not set; no trail");
    return;
  }
  const platform::Node* onFoot = level->_playerFootPrints.get();
  // The trail stays while the level is played and its footprints node is active. A level without
  // that node keeps the trail until it is no longer played.
  if (played && (!onFoot || onFoot->activeInHierarchy())) return;
  legTrail_ = LegTrail::Done;
  undoAllFoots();
}

void footsteps_agent::update() {
  followTheLeg();
  NavMeshAgent* a = navAgent.get();
  Node* end = endPos.get();
  if (!a || !end) return;
  if (glm::distance(a->node()->position(), end->position()) < kEndDistance) {
    a->setStopped(true);
    // Ends the laying of prints but leaves those already down visible; only undoAllFoots hides
    // them.
    stopAllRoutines();
  }
}

// Chooses by height alone, which picks the agent on the matching level. For a position at height
// 2, agents at 0 and 3 differ by 2 and 1, so the second wins if the limit allows it. A tie keeps
// the earlier agent, and a difference equal to the limit is refused.
bool footsteps_agent::assignAgent(const glm::vec3& pos) {
  float best = kMaxHeightDifference;
  NavMeshAgent* chosen = nullptr;
  for (const auto& ref : listAgents) {
    NavMeshAgent* a = ref.get();
    if (!a) continue;
    const float d = std::fabs(a->node()->position().y - pos.y);
    if (d < best) {
      chosen = a;
      best = d;
    }
  }
  // Also overwritten when nothing fits: the old agent is dropped, and update then has no agent to
  // stop.
  navAgent = chosen;
  if (!chosen) {
    platform::log::error(describe() + " on " + node()->path() + ": listAgents: no agent within " +
                         std::to_string(static_cast<int>(kMaxHeightDifference)) + " m of height " +
                         std::to_string(pos.y) + "; no trail");
    return false;
  }
  chosen->setStopped(true);
  return true;
}

// Hides the prints without destroying them and leaves `index` alone; reset is what rewinds it.
// stopAllRoutines ends a pending GT5 as well as the trail.
void footsteps_agent::undoAllFoots() {
  if (NavMeshAgent* a = navAgent.get(); a && a->node()->activeInHierarchy()) a->setStopped(true);
  stopAllRoutines();
  chain_ = 0;
  if (Node* bin = binFoots.get())
    for (const auto& child : bin->children()) child->setActive(false);
}

void footsteps_agent::reset() {
  index = 0;
  undoAllFoots();
}

// The caller must have an agent chosen. A null start leaves the agent where it stands. The node is
// switched off before it is moved, so that switching it on again places the agent at the new
// point.
void footsteps_agent::startTrail(const glm::vec3* start, const TrailOptions& options) {
  NavMeshAgent* a = navAgent.get();
  if (!a) return;
  Node* agentNode = a->node();
  agentNode->setActive(false);
  reset();  // the agent is not stopped here: its node is inactive
  if (options.driveNode) a->updatePosition = a->updateRotation = a->updateUpAxis = true;
  if (start) agentNode->setPosition(*start);
  agentNode->setActive(true);  // enabling again snaps the agent to the start
  if (options.timeScaleOneAfterPlacing) platform::Time::setTimeScale(1);
  if (options.resume) a->setStopped(false);
  // Sent only after the node is active again at its start, so the path is planned from there.
  if (Node* end = endPos.get()) a->setDestination(end->position());
  chain_ = startRoutine(placeFootstep());
}

void footsteps_agent::letsStart123() {
  platform::Time::setTimeScale(0);
  reset();  // before the choice: this stops the previous agent while it is still active
  // With a start point the agent is chosen anew by height. Without one the current agent is kept,
  // and only if there is none is one sought near height 0.
  const bool chosen = startPos ? assignAgent(startPos->position()) : (navAgent.get() != nullptr || assignAgent(glm::vec3(0)));
  if (!chosen) {
    // Undoes the freeze above, since startTrail, which would set the scale back, is not reached.
    platform::Time::setTimeScale(1);
    return;
  }
  std::optional<glm::vec3> start;
  // Starts 1 above the marker: (4, 2, 7) becomes (4, 3, 7).
  if (Node* s = startPos.get()) start = s->position() + glm::vec3(0, 1, 0);
  startTrail(start ? &*start : nullptr, {.driveNode = false, .resume = true, .timeScaleOneAfterPlacing = true});
}

// Chooses the agent first, so a failure leaves the end marker where it was. An `endPos` that is
// already set is moved to `end`, not replaced.
void footsteps_agent::letsStart123(const glm::vec3& start, const glm::vec3& end) {
  if (!assignAgent(start)) return;
  if (!ggg) ggg = Node::create("gggPOS");
  ggg->setPosition(start);
  if (!endPos) endPos = Node::create("footsteps end");  // a trail needs an end to walk to
  endPos->setPosition(end);
  startTrail(&start, {});
}

void footsteps_agent::letsStart(const glm::vec3& end) {
  VELevelParameters* level = VELevelParameters::instance.get();
  Node* car = level ? level->_carPos.get() : nullptr;
  Node* s = startPos.get();
  if (!car || !s) {
    platform::log::error(describe() + " on " + node()->path() + ": letsStart: " +
                         (!car ? "the level has no _carPos" : "startPos is not set") + "; no trail");
    return;
  }
  // WaitForSeconds counts scaled time, so at 10 a `timeF` of 0.5 passes in 0.05 real seconds.
  platform::Time::setTimeScale(10);
  s->setPosition(car->position() + offsetPlayerPosition);
  const glm::vec3 start = s->position();
  if (!assignAgent(start)) return;
  if (Node* e = endPos.get()) e->setPosition(end);
  startTrail(&start, {});
}

void footsteps_agent::myStart() {
  platform::Time::setTimeScale(10);
  if (!navAgent) {
    platform::log::error(describe() + " on " + node()->path() + ": myStart: no agent chosen yet; no trail");
    return;
  }
  const Node* s = startPos.get();
  const glm::vec3 start = s ? s->position() : navAgent->node()->position();
  // Reuses the current agent without a new choice by height, and leaves its stopped flag as it is.
  startTrail(&start, {.resume = false});
}

void footsteps_agent::setSpeed(float spd) {
  if (NavMeshAgent* a = navAgent.get()) a->speed = spd;
}

// Sets the end at once and the start when a level exists, but launches no trail. Starting a trail
// before GT5 is done cancels it, because reset stops all routines.
void footsteps_agent::goToThisTransform123(Node* TT) {
  endPos = TT;
  startRoutine(GT5());
}

platform::Routine footsteps_agent::GT5() {
  co_await platform::WaitUntil{[] { return VELevelParameters::instance.get() != nullptr; }};
  if (VELevelParameters* level = VELevelParameters::instance.get()) startPos = level->_playerPos;
}

platform::Routine footsteps_agent::placeFootstep() {
  // One routine for the whole chain: the same footprints as one routine per footprint,
  // without a new coroutine frame every timeF.
  for (;;) {
    // The wait comes first, so the first print appears `timeF` after the start. The Refs are
    // checked after it because either node may be destroyed meanwhile.
    co_await platform::WaitForSeconds{timeF};
    if (!binFoots || !navAgent) {
      platform::log::error(describe() + " on " + node()->path() + ": " + (binFoots ? "navAgent" : "binFoots") +
                           ": gone; the trail ends");
      co_return;
    }
    if (!layFootprint()) co_return;
  }
}

// Relies on placeFootstep having checked `binFoots` and `navAgent`. False ends the trail.
bool footsteps_agent::layFootprint() {
  Node* bin = binFoots.get();
  Node* agentNode = navAgent->node();
  const glm::vec3 position = agentNode->position();
  const glm::quat rotation = agentNode->rotation();
  // Reuses the pooled print at this position if there is one. With 20 in the pool, index 20 finds
  // none, so "Foot20" is created under the same parent and is there for the next trail.
  Node* foot = bin->child(static_cast<size_t>(index));
  if (!foot) {
    const Node* prefab = footPrefab.get();
    if (!prefab) {
      platform::log::error(describe() + " on " + node()->path() +
                           ": footPrefab: not set, and the pool holds only " + std::to_string(bin->childCount()) +
                           " footprints; the trail ends");
      return false;
    }
    foot = platform::scene_data::instantiate(*prefab, bin);
    if (!foot) return false;
    foot->setName("Foot" + std::to_string(index));
  }
  foot->setActive(true);
  foot->setPosition(position);
  foot->setRotation(rotation);
  ++index;
  return true;
}
