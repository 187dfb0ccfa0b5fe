// CrossPromoBanner: the in-house banner that rotates through the promoted games.
//
// Fed by CrossPromotionServerController::_onCrossPromoBannerLoaded. Until a list arrives the
// banner panel is inactive and scaled to zero; once it arrives the panel is active and the
// button's picture changes every 5 seconds of real time (so it rotates while the game is paused).
// Show/Hide work by scale only: they never start or stop the rotation, and a banner hidden before
// its list arrives stays invisible after it arrives. A tap logs "cp_banner_clk_<package>" and
// opens the app's store page through platform::Application::openURL.
//
// Lifetime: the first live banner registers as Instance() on create and keeps its node across
// scene loads; a later copy destroys its own node. Instance() is null while none is live:
//     if (auto* b = CrossPromoBanner::Instance()) b->ShowCrossPromoBanner();
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/node.h"
#include "platform/ui/ui.h"
#include "sdk/ads/cross_promo_common.h"
#include "sdk/core/orin_ad_types.h"

namespace sdk {
class SdkState;
}

class CrossPromoBanner final : public platform::Behaviour {
  BD_TYPE(CrossPromoBanner)
 public:
  static CrossPromoBanner* Instance();

  // Scene-set.
  platform::Ref<platform::Button> _crossPromoBtn;  // its Image shows the banner picture
  platform::Ref<platform::Node> _CrossPromoPannel;

  // Run-time state.
  int32_t currentIndex = 0;
  std::string currentURL;
  std::string currentPackage;

  void ShowCrossPromoBanner();
  void HideCrossPromoBanner();
  void OnClick();

  void CrossPromotionServerController__onCrossPromoBannerLoaded(const std::vector<AppDetails>& list);

  void fields(platform::FieldVisitor& v) override;
  void inspect(platform::FieldVisitor& v) override;

 protected:
  void awake() override;
  void start() override;
  void onDestroy() override;

 private:
  platform::Routine populateButtonData(std::vector<AppDetails> appData);
  friend class sdk::SdkState;  // clears it when the engine goes (sdk/sdk_state.h)
  static inline platform::Ref<CrossPromoBanner> instance_;
  cross_promo::Rotation rotation_;
  platform::Connection listLoaded_;  // from start until destroyed
};
