#include "game/menus/cross_promo_icon_screen.h"

#include "platform/core/log.h"
#include "sdk/ads/cross_promo_client_controller.h"

void CrossPromoIconScreen::onEnable() {
  auto* icon = CrossPromoClientController::Instance();
  if (!icon) return;
  if (screen < 0 || static_cast<size_t>(screen) >= icon->_crossPromoModel.size()) {
    platform::log::error(describe() + ": screen " + std::to_string(screen) + " has no model in the icon widget (" +
                         std::to_string(icon->_crossPromoModel.size()) + " models)");
    return;
  }
  icon->ShowIcons(screen);
  if (icon->HideFlag && hiddenIntervalSeconds > 0.0f) {
    showAgain_ = invoke([] {
      if (auto* live = CrossPromoClientController::Instance(); live && live->HideFlag) live->ShowIconsAfterHiddenInterval();
    }, hiddenIntervalSeconds);
  }
}

void CrossPromoIconScreen::onDisable() {
  if (showAgain_) stopRoutine(showAgain_);
  showAgain_ = 0;
  if (auto* icon = CrossPromoClientController::Instance()) icon->HideIcons();
}
