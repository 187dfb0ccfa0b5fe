/*
 * Runs a carousel with one vehicle in focus, and selects it, sells it or offers a video for cash.
 * onEnable rebuilds the view from the stored selection and owned flags; after that a back or next
 * click goes through slide, which changes the index at once while a routine moves the pictures
 * behind it. A confirmed purchase passes from buyYesClick, which checks it, to purchaseVehical,
 * which commits and only then updates the display. vehicalIndex may rest on a locked vehicle,
 * while selectedVehical stays on the last one selected as owned.
 */
#include "game/menus/vehical_selection_controller.h"

#include <algorithm>

#include "game/menus/gt_menus_manager.h"
#include "game/menus/gt_sound_manager.h"
#include "game/menus/menu_ui.h"
#include "game/menus/menu_values.h"
#include "game/state/cash.h"
#include "game/state/gt_constants.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/prefs/prefs.h"
#include "sdk/ads/orin_ads_manager.h"
#include "sdk/analytics/orin_analytics_manager.h"

using menu_ui::play;
using menu_ui::playClick;
using menu_ui::setActive;
using menu_ui::setText;

namespace {
int32_t balance() { return cash::balance(); }

// A slot that is not set counts as the local origin, so placing a vehicle needs no check of its
// own.
glm::vec3 slotOf(const platform::Ref<platform::Node>& slot) {
  auto* n = slot.get();
  return n ? n->localPosition() : glm::vec3(0.0f);
}

// Moves a vehicle to `position`. A vehicle drawn on the canvas (its picture under a
// RectTransform, which the layout places by its anchored position, not the node's) is moved
// there too, so the picture slides with the carousel.
void placeModel(platform::Node& model, glm::vec3 position) {
  model.setLocalPosition(position);
  if (auto* rt = model.getComponent<platform::RectTransform>()) rt->anchoredPosition = {position.x, position.y};
}
}  // namespace

void VehicalSelectionController::fields(platform::FieldVisitor& v) {
  v("gTMenusManager", gTMenusManager);
  v("vehicals", vehicals);
  v("backBtn", backBtn);
  v("nextBtn", nextBtn);
  v("SelectBtn", SelectBtn);
  v("SelectedBtn", SelectedBtn);
  v("buyBtn", buyBtn);
  v("rightPos", rightPos);
  v("centerPos", centerPos);
  v("leftPos", leftPos);
  v("vehicalMovingSpeed", vehicalMovingSpeed);
  v("watchVideoReward", watchVideoReward);
  v("unlockPanel", unlockPanel);
  v("watchVideoPanel", watchVideoPanel);
  v("totalCashText", totalCashText);
  v("unlockPCashText", unlockPCashText);
  v("watchVideoCashText", watchVideoCashText);
  v("vehicalNameText", vehicalNameText);
  v("vehicalPriceText", vehicalPriceText);
  v("vehicalIndex", vehicalIndex);
  v("selectedVehical", selectedVehical);
}

bool VehicalSelectionController::isOwned(int32_t index) const {
  // A missing key reads as 0, which means locked.
  return platform::PlayerPrefs::GetInt(ownedKey(index), 0) == 1;
}

bool VehicalSelectionController::hasFocus() const {
  return vehicalIndex >= 0 && static_cast<size_t>(vehicalIndex) < vehicals.size();
}

// Null when the index is outside the list, so callers test it first. The pointer goes into
// `vehicals` and is good only while that list is not resized.
const vehicalSelectionInfo* VehicalSelectionController::focused() const {
  return hasFocus() ? &vehicals[static_cast<size_t>(vehicalIndex)] : nullptr;
}

void VehicalSelectionController::start() {
  // Lets onEnable restart the refresh on later showings, while the first one is left to this
  // method.
  started_ = true;
  startCashRefresh();
}

void VehicalSelectionController::startCashRefresh() {
  // Timed calls end whenever the panel is hidden; each showing after the first picks them up.
  if (cashRefresh_ && isRoutineRunning(cashRefresh_)) return;
  const platform::Ref<VehicalSelectionController> self(this);
  cashRefresh_ = invokeRepeating([self] { if (auto* s = self.get()) s->Update_Cash(); }, 2.0, 0.5);
}

void VehicalSelectionController::Update_Cash() { showMenuCash(); }

void VehicalSelectionController::showMenuCash() {
  if (auto* menus = gTMenusManager.get()) setText(menus->player_Cash, std::to_string(balance()));
}

void VehicalSelectionController::showFocus() {
  const auto* info = focused();
  if (!info) return;
  setText(vehicalNameText, info->displayName);
  setText(vehicalPriceText, isOwned(vehicalIndex) ? "" : menu_values::priceText(info->unlockCash) + " $");
}

// Changes are missed while the panel is hidden, which is why onEnable writes the balance itself
// after connecting again.
void VehicalSelectionController::onDisable() { cashLink_.disconnect(); }

void VehicalSelectionController::onCashChanged(std::string_view account, int32_t stored) {
  // The signal names the account that changed; those other than the game balance must not
  // overwrite this text.
  if (account == cash::kGame) setText(totalCashText, std::to_string(stored));
}

void VehicalSelectionController::onEnable() {
  if (started_) startCashRefresh();
  cashLink_ = cash::changed.connect(this, &VehicalSelectionController::onCashChanged);
  setText(totalCashText, std::to_string(balance()));
  // Granted before the selection is checked, so the fallback to vehicle 0 lands on an owned
  // vehicle.
  platform::PlayerPrefs::SetInt(ownedKey(0), 1);
  int32_t selection = platform::PlayerPrefs::GetInt(GTConstants::kKEYSELECTEDVEHICAL, 0);
  const bool inList = selection >= 0 && static_cast<size_t>(selection) < vehicals.size();
  // With no vehicles the stored selection is left as it is; just the index in memory becomes 0.
  if (vehicals.empty()) {
    platform::log::error(describe() + ": the carousel has no vehicles");
    selection = 0;
  } else if (!inList || !isOwned(selection)) {
    platform::log::error(describe() + ": the stored vehicle " + std::to_string(selection) +
                         (inList ? " is not owned" : " is not in the carousel") + "; vehicle 0 is selected");
    selection = 0;
    platform::PlayerPrefs::SetInt(GTConstants::kKEYSELECTEDVEHICAL, 0);
  }
  vehicalIndex = selectedVehical = selection;
  // An empty list gives -1, so the test for the next button fails and it is hidden. With three
  // vehicles and selection 1, both buttons show.
  const int32_t last = static_cast<int32_t>(vehicals.size()) - 1;
  setActive(backBtn, selection >= 1);
  setActive(nextBtn, selection < last);
  // Ends a slide left over from an earlier showing before the loop places the vehicles; otherwise
  // its routine or its remembered targets could move them again afterwards.
  finishSlides();
  for (size_t b = 0; b < vehicals.size(); ++b) {
    const auto index = static_cast<int32_t>(b);
    const auto& info = vehicals[b];
    if (auto* model = info.vehical.get())
      placeModel(*model, slotOf(index < selection ? leftPos : index == selection ? centerPos : rightPos));
    setActive(info.locked, !isOwned(index));
  }
  checkAndEnableBuyBtn();
  showFocus();
}

void VehicalSelectionController::checkAndEnableBuyBtn() { setActive(buyBtn, hasFocus() && !isOwned(vehicalIndex)); }

void VehicalSelectionController::nextBtnClick() {
  playClick();
  setActive(backBtn, true);
  // Keeps slide inside the list: with three vehicles and index 2 there is no neighbour to bring
  // in.
  if (vehicalIndex + 1 >= static_cast<int32_t>(vehicals.size())) return;
  slide(+1);
}

void VehicalSelectionController::backBtnClick() {
  playClick();
  setActive(nextBtn, true);
  if (vehicalIndex <= 0) return;
  slide(-1);
}

// Needs a vehicle in focus and a neighbour at `step` (+1 or -1), since both are indexed unchecked;
// the click handlers test for the end of the list. The vehicle leaving goes left on +1 and right
// on -1.
void VehicalSelectionController::slide(int32_t step) {
  finishSlides();  // a slide still running ends at its slots before the next begins
  const auto& out = vehicals[static_cast<size_t>(vehicalIndex)];
  const auto& in = vehicals[static_cast<size_t>(vehicalIndex + step)];
  const glm::vec3 outSlot = slotOf(step > 0 ? leftPos : rightPos);
  const glm::vec3 centre = slotOf(centerPos);
  // Each move starts from where the vehicle really stands, so the picture does not jump; the
  // target stands in when the reference is empty.
  slides_[0] = {out.vehical, out.vehical ? out.vehical->localPosition() : outSlot, outSlot};
  slides_[1] = {in.vehical, in.vehical ? in.vehical->localPosition() : centre, centre};
  slideRoutine_ = startRoutine(runSlides());
  vehicalIndex += step;
  checkAndEnableBuyBtn();
  if (step > 0 && vehicalIndex == static_cast<int32_t>(vehicals.size()) - 1) setActive(nextBtn, false);
  if (step < 0 && vehicalIndex == 0) setActive(backBtn, false);
  // Must follow the index change: sliding onto an owned vehicle selects it at once, while a locked
  // one leaves the former selection stored.
  setSelectedVehicalPlayerPrefs();
  showFocus();
}

// Stops the running slide and puts both vehicles at their targets. The models are cleared
// afterwards, so calling it again moves nothing, and a later layout is not undone by old targets.
void VehicalSelectionController::finishSlides() {
  if (slideRoutine_) stopRoutine(slideRoutine_);
  slideRoutine_ = 0;
  for (auto& s : slides_) {
    if (auto* model = s.model.get()) placeModel(*model, s.to);
    s.model = {};
  }
}

platform::Routine VehicalSelectionController::runSlides() {
  // A negative time counts as 0; the loop is then skipped, so nothing divides by zero, and the
  // vehicles go straight to their slots.
  const double duration = std::max(0.0f, vehicalMovingSpeed);
  for (double elapsed = 0.0; elapsed < duration;) {
    co_await platform::NextFrame{};
    elapsed += platform::Time::unscaledDeltaTime();
    // Capped so a long frame cannot overshoot: 0.6 s elapsed of a 0.5 s slide gives 1, not 1.2.
    const float t = static_cast<float>(std::min(1.0, elapsed / duration));
    for (auto& s : slides_)
      if (auto* model = s.model.get()) placeModel(*model, s.from + (s.to - s.from) * t);
  }
  // The routine is about to end by itself, so finishSlides must not find its id and try to stop
  // it.
  slideRoutine_ = 0;
  for (auto& s : slides_) {
    if (auto* model = s.model.get()) placeModel(*model, s.to);
    s.model = {};
  }
}

// Changes the copy in memory and the stored value together; callers make sure the vehicle is
// owned.
void VehicalSelectionController::select(int32_t index) {
  selectedVehical = index;
  platform::PlayerPrefs::SetInt(GTConstants::kKEYSELECTEDVEHICAL, index);
}

void VehicalSelectionController::setSelectedVehicalPlayerPrefs() {
  if (hasFocus() && isOwned(vehicalIndex)) select(vehicalIndex);
}

// Opens the purchase confirmation when true and the video offer when false, each with the price of
// the vehicle in focus. It does not look at the balance; the caller has chosen.
void VehicalSelectionController::showPrice(bool onUnlockPanel) {
  const auto* info = focused();
  if (!info) return;
  if (onUnlockPanel) {
    setActive(unlockPanel, true);
    setText(unlockPCashText, menu_values::priceText(info->unlockCash) + "  $");
  } else {
    setActive(watchVideoPanel, true);
    setText(watchVideoCashText, menu_values::priceText(info->unlockCash));
  }
}

void VehicalSelectionController::selectVehical() {
  playClick();
  if (const auto* info = focused()) {
    // An owned vehicle is selected. A locked one priced 500 opens the confirmation at a balance of
    // 500 and the video offer at 499.
    if (isOwned(vehicalIndex)) select(vehicalIndex);
    else showPrice(!cash::priceAboveBalance(info->unlockCash, balance()));
  }
  showMenuCash();
}

void VehicalSelectionController::buyBtnClick() {
  playClick();
  // Asks for confirmation whatever the balance is; buyYesClick compares it with the price.
  showPrice(true);
}

void VehicalSelectionController::buyYesClick() {
  playClick();
  const auto* info = focused();
  // A second tap on the confirmation finds the vehicle owned and stops here, before it could be
  // charged again.
  if (!info || isOwned(vehicalIndex)) return;
  if (!cash::validPrice(info->unlockCash)) {
    platform::log::error(describe() + ": vehicle " + std::to_string(vehicalIndex) + " has the price " +
                         menu_values::priceText(info->unlockCash) + "; it can't be sold");
    return;
  }
  if (cash::priceAboveBalance(info->unlockCash, balance())) {
    // The confirmation closes before the video offer opens, so the two panels do not stand on top
    // of each other.
    setActive(unlockPanel, false);
    showPrice(false);
    return;
  }
  purchaseVehical();
}

// Does not ask whether the vehicle is already owned; buyYesClick does that before calling.
void VehicalSelectionController::purchaseVehical() {
  const auto* info = focused();
  if (!info) return;
  // The price, the owned flag and the selection are one commit: a crash leaves the vehicle
  // bought and paid for, or neither.
  cash::Change purchase;
  if (!purchase.spendPrice(info->unlockCash)) return;  // never on credit
  purchase.setInt(ownedKey(vehicalIndex), 1);
  purchase.setInt(GTConstants::kKEYSELECTEDVEHICAL, vehicalIndex);
  if (!purchase.commit()) return;  // the store logged it; nothing was bought
  play(GTSoundManager::SoundName::PurchaseSFX);
  setActive(info->locked, false);
  setActive(unlockPanel, false);
  // Set only after the commit, so memory does not name a vehicle that the store failed to record.
  selectedVehical = vehicalIndex;
  showMenuCash();
  setActive(buyBtn, false);
  // Now that the owned flag is stored, this blanks the price.
  showFocus();
}

void VehicalSelectionController::closeUnlockPanel() {
  playClick();
  setActive(unlockPanel, false);
}

void VehicalSelectionController::closeWatchVideoPanel() {
  playClick();
  setActive(watchVideoPanel, false);
}

void VehicalSelectionController::openGameModes() {
  playClick();
  if (auto* menus = gTMenusManager.get()) setActive(menus->_mainmenuScreen, true);
  node()->setActive(false);
}

void VehicalSelectionController::openTrackSelection() {
  // A locked vehicle leads to the purchase confirmation instead of the tracks. buyBtnClick plays
  // the click itself, so playClick comes after this branch.
  if (!hasFocus() || !isOwned(vehicalIndex)) {
    buyBtnClick();
    return;
  }
  playClick();
  if (auto* analytics = OrinAnalyticsManager::Instance())
    analytics->LogEvent(OrinAnalyticsEvent::VehicleSelect, selectedVehical);
  if (auto* menus = gTMenusManager.get()) setActive(menus->_levelSelection, true);
  if (auto* ads = OrinAdsManager::Instance()) ads->ShowInterstitial(PlaceholderName::Location1);
  node()->setActive(false);
}

void VehicalSelectionController::wathcVideo() {
  if (auto* analytics = OrinAnalyticsManager::Instance()) analytics->LogEvent(OrinAnalyticsEvent::WatchVideoEarnCoins);
  auto* ads = OrinAdsManager::Instance();
  if (!ads) return;
  // The reward is handed over as a number now, so paying it later does not need the panel.
  ads->ShowRewardedVideo(PlaceholderName::ItemSelectionRewarded, videoCallback(this, watchVideoReward));
}

std::function<void(const std::string&, const std::string&)> VehicalSelectionController::videoCallback(
    platform::Ref<VehicalSelectionController> panel, float reward) {
  return [panel, reward](const std::string& adState, const std::string&) {
    if (adState != kRewardedCompleteState) return;
    // Earned is earned: the balance is paid even when the panel went away meanwhile.
    cash::creditReward(reward);
    if (auto* p = panel.get()) p->closeWatchVideoPanel();
  };
}
