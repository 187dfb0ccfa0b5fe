// CrossPromoClientController: the small cross-promotion icon (with a badge and an optional hide
// button) that rotates through the promoted games and is placed and sized per screen.
//
// Fed by CrossPromotionServerController::_onCrossPromoIconLoaded. Until a list arrives the icon
// group is inactive and scaled to zero. Once it arrives the group is active (unless the player
// hid it) and the icon changes every 5 seconds of real time. ShowIcons(screen) places the group
// by the screen's model in `_crossPromoModel` and shows it by scale; HideIcons() hides it by
// scale; the hide button (HideBtnClick) switches it off until ShowIconsAfterHiddenInterval().
// A tap logs "cp_icon_clk_<package>" and opens the store page through Application::openURL.
//
// No game code calls this widget: screens reach it through scene bindings
// ("ShowIcons" takes the screen number), or through Instance() after a null test.
// Lifetime: the first live icon registers as Instance() on create and keeps its node across
// scene loads; a later copy destroys its own node. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/event.h"
#include "platform/core/node.h"
#include "platform/ui/ui.h"
#include "sdk/ads/cross_promo_common.h"
#include "sdk/core/orin_ad_types.h"

namespace sdk {
class SdkState;
}

class CrossPromoClientController final : public platform::Behaviour {
  BD_TYPE(CrossPromoClientController)
 public:
  enum class ScreeName : int32_t { MainMenu = 0, Loading = 1, GamePlay = 2, ItemSelection = 3 };
  enum class StatusOfDisplay : int32_t { OFF = 0, ON = 1 };
  enum class StatusOfCrossButtonShow : int32_t { NO = 0, YES = 1 };

  // Placement of the icon group on one screen; `_crossPromoModel` is indexed by screen number.
  struct CrossPromoModel {
    ScreeName _screenName = ScreeName::MainMenu;  // informative: the array position decides
    StatusOfCrossButtonShow hideButtonShowstatus = StatusOfCrossButtonShow::NO;
    glm::vec3 iconPosition{0.0f};  // x, y: anchored position in UI units
    glm::vec2 iconSize{100.0f, 100.0f};
    void fields(platform::FieldVisitor& v) {
      v("_screenName", _screenName);
      v("hideButtonShowstatus", hideButtonShowstatus);
      v("iconPosition", iconPosition);
      v("iconSize", iconSize);
    }
  };

  static CrossPromoClientController* Instance();

  // Scene-set.
  platform::Ref<platform::Button> _crossPromoBtn;  // its Image shows the icon
  platform::Ref<platform::Image> _Bagde;
  platform::Ref<platform::Node> _CrossPromoPannel;  // carries the group's RectTransform
  platform::Ref<platform::Node> _hideButton;
  std::vector<CrossPromoModel> _crossPromoModel;

  // Run-time state.
  int32_t currentIndex = 0;
  std::string currentURL;
  std::string currentPackage;
  bool HideFlag = false;

  void ShowIcons(ScreeName _screenName);
  void ShowIcons(int32_t screenNumber);  // the form scene bindings call
  void HideIcons();
  void OnClick();
  void HideBtnClick();
  void ShowIconsAfterHiddenInterval();

  void CrossPromotionServerController__onCrossPromoIconLoaded(const std::vector<AppDetails>& list);

  void fields(platform::FieldVisitor& v) override;
  void inspect(platform::FieldVisitor& v) override;

 protected:
  void awake() override;
  void start() override;
  void onDestroy() override;

 private:
  platform::Routine populateButtonData(std::vector<AppDetails> appData);
  friend class sdk::SdkState;  // clears it when the engine goes (sdk/sdk_state.h)
  static inline platform::Ref<CrossPromoClientController> instance_;
  cross_promo::Rotation rotation_;
  platform::Connection listLoaded_;  // from start until destroyed
};
