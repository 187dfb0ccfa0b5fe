// VehicalSelectionController: the vehicle selection panel, a carousel of `vehicals` (index 0 is
// the vehicle every player owns). The vehicle in focus stands at `centerPos`, those before it at
// `leftPos`, those after at `rightPos` (local positions); back and next slide it by one in
// `vehicalMovingSpeed` seconds of real time. Owned flags are "kKEYUNLOCKEDVEHICAL<i>" (exactly 1
// means owned), the selection "kKEYSELECTEDVEHICAL"; a vehicle is selected only while owned.
//
// Buying: a locked vehicle is bought for its `unlockCash` from the game balance
// ("kKEYTOTALCASH") after the confirmation (`buyYesClick`), which refuses when the price is
// above the balance (compared as floats) and offers a video for `watchVideoReward` cash
// instead. The balance after a purchase is the float difference truncated toward zero, never
// below 0; a price that is negative or not finite is refused. A stored selection outside the
// list, or of a vehicle not owned, falls back to vehicle 0 (logged and stored).
//
// Money goes through the cash owner (game/state/cash.h): a purchase takes the price and stores
// the owned flag and the selection in one commit, so a crash never leaves a vehicle owned and
// unpaid or paid and not owned. While shown, `totalCashText` follows every change of the stored
// balance (cash::changed).
// The vehicle in focus shows its name (`vehicalNameText`) and, while it is locked, its price
// (`vehicalPriceText`, "500 $"), rewritten at every slide, showing and purchase.
//
// The menu manager (`gTMenusManager`) gives the panels it opens and the menu's cash display;
// each use is skipped when it is absent. Video completions hold a Ref to this panel and pay only
// on "incentivized_result_complete". Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/event.h"
#include "platform/core/node.h"
#include "platform/ui/ui.h"

class GTMenusManager;

struct vehicalSelectionInfo {
  platform::Ref<platform::Node> vehical;
  platform::Ref<platform::Node> locked;
  float unlockCash = 500.0f;
  float maxSteeringAngle = 40.0f;
  float clutchInertia = 0.5f;
  float maxSpeed = 160.0f;
  std::string displayName;  // shown in `vehicalNameText` while in focus
  void fields(platform::FieldVisitor& v) {
    v("vehical", vehical);
    v("locked", locked);
    v("unlockCash", unlockCash);
    v("maxSteeringAngle", maxSteeringAngle);
    v("clutchInertia", clutchInertia);
    v("maxSpeed", maxSpeed);
    v("displayName", displayName);
  }
};

class VehicalSelectionController final : public platform::Behaviour {
  BD_TYPE(VehicalSelectionController)
 public:
  platform::Ref<GTMenusManager> gTMenusManager;
  std::vector<vehicalSelectionInfo> vehicals;
  platform::Ref<platform::Node> backBtn;
  platform::Ref<platform::Node> nextBtn;
  platform::Ref<platform::Node> SelectBtn;
  platform::Ref<platform::Node> SelectedBtn;
  platform::Ref<platform::Node> buyBtn;
  platform::Ref<platform::Node> rightPos;
  platform::Ref<platform::Node> centerPos;
  platform::Ref<platform::Node> leftPos;
  float vehicalMovingSpeed = 0.5f;
  float watchVideoReward = 50.0f;
  platform::Ref<platform::Node> unlockPanel;
  platform::Ref<platform::Node> watchVideoPanel;
  platform::Ref<platform::Text> totalCashText;
  platform::Ref<platform::Text> unlockPCashText;
  platform::Ref<platform::Text> watchVideoCashText;
  platform::Ref<platform::Text> vehicalNameText;
  platform::Ref<platform::Text> vehicalPriceText;  // the price of the vehicle in focus while locked
  int32_t vehicalIndex = 0;
  int32_t selectedVehical = 0;

  void fields(platform::FieldVisitor& v) override;

  static std::string ownedKey(int32_t index) { return "kKEYUNLOCKEDVEHICAL" + std::to_string(index); }
  bool isOwned(int32_t index) const;

  void Update_Cash();
  void checkAndEnableBuyBtn();
  void nextBtnClick();
  void backBtnClick();
  void setSelectedVehicalPlayerPrefs();
  void selectVehical();
  void buyBtnClick();
  void buyYesClick();
  void purchaseVehical();
  void closeUnlockPanel();
  void closeWatchVideoPanel();
  void openGameModes();
  void openTrackSelection();
  void wathcVideo();
  // The completion callback of wathcVideo: pays `reward` on a completed video, closes the panel.
  static std::function<void(const std::string&, const std::string&)> videoCallback(
      platform::Ref<VehicalSelectionController> panel, float reward);

 protected:
  void start() override;
  void onEnable() override;
  void onDisable() override;

 private:
  struct Slide {
    platform::Ref<platform::Node> model;
    glm::vec3 from{0.0f}, to{0.0f};
  };
  std::array<Slide, 2> slides_;
  platform::RoutineId slideRoutine_ = 0;
  platform::RoutineId cashRefresh_ = 0;
  platform::Connection cashLink_;  // totalCashText follows the balance while the panel is shown
  void onCashChanged(std::string_view account, int32_t balance);
  bool started_ = false;
  void startCashRefresh();
  bool hasFocus() const;
  const vehicalSelectionInfo* focused() const;
  void select(int32_t index);
  void slide(int32_t step);
  void finishSlides();
  platform::Routine runSlides();
  void showPrice(bool onUnlockPanel);
  void showMenuCash();
  void showFocus();  // name and, while locked, price of the vehicle in focus
};
