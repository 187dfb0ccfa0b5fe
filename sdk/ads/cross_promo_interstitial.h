// CrossPromoInterstitial: the in-house full-screen interstitial (ad network ORINADS).
//
// Shows one promoted game's picture over the whole screen with an install button and a close
// control. It fills itself from CrossPromotionServerController::_onInterstitialLoaded; each app
// of the received list is offered in turn and every close counts one impression, so with n apps
// the widget reports loaded for 2n closes and then not loaded until a new list arrives.
//
// Lifetime: the first live widget registers itself as Instance() on create and keeps its node
// across scene loads; a later copy destroys its own node at once. Instance() is null while no
// widget is live (a destroyed one resolves to null through its Ref), so callers test it:
//     if (auto* x = CrossPromoInterstitial::Instance(); x && x->_isLoaded) x->showInterstitial();
// IsLoaded() folds that test into one call and answers false when no widget is live.
//
// Events (static, one text argument): _onAdLoaded("Interstitial") when a list arrives,
// _onAdOpening("video") when shown, _onAdClosed("video") when closed. The other three exist for
// subscribers written against the full set and are never raised.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/node.h"
#include "platform/ui/ui.h"
#include "sdk/ads/app_details.h"
#include "sdk/core/orin_ad_types.h"

namespace sdk {
class SdkState;
}

class CrossPromoInterstitial final : public platform::Behaviour {
  BD_TYPE(CrossPromoInterstitial)
 public:
  // The live, registered widget, or null.
  static CrossPromoInterstitial* Instance();
  // Instance() is live and has an interstitial ready.
  static bool IsLoaded();

  static inline platform::Event<std::string> _onAdLoaded;
  static inline platform::Event<std::string> _onAdFailedToLoad;
  static inline platform::Event<std::string> _onAdFailedToShow;
  static inline platform::Event<std::string> _onAdOpening;
  static inline platform::Event<std::string> _onAdClosed;
  static inline platform::Event<std::string> _onUserEarnedReward;

  // Scene-set.
  platform::Ref<platform::Node> _interstitialPanel;
  platform::Ref<platform::Button> _installButton;
  platform::Ref<platform::Image> _adImage;

  // Run-time state.
  int32_t currentIndex = 0;
  std::vector<AppDetails> _crossPromoAppsData;
  bool _isLoaded = false;
  std::string currentURL;
  std::string currentPackage;
  int32_t imprCount = 0;
  int32_t maxCount = 0;

  bool isLoaded() const { return _isLoaded; }
  void showInterstitial();
  void hideInterstitial();  // the close control is bound to it in the scene
  void OnClick();           // the install button
  void populateButtonData();
  // The icon of the first received app with this package; null when there is none.
  platform::Sprite getSpriteforPackage(const std::string& packageName) const;

  void CrossPromotionServerController__onInterstitialLoaded(const std::vector<AppDetails>& list);

  void fields(platform::FieldVisitor& v) override;
  void inspect(platform::FieldVisitor& v) override;

 protected:
  void awake() override;
  void start() override;
  void onDestroy() override;

 private:
  void showEntry();
  friend class sdk::SdkState;  // clears it when the engine goes (sdk/sdk_state.h)
  static inline platform::Ref<CrossPromoInterstitial> instance_;
  platform::Connection listLoaded_;  // from start until destroyed
};
