// Presses the first live button labelled `label`, as a player's tap would after the layout.
// For benchmarks that start a level the way a player does.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace bench {
inline bool pressButton(std::string_view label) {
  std::vector<platform::Button*> buttons;
  platform::SceneManager::findObjectsOfType(buttons);
  for (auto* b : buttons)
    if (auto* text = platform::buttonLabel(*b->node()); text && text->text == label) return b->click();
  return false;
}
}  // namespace bench
