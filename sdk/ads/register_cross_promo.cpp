// Registers the cross-promotion components and the operations scene buttons bind to.
#include "platform/core/registry.h"
#include "sdk/ads/cross_promo_banner.h"
#include "sdk/ads/cross_promo_client_controller.h"
#include "sdk/ads/cross_promo_interstitial.h"
#include "sdk/ads/cross_promo_server_controller.h"
#include "sdk/register_types.h"
#include "sdk/sdk_state.h"

namespace sdk {
// The SDK state is added to the engine before the types are registered. The quoted names are the
// keys a method is found by, so renaming the C++ method alone leaves existing bindings working,
// while changing the string breaks them.
void registerCrossPromoTypes() {
  addSdkStateToCurrentEngine();
  platform::registerType<CrossPromotionServerController>().method("GetApps", &CrossPromotionServerController::GetApps);
  platform::registerType<CrossPromoInterstitial>()
      .method("showInterstitial", &CrossPromoInterstitial::showInterstitial)
      .method("hideInterstitial", &CrossPromoInterstitial::hideInterstitial)
      .method("OnClick", &CrossPromoInterstitial::OnClick);
  platform::registerType<CrossPromoBanner>()
      .method("ShowCrossPromoBanner", &CrossPromoBanner::ShowCrossPromoBanner)
      .method("HideCrossPromoBanner", &CrossPromoBanner::HideCrossPromoBanner)
      .method("OnClick", &CrossPromoBanner::OnClick);
  using Icon = CrossPromoClientController;
  // ShowIcons is overloaded, so its address alone is ambiguous; the cast picks the form that takes
  // an int32_t. Another overload would need a registration of its own to be bound by name.
  platform::registerType<Icon>()
      .method("ShowIcons", static_cast<void (Icon::*)(int32_t)>(&Icon::ShowIcons))
      .method("HideIcons", &Icon::HideIcons)
      .method("OnClick", &Icon::OnClick)
      .method("HideBtnClick", &Icon::HideBtnClick)
      .method("ShowIconsAfterHiddenInterval", &Icon::ShowIconsAfterHiddenInterval);
}
}  // namespace sdk
