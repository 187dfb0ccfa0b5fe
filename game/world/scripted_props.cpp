/*
 * Drives three independent props: an airplane shown on a checkpoint event, a ragdoll that is
 * frozen until released, and shared materials painted for the chosen vehicle. The ragdoll uses one
 * routine for both directions, freezing on awake and letting go in DisableComponents(). The
 * painter reads the vehicle index from the preferences on start, and changeColor() and
 * changeTexture() each check it against their own table before repaint() touches a material.
 */
#include "game/world/scripted_props.h"

#include <string>
#include <vector>

#include "game/level/check_points_script.h"
#include "game/state/gt_constants.h"
#include "game/world/active_hierarchy.h"
#include "platform/anim/animator.h"
#include "platform/core/collider.h"
#include "platform/core/log.h"
#include "platform/nav/nav.h"
#include "platform/physics/colliders.h"
#include "platform/prefs/prefs.h"
#include "platform/render/render_data.h"

void ActiveAirplaneAnim::onEnable() {
  // The connection is kept so that onDisable() can end it; a disabled prop then no longer hears
  // the event.
  onStartAnim_ = CheckPointsScript::OnStartAnim.connect(this, &ActiveAirplaneAnim::startAnim);
}

void ActiveAirplaneAnim::onDisable() { onStartAnim_.disconnect(); }

void ActiveAirplaneAnim::startAnim() {
  if (auto* plane = airplane.get())
    plane->setActive(true);
  else
    platform::log::error(describe() + " on " + node()->path() + ": airplane: not set");
}

void AccidentScript::awake() {
  instance = this;
  disableRagdoll(*node(), true);
}

// Bodies on nodes without a collider keep their flag, and so do those under inactive children,
// which the walk skips.
void AccidentScript::disableRagdoll(platform::Node& trans, bool val) {
  // Gathers the paths during the walk, so one call logs one error however many nodes lack a body.
  std::string bodiless;
  world::eachActive(trans, [&](platform::Node& n) {
    if (!n.getComponent<platform::Collider>()) return;
    if (auto* body = n.getComponent<platform::Rigidbody>())
      body->isKinematic = val;
    else
      bodiless += (bodiless.empty() ? "" : ", ") + n.path();
  });
  if (!bodiless.empty())
    platform::log::error(describe() + " on " + trans.path() +
                         ": every collider of a ragdoll needs a Rigidbody on its node; none on " + bodiless);
}

// The bodies are released through the whole active hierarchy, but the agent and the animator are
// looked up on `trans` alone.
void AccidentScript::DisableComponents(platform::Node& trans) {
  disableRagdoll(trans, false);
  // A navigating figure lets go of its agent too, or the crowd would keep placing the node.
  if (auto* agent = trans.getComponent<platform::nav::NavMeshAgent>()) agent->setEnabled(false);
  if (auto* animator = trans.getComponent<platform::Animator>()) animator->Play("idle");
}

void ChangeBusMaterial::start() {
  const int32_t index = platform::PlayerPrefs::GetInt(GTConstants::kKEYSELECTEDVEHICAL, 0);
  if (useColor) changeColor(index);
  if (useTexture) changeTexture(index);
}

// Materials are looked up by name on each call, and a missing one doesn't stop the rest from being
// painted.
template <class Paint>
void ChangeBusMaterial::repaint(Paint&& paint) {
  for (const auto& name : mats) {
    if (auto material = platform::findMaterial(name))
      paint(*material);
    else
      platform::log::error(describe() + " on " + node()->path() + ": mats: no material \"" + name + "\"");
  }
}

namespace {
// Entry `index` of the livery table `field`, or null with one logged error naming it.
template <class T>
const T* liveryEntry(const ChangeBusMaterial& livery, const std::vector<T>& table, const char* field, int32_t index) {
  // The pointer leads into the caller's table, so use it before that table changes. With 3
  // entries, index 3 is refused and logged.
  if (index >= 0 && static_cast<size_t>(index) < table.size()) return &table[static_cast<size_t>(index)];
  platform::log::error(livery.describe() + " on " + livery.node()->path() + ": " + field + ": no entry for vehicle " +
                       std::to_string(index) + " (it holds " + std::to_string(table.size()) + ")");
  return nullptr;
}
}  // namespace

// The entry is fetched first, so a bad index logs one error and leaves the materials as they were.
void ChangeBusMaterial::changeColor(int32_t index) {
  if (const auto* color = liveryEntry(*this, colors, "colors", index))
    repaint([&](platform::Material& m) { m.color = *color; });
}

void ChangeBusMaterial::changeTexture(int32_t index) {
  if (const auto* texture = liveryEntry(*this, textures, "textures", index))
    repaint([&](platform::Material& m) { m.mainTexture = *texture; });
}
