/*
 * Runs the banner as a loop over the latest non-empty list of promoted games. awake claims the
 * single instance; start hides the panel and subscribes to the list event; the handler then hands
 * a copy of the list to a rotating routine. That routine updates currentURL and currentPackage
 * together with the picture, and OnClick reads those two, so a tap follows the game on display.
 */
#include "sdk/ads/cross_promo_banner.h"

#include "sdk/ads/cross_promo_common.h"
#include "sdk/ads/cross_promo_server_controller.h"

CrossPromoBanner* CrossPromoBanner::Instance() { return instance_.get(); }

void CrossPromoBanner::awake() { cross_promo::registerWidget(instance_, *this); }

void CrossPromoBanner::start() {
  if (Instance() != this) return;
  cross_promo::bindOnClick(_crossPromoBtn, *this);
  cross_promo::hideUntilListArrives(_CrossPromoPannel, _crossPromoBtn);
  listLoaded_ = CrossPromotionServerController::_onCrossPromoBannerLoaded.connect(
      this, &CrossPromoBanner::CrossPromotionServerController__onCrossPromoBannerLoaded);
}

void CrossPromoBanner::onDestroy() {
  listLoaded_.disconnect();
}

void CrossPromoBanner::CrossPromotionServerController__onCrossPromoBannerLoaded(
    const std::vector<AppDetails>& list) {
  cross_promo::debugLog(this, "onCrossPromoBannerLoaded");
  if (list.empty()) return;
  // One rotation at a time: a second list replaces the first instead of racing it.
  currentIndex = cross_promo::clampIndex(currentIndex, list.size());
  rotation_.restart(*this, populateButtonData(list));
}

// The list is taken by value because the routine lives on after the handler's reference has gone.
// The panel and button handles are resolved again on each pass, since either may have been
// destroyed during the wait.
platform::Routine CrossPromoBanner::populateButtonData(std::vector<AppDetails> appData) {
  while (true) {
    if (auto* panel = _CrossPromoPannel.get()) panel->setActive(true);
    auto* image = cross_promo::buttonImage(_crossPromoBtn);
    if (image) image->setEnabled(true);
    cross_promo::putOnDisplay(appData, currentIndex, image, currentURL, currentPackage);
    // Advanced before the wait, so meanwhile currentIndex already names the next app: with 3 apps
    // and the last one on display, it is 0.
    currentIndex = cross_promo::nextIndex(currentIndex, appData.size());
    co_await platform::WaitForSecondsRealtime{cross_promo::kRotationSeconds};
  }
}

void CrossPromoBanner::ShowCrossPromoBanner() { cross_promo::showByScale(_CrossPromoPannel, true); }

void CrossPromoBanner::HideCrossPromoBanner() { cross_promo::showByScale(_CrossPromoPannel, false); }

void CrossPromoBanner::OnClick() {
  cross_promo::tap(this, "cp_banner_clk_", currentPackage, currentURL);
}

void CrossPromoBanner::fields(platform::FieldVisitor& v) {
  v("_crossPromoBtn", _crossPromoBtn);
  v("_CrossPromoPannel", _CrossPromoPannel);
}

void CrossPromoBanner::inspect(platform::FieldVisitor& v) {
  fields(v);
  v("currentIndex", currentIndex);
  v("currentURL", currentURL);
  v("currentPackage", currentPackage);
}
