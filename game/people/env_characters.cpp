/*
 * Places a crowd at its markers, and drives single pedestrians that walk a loop, watch for others
 * or stop at a trigger. For a pedestrian, start launches a short delayed setup that fetches the
 * components and builds the waypoint list, and update then picks walking or watching by type on
 * every frame. `index` and `walkingPoints` link the setup to the walk. The animator fetched there
 * serves the watcher and the trigger handler.
 */
#include "game/people/env_characters.h"

#include <glm/geometric.hpp>

#include "game/people/people_common.h"
#include "game/state/gt_constants.h"
#include "platform/anim/animator.h"
#include "platform/core/collider.h"
#include "platform/core/log.h"
#include "platform/nav/nav.h"

using platform::Node;
using platform::nav::NavMeshAgent;

// ---- EnvCharactersScript --------------------------------------------------------------------

void EnvCharactersScript::start() {
  for (size_t i = 0; i < _Characters.size(); ++i) {
    Node* character = _Characters[i].get();
    if (!character) continue;
    // With 5 characters and 3 markers, characters 3 and 4 get no marker and are logged.
    Node* marker = i < _Positions.size() ? _Positions[i].get() : nullptr;
    if (!marker) {
      platform::log::error(describe() + " on " + node()->path() + ": _Positions[" + std::to_string(i) +
                           "]: no marker for " + character->path() + "; it stays where it is");
      continue;
    }
    people::placeAt(*character, marker->position());
    character->setRotation(marker->rotation());
  }
}

// ---- EnvironmentCharactersBehaviourScript -----------------------------------------------------

const char* EnvironmentCharactersBehaviourScript::stateName(int32_t animation) {
  // Takes a plain integer, so a value outside the enumeration falls through to the empty name.
  switch (animation) {
    case walk_fwd: return "walk_fwd";
    case lookingdown: return "lookingdown";
    case talking: return "talking";
    case idle: return "idle";
  }
  return "";
}

void EnvironmentCharactersBehaviourScript::fields(platform::FieldVisitor& v) {
  v("currentType", currentType);
  v("firstAnimation", firstAnimation);
  v("secondAnimation", secondAnimation);
  v("thirdAnimation", thirdAnimation);
  v("DontStart", DontStart);
  v("index", index);
  v("pointz", pointz);
  v("charNo", charNo);
  v("distance", distance);
  v("eyeSightObject", eyeSightObject);
  v("rayLength", rayLength);
  v("myLayer", myLayer);
}

void EnvironmentCharactersBehaviourScript::inspect(platform::FieldVisitor& v) {
  fields(v);
  int32_t points = walkingPointsBuilt ? static_cast<int32_t>(walkingPoints.size()) : -1;
  v("walkingPoints", points);  // -1: never built
  std::optional<std::string> seen;
  if (vision && vision->collider && vision->collider->node()) seen = vision->collider->node()->path();
  v("vision", seen);
}

void EnvironmentCharactersBehaviourScript::start() { startRoutine(startWalking()); }

platform::Routine EnvironmentCharactersBehaviourScript::startWalking() {
  co_await platform::WaitForSeconds{0.01};
  anim = getComponent<platform::Animator>();
  agent = getComponent<NavMeshAgent>();
  // Comes after the components are fetched, because watch needs the animator.
  if (currentType == type2) co_return;  // the watcher never walks
  // Lets update call walk from now on. If the list stays empty, walk finds no target and returns.
  DontStart = false;
  Initialize_Pointz();
  Node* first = walkingPoints.empty() ? nullptr : walkingPoints[0].get();
  NavMeshAgent* a = agent.get();
  if (!first || !a) {
    if (!a) people::missingAgent(*this);
    co_return;
  }
  // Off and on again, so the agent snaps to the first waypoint instead of walking there.
  a->setEnabled(false);
  node()->setPosition(first->position());
  a->setEnabled(true);
  if (Node* target = people::point(walkingPoints, index)) a->setDestination(target->position());
}

void EnvironmentCharactersBehaviourScript::Initialize_Pointz() {
  // A negative `charNo` is turned into the child count, one past the last child, so the lookup
  // finds nothing: -1 with 4 children asks for child 4.
  Node* group = pointz ? pointz->child(static_cast<size_t>(charNo < 0 ? pointz->childCount() : charNo)) : nullptr;
  if (!group) {
    platform::log::info("not found!");
    return;
  }
  // Cleared first so that a second call replaces the list instead of doubling it. A missing group
  // returns above and keeps the old list.
  walkingPoints.clear();
  for (const auto& child : group->children()) walkingPoints.emplace_back(child.get());
  walkingPointsBuilt = true;
}

void EnvironmentCharactersBehaviourScript::setDestinationIndex() {
  // With 4 waypoints the index goes 2, 3, 0. An empty list or a single waypoint gives 0.
  index = index + 1 < static_cast<int32_t>(walkingPoints.size()) ? index + 1 : 0;
}

void EnvironmentCharactersBehaviourScript::update() {
  if (currentType == type2)
    watch();
  else if (!DontStart)
    walk();
}

void EnvironmentCharactersBehaviourScript::walk() {
  Node* target = people::point(walkingPoints, index);
  NavMeshAgent* a = agent.get();
  if (!target || !a) return;
  // Sent before the arrival test, so an index advanced below takes effect on the next frame.
  a->setDestination(target->position());
  if (people::arrived(*node(), *target)) setDestinationIndex();
}

void EnvironmentCharactersBehaviourScript::watch() {
  Node* eye = eyeSightObject.get();
  if (!eye) return;
  // The result is kept for inspect as well as for the checks below. The default mask of -1 becomes
  // all 32 bits set, which takes in every layer.
  vision = platform::Physics::Raycast(eye->position(), eye->forward(), rayLength, static_cast<uint32_t>(myLayer), true);
  if (!vision || !vision->collider || !vision->collider->node()) return;
  if (!vision->collider->node()->compareTag(people::kTagEnvCharacters)) return;
  if (auto* animator = anim.get()) animator->Play(stateName(secondAnimation));
}

void EnvironmentCharactersBehaviourScript::onTriggerEnter(platform::Collider& other) {
  if (currentType != type3 || !other.node() || !other.node()->compareTag(GTConstants::kTagPlayAnimation)) return;
  if (auto* animator = anim.get()) animator->Play(stateName(thirdAnimation));
  // walk keeps sending destinations after this, but at speed 0 the agent makes no headway, and
  // nothing in this class raises the speed again.
  if (auto* a = agent.get()) a->speed = 0;
}
