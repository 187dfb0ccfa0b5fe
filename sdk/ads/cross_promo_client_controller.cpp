/*
 * Rotates promoted games through a small icon and places it according to the current screen. A
 * received list starts the rotation, which feeds the picture, currentURL and currentPackage that
 * OnClick uses. Visibility depends on two separate switches: ShowIcons and HideIcons change the
 * panel's scale, while the list's arrival and the hide button change its active flag. The icon can
 * be seen only when both allow it, and HideFlag carries the player's choice into the rotation.
 */
#include "sdk/ads/cross_promo_client_controller.h"

#include "sdk/ads/cross_promo_common.h"
#include "sdk/ads/cross_promo_server_controller.h"

CrossPromoClientController* CrossPromoClientController::Instance() { return instance_.get(); }

void CrossPromoClientController::awake() {
  if (!cross_promo::registerWidget(instance_, *this)) return;
  HideFlag = false;
}

void CrossPromoClientController::start() {
  if (Instance() != this) return;
  cross_promo::bindOnClick(_crossPromoBtn, *this);
  cross_promo::hideUntilListArrives(_CrossPromoPannel, _crossPromoBtn);
  if (auto* badge = _Bagde.get()) badge->setEnabled(false);
  listLoaded_ = CrossPromotionServerController::_onCrossPromoIconLoaded.connect(
      this, &CrossPromoClientController::CrossPromotionServerController__onCrossPromoIconLoaded);
}

void CrossPromoClientController::onDestroy() {
  listLoaded_.disconnect();
}

void CrossPromoClientController::CrossPromotionServerController__onCrossPromoIconLoaded(
    const std::vector<AppDetails>& list) {
  cross_promo::debugLog(this, "onCrossPromoIconLoaded");
  if (list.empty()) return;
  // If 5 apps are replaced by 2, a kept position of 4 becomes 0. Unclamped, the first pass would
  // put nothing new on display and the old link would stay for a whole interval.
  currentIndex = cross_promo::clampIndex(currentIndex, list.size());
  rotation_.restart(*this, populateButtonData(list));
}

platform::Routine CrossPromoClientController::populateButtonData(std::vector<AppDetails> appData) {
  while (true) {
    auto* image = cross_promo::buttonImage(_crossPromoBtn);
    if (image) image->setEnabled(true);
    if (auto* badge = _Bagde.get()) badge->setEnabled(true);
    // While the player has the icon hidden, the rotation keeps updating picture and link but must
    // not switch the panel back on.
    if (!HideFlag)
      if (auto* panel = _CrossPromoPannel.get()) panel->setActive(true);
    cross_promo::putOnDisplay(appData, currentIndex, image, currentURL, currentPackage);
    currentIndex = cross_promo::nextIndex(currentIndex, appData.size());
    co_await platform::WaitForSecondsRealtime{cross_promo::kRotationSeconds};
  }
}

// Numbers outside 0 to 3, which the int32_t overload can pass in, skip placement without an error
// and leave the group where it was. A valid screen needs its own list entry: with 2 models,
// GamePlay (2) logs the error instead. Either way the panel is scaled up, but neither HideFlag nor
// the active flag changes, so an icon the player hid stays hidden.
void CrossPromoClientController::ShowIcons(ScreeName _screenName) {
  const auto screen = static_cast<int32_t>(_screenName);
  if (screen >= 0 && screen <= static_cast<int32_t>(ScreeName::ItemSelection)) {
    if (screen < static_cast<int32_t>(_crossPromoModel.size())) {
      const CrossPromoModel& m = _crossPromoModel[static_cast<size_t>(screen)];
      if (auto* hide = _hideButton.get())
        hide->setActive(m.hideButtonShowstatus == StatusOfCrossButtonShow::YES);
      auto* panel = _CrossPromoPannel.get();
      if (auto* rect = panel ? panel->getComponent<platform::RectTransform>() : nullptr) {
        rect->anchoredPosition = glm::vec2(m.iconPosition.x, m.iconPosition.y);
        rect->sizeDelta = m.iconSize;
      }
    } else {
      // A scene that lists fewer models than screens: place nothing, but still show the icon.
      cross_promo::debugLogError(this, "Dear Developer Add a _crossPromoModel entry for screen " +
                                           std::to_string(screen) + " (the list holds " +
                                           std::to_string(_crossPromoModel.size()) + ")");
    }
  }
  cross_promo::showByScale(_CrossPromoPannel, true);
}

void CrossPromoClientController::ShowIcons(int32_t screenNumber) { ShowIcons(static_cast<ScreeName>(screenNumber)); }

void CrossPromoClientController::HideIcons() { cross_promo::showByScale(_CrossPromoPannel, false); }

void CrossPromoClientController::HideBtnClick() {
  // Needed as well as the inactive panel: without the flag, the next rotation pass would activate
  // the panel again.
  HideFlag = true;
  if (auto* panel = _CrossPromoPannel.get()) panel->setActive(false);
  if (auto* hide = _hideButton.get()) hide->setActive(false);
}

// Undoes HideBtnClick only. The scale is not touched, so a group that HideIcons scaled to zero
// stays invisible until ShowIcons runs.
void CrossPromoClientController::ShowIconsAfterHiddenInterval() {
  HideFlag = false;
  if (auto* panel = _CrossPromoPannel.get()) panel->setActive(true);
  if (auto* hide = _hideButton.get()) hide->setActive(true);
}

void CrossPromoClientController::OnClick() {
  cross_promo::tap(this, "cp_icon_clk_", currentPackage, currentURL);
}

void CrossPromoClientController::fields(platform::FieldVisitor& v) {
  v("_crossPromoBtn", _crossPromoBtn);
  v("_Bagde", _Bagde);
  v("_CrossPromoPannel", _CrossPromoPannel);
  v("_hideButton", _hideButton);
  v("_crossPromoModel", _crossPromoModel);
}

void CrossPromoClientController::inspect(platform::FieldVisitor& v) {
  fields(v);
  v("currentIndex", currentIndex);
  v("currentURL", currentURL);
  v("currentPackage", currentPackage);
  v("HideFlag", HideFlag);
}
