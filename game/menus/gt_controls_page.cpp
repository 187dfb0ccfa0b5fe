/*
 * Rebuilds the three columns of the controls screen from the bindings table on each enable.
 */
#include "game/menus/gt_controls_page.h"

#include <string>

#include "platform/input/bindings.h"

void GTControlsPage::onEnable() {
  std::string actions, keys, pad;
  for (const auto& row : platform::Input::bindings()) {
    // Chosen once per row, before the row is added, so all three columns break at the same place.
    const char* line = actions.empty() ? "" : "\n";
    actions += line + std::string(row.does);
    keys += line + platform::Input::keysText(row);
    pad += line + platform::Input::padText(row);
  }
  if (auto* t = actionsText.get()) t->text = actions;
  if (auto* t = keysText.get()) t->text = keys;
  if (auto* t = padText.get()) t->text = pad;
}
