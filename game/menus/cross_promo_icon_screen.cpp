#include "game/menus/cross_promo_icon_screen.h"

#include <vector>

#include "platform/core/log.h"
#include "platform/ui/ui.h"
#include "sdk/ads/cross_promo_client_controller.h"

void CrossPromoIconScreen::onEnable() { placing_ = startRoutine(placeNextFrame()); }

platform::Routine CrossPromoIconScreen::placeNextFrame() {
  // A frame later: the widget of a scene loading with this screen has then started (which
  // hides it until its list arrives) and placing it now would be undone.
  co_await platform::NextFrame{};
  placing_ = 0;
  auto* icon = CrossPromoClientController::Instance();
  if (!icon) co_return;
  if (screen < 0 || static_cast<size_t>(screen) >= icon->_crossPromoModel.size()) {
    platform::log::error(describe() + ": screen " + std::to_string(screen) + " has no model in the icon widget (" +
                         std::to_string(icon->_crossPromoModel.size()) + " models)");
    co_return;
  }
  icon->ShowIcons(screen);
  // On the gameplay screen the icon sits on the HUD while the player drives: like PAUSE it is
  // left to the pointer, so the arrows and Space keep driving (platform/ui/focus.h).
  std::vector<platform::Button*> buttons;
  icon->node()->getComponentsInChildren(buttons, true);
  for (auto* b : buttons) b->focusable = screen != 2;
  if (icon->HideFlag && hiddenIntervalSeconds > 0.0f) {
    showAgain_ = invoke([] {
      if (auto* live = CrossPromoClientController::Instance(); live && live->HideFlag) live->ShowIconsAfterHiddenInterval();
    }, hiddenIntervalSeconds);
  }
}

void CrossPromoIconScreen::onDisable() {
  if (placing_) stopRoutine(placing_);
  placing_ = 0;
  if (showAgain_) stopRoutine(showAgain_);
  showAgain_ = 0;
  if (auto* icon = CrossPromoClientController::Instance()) icon->HideIcons();
}
