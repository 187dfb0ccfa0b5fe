#include "sdk/ads/cross_promo_banner.h"

#include "sdk/ads/cross_promo_common.h"
#include "sdk/ads/cross_promo_server_controller.h"

namespace {
constexpr double kRotationSeconds = 5.0;

platform::Image* buttonImage(const platform::Ref<platform::Button>& button) {
  auto* b = button.get();
  return b ? b->getComponent<platform::Image>() : nullptr;
}
}  // namespace

CrossPromoBanner* CrossPromoBanner::Instance() { return instance_.get(); }

void CrossPromoBanner::awake() {
  if (Instance() && Instance() != this) {
    platform::destroy(node());
    return;
  }
  instance_ = this;
  platform::dontDestroyOnLoad(node());
}

void CrossPromoBanner::start() {
  if (Instance() != this) return;
  if (auto* button = _crossPromoBtn.get()) {
    platform::Ref<CrossPromoBanner> self(this);
    button->addListener([self] {
      if (auto* s = self.get()) s->OnClick();
    });
  }
  if (auto* panel = _CrossPromoPannel.get()) {
    panel->setLocalScale(glm::vec3(0.0f));
    panel->setActive(false);
  }
  if (auto* image = buttonImage(_crossPromoBtn)) image->setEnabled(false);
  CrossPromotionServerController::_onCrossPromoBannerLoaded.add(
      this, &CrossPromoBanner::CrossPromotionServerController__onCrossPromoBannerLoaded);
  subscribed_ = true;
}

void CrossPromoBanner::onDestroy() {
  if (subscribed_)
    CrossPromotionServerController::_onCrossPromoBannerLoaded.remove(
        this, &CrossPromoBanner::CrossPromotionServerController__onCrossPromoBannerLoaded);
  subscribed_ = false;
}

void CrossPromoBanner::CrossPromotionServerController__onCrossPromoBannerLoaded(
    const std::vector<AppDetails>& list) {
  cross_promo::debugLog(this, "onCrossPromoBannerLoaded");
  if (list.empty()) return;
  // One rotation at a time: a second list replaces the first instead of racing it.
  if (rotation_ != 0) stopRoutine(rotation_);
  if (currentIndex < 0 || currentIndex >= static_cast<int32_t>(list.size())) currentIndex = 0;
  rotation_ = startRoutine(populateButtonData(list));
}

platform::Routine CrossPromoBanner::populateButtonData(std::vector<AppDetails> appData) {
  while (true) {
    if (auto* panel = _CrossPromoPannel.get()) panel->setActive(true);
    auto* image = buttonImage(_crossPromoBtn);
    if (image) image->setEnabled(true);
    const AppDetails& app = appData[static_cast<size_t>(currentIndex)];
    if (image) image->sprite = app.icon;
    currentURL = app.url;
    currentPackage = app.packageName;
    currentIndex += 1;
    if (currentIndex >= static_cast<int32_t>(appData.size())) currentIndex = 0;
    co_await platform::WaitForSecondsRealtime{kRotationSeconds};
  }
}

void CrossPromoBanner::ShowCrossPromoBanner() {
  if (auto* panel = _CrossPromoPannel.get()) panel->setLocalScale(glm::vec3(1.0f));
}

void CrossPromoBanner::HideCrossPromoBanner() {
  if (auto* panel = _CrossPromoPannel.get()) panel->setLocalScale(glm::vec3(0.0f));
}

void CrossPromoBanner::OnClick() {
  cross_promo::logAnalytics("cp_banner_clk_" + currentPackage);
  cross_promo::openStore(this, currentURL);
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
