/*
 * Shows, turns and paints the garage model each frame from the state of the controller's panel,
 * and does no more than hide the view while that panel is closed.
 */
#include "game/menus/garage_stand.h"

#include <glm/gtc/quaternion.hpp>

#include "game/menus/vehical_selection_controller.h"
#include "platform/core/time.h"

void GarageStand::update() {
  const auto* c = controller.get();
  const bool open = c && c->node()->activeInHierarchy();
  auto* v = view.get();
  if (v && v->activeSelf() != open) v->setActive(open);
  if (!open) return;
  if (auto* t = turntable.get()) {
    const float turn = glm::radians(degreesPerSecond * static_cast<float>(platform::Time::unscaledDeltaTime()));
    t->setLocalRotation(glm::angleAxis(turn, glm::vec3(0, 1, 0)) * t->localRotation());
  }
  const auto index = static_cast<size_t>(c->vehicalIndex);
  // The sign is tested on vehicalIndex itself, since the cast turns -1 into a huge value.
  if (auto* b = body.get(); b && c->vehicalIndex >= 0 && index < colors.size()) b->material().color = colors[index];
}
