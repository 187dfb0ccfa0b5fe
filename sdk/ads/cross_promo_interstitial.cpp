/*
 * Offers the received games one at a time on a full-screen panel. A list marks the widget as
 * loaded and prepares the first entry; showInterstitial opens the panel on the entry already
 * prepared, and hideInterstitial closes it, counts the impression and prepares the next. Picture,
 * currentURL and currentPackage change together in showEntry, so analytics and the store link
 * refer to the game on screen.
 */
#include "sdk/ads/cross_promo_interstitial.h"

#include "sdk/ads/cross_promo_common.h"
#include "sdk/ads/cross_promo_server_controller.h"

CrossPromoInterstitial* CrossPromoInterstitial::Instance() { return instance_.get(); }

bool CrossPromoInterstitial::IsLoaded() {
  auto* self = Instance();
  return self && self->_isLoaded;
}

void CrossPromoInterstitial::awake() { cross_promo::registerWidget(instance_, *this); }

void CrossPromoInterstitial::start() {
  if (Instance() != this) return;  // a duplicate on its way out
  _crossPromoAppsData.clear();
  cross_promo::bindOnClick(_installButton, *this);
  listLoaded_ = CrossPromotionServerController::_onInterstitialLoaded.connect(
      this, &CrossPromoInterstitial::CrossPromotionServerController__onInterstitialLoaded);
}

void CrossPromoInterstitial::onDestroy() {
  listLoaded_.disconnect();
}

void CrossPromoInterstitial::CrossPromotionServerController__onInterstitialLoaded(
    const std::vector<AppDetails>& list) {
  cross_promo::debugLog(this, "CrossPromotionServerController__onInterstitialLoaded()");
  if (list.empty()) return;  // nothing to show; the controller never sends an empty list
  _onAdLoaded.raise("Interstitial");
  _isLoaded = true;
  _crossPromoAppsData = list;
  // Allows two rounds of the list: 3 apps give 6, so with imprCount starting at 0 the sixth close
  // clears _isLoaded.
  maxCount = 2 * static_cast<int32_t>(list.size());
  // The position survives a new list; a shorter list must not leave it past the end.
  currentIndex = cross_promo::clampIndex(currentIndex, list.size());
  showEntry();
}

void CrossPromoInterstitial::showInterstitial() {
  if (!_isLoaded) return;
  _onAdOpening.raise("video");
  if (auto* panel = _interstitialPanel.get()) panel->setActive(true);
  // showEntry set currentPackage when the list arrived or at the previous close, so the impression
  // names the picture now being shown.
  cross_promo::logAnalytics("cp_inter_Impr_" + currentPackage);
}

void CrossPromoInterstitial::hideInterstitial() {
  _onAdClosed.raise("video");
  if (auto* panel = _interstitialPanel.get()) panel->setActive(false);
  populateButtonData();
}

// Runs on every close. The impression is counted before the empty check, so a close without any
// apps also counts and, with maxCount still 0, leaves the widget not loaded.
void CrossPromoInterstitial::populateButtonData() {
  imprCount += 1;
  if (imprCount >= maxCount) _isLoaded = false;
  if (_crossPromoAppsData.empty()) return;
  currentIndex = cross_promo::nextIndex(currentIndex, _crossPromoAppsData.size());
  showEntry();
}

void CrossPromoInterstitial::OnClick() {
  // The tap has to come before the close: hideInterstitial moves on to the next app and overwrites
  // currentPackage and currentURL, so in the other order the wrong game would be logged and
  // opened.
  cross_promo::tap(this, "cp_inter_clk_", currentPackage, currentURL);
  hideInterstitial();
}

platform::Sprite CrossPromoInterstitial::getSpriteforPackage(const std::string& packageName) const {
  for (const auto& app : _crossPromoAppsData)
    if (app.packageName == packageName) return app.icon;
  return nullptr;
}

void CrossPromoInterstitial::showEntry() {
  cross_promo::putOnDisplay(_crossPromoAppsData, currentIndex, _adImage.get(), currentURL, currentPackage);
}

void CrossPromoInterstitial::fields(platform::FieldVisitor& v) {
  v("_interstitialPanel", _interstitialPanel);
  v("_installButton", _installButton);
  v("_adImage", _adImage);
}

void CrossPromoInterstitial::inspect(platform::FieldVisitor& v) {
  fields(v);
  v("currentIndex", currentIndex);
  v("_isLoaded", _isLoaded);
  v("currentURL", currentURL);
  v("currentPackage", currentPackage);
  v("imprCount", imprCount);
  v("maxCount", maxCount);
}
