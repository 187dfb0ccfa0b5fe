/*
 * Drives the pedestrians by giving each one's NavMeshAgent a waypoint position as its destination.
 * Two of them then test each frame for arrival and change `index`, which selects the next
 * waypoint; the third sets its course once. A node without an agent logs one error at start and
 * stays put.
 */
#include "game/people/walkers.h"

#include "game/people/people_common.h"
#include "game/state/ve_level_parameters.h"
#include "platform/anim/animator.h"
#include "platform/core/time.h"
#include "platform/nav/nav.h"

using platform::Node;
using platform::nav::NavMeshAgent;

// ---- RandomWalk -------------------------------------------------------------------------------

void RandomWalk::start() { startRoutine(waitForTheLevel()); }

platform::Routine RandomWalk::waitForTheLevel() {
  co_await platform::WaitUntil{[] { return VELevelParameters::instance.get() != nullptr; }};
  // Lets update() through. Nothing below suspends, so the rest of this set-up finishes before
  // update() can run.
  DontStart = false;
  anim = getComponent<platform::Animator>();
  agent = getComponent<NavMeshAgent>();
  NavMeshAgent* a = agent.get();
  if (!a) {
    people::missingAgent(*this);
    co_return;
  }
  if (Node* first = people::point(walkingPoints, 0)) people::placeAt(*node(), first->position());
  if (Node* target = people::point(walkingPoints, index)) a->setDestination(target->position());
  if (auto* animator = anim.get()) animator->SetBool("walk", a->remainingDistance() > 1.0f);
}

void RandomWalk::update() {
  Node* target = people::point(walkingPoints, index);
  NavMeshAgent* a = agent.get();
  if (DontStart || !target || !a) return;
  a->setDestination(target->position());
  // The new index takes effect on the next frame, since this frame's destination is already sent.
  // Starting at 3, the targets run 3, 2, 1, 0, 1.
  if (people::arrived(*node(), *target)) setDestinationIndex();
}

// ---- WalkingAround ----------------------------------------------------------------------------

void WalkingAround::start() {
  agent = getComponent<NavMeshAgent>();
  NavMeshAgent* a = agent.get();
  if (!a) {
    people::missingAgent(*this);
    return;
  }
  if (Node* target = people::point(_WalkingPoints, index)) a->setDestination(target->position());
}

void WalkingAround::update() {
  // The step length, not the frame's: the counter is a count of frames in step units.
  timee += static_cast<float>(platform::Time::fixedDeltaTime());
  Node* target = people::point(_WalkingPoints, index);
  if (!target || !people::arrived(*node(), *target)) return;
  // At 0.02 a frame, 1.3 takes about 65 frames.
  if (timee > kTurnBackSeconds) setDestinationIndex();
  NavMeshAgent* a = agent.get();
  // Looked up again because the flip above may have changed `index`; `target` still holds the
  // point just reached.
  if (Node* next = people::point(_WalkingPoints, index); next && a) a->setDestination(next->position());
}

// ---- WalkToAPoint -----------------------------------------------------------------------------

void WalkToAPoint::start() {
  agent = getComponent<NavMeshAgent>();
  anim = getComponent<platform::Animator>();
  NavMeshAgent* a = agent.get();
  if (!a) {
    people::missingAgent(*this);
    return;
  }
  if (Node* t = target.get()) a->setDestination(t->position());
}
