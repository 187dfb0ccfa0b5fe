/*
 * Keeps the wallet balance and the displays that show it in step. setCash and addCash write
 * through the cash module under the key CASH_STR(); cash::changed then comes back to
 * onCashChanged, which filters it and runs allRefreshes: coin sound, registered cashPlusButton
 * displays, then the one callback. The displays read getCash at each refresh instead of keeping an
 * amount. The key lives in the session and is set in start, so wallet reads before that use the
 * key it already held. Rewarded videos pay by two routes: oneVideoCallback credits the default
 * account of cash::credit, zWatchVideo the wallet's.
 */
#include "game/menus/cash_bundles_manager.h"

#include <algorithm>
#include <exception>

#include "game/menus/gt_menus_manager.h"
#include "game/state/cash.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "sdk/ads/orin_ads_manager.h"
#include "sdk/analytics/orin_analytics_manager.h"

namespace {

void countUpMenu(int32_t added) {
  if (auto* menus = GTMenusManager::instance.get(); menus && !menus->destroyPending())
    menus->Update_Player_Cash_Text(added);
}
}  // namespace

void cashBundlesManager::fields(platform::FieldVisitor& v) {
  v("canvasGameobject", canvasGameobject);
  v("rewarded_Dialogue", rewarded_Dialogue);
  v("rewarded_Cash_Text", rewarded_Cash_Text);
  v("cashRewards_Videos", cashRewards_Videos);
  v("coinRefreshSound", coinRefreshSound);
  v("CASH_STR_ASSIGN", CASH_STR_ASSIGN);
}

// The Ref reads null once its wallet is gone, so the next one created can claim the place; the
// second test is then true only for a copy that found it taken.
void cashBundlesManager::awake() {
  if (!instance.get()) {
    instance = this;
    platform::dontDestroyOnLoad(node());
  }
  if (instance.get() != this) platform::log::error("Violation of Singelton pattern " + describe());
}

void cashBundlesManager::onEnable() { cashLink_ = cash::changed.connect(this, &cashBundlesManager::onCashChanged); }

void cashBundlesManager::onDisable() { cashLink_.disconnect(); }

void cashBundlesManager::start() {
  if (CASH_STR_ASSIGN.empty()) {
    platform::log::error(describe() + ": CASH_STR_ASSIGN is empty; the wallet keeps the key \"" + CASH_STR() + "\"");
  } else {
    CASH_STR() = CASH_STR_ASSIGN;
  }
  countUpMenu(0);
}

void cashBundlesManager::showHideCashBundle(bool booleanV) {
  auto* canvas = canvasGameobject.get();
  if (!canvas) return;
  canvas->setActive(booleanV);
  // closeMoreCash may have switched the first child off on its own, so showing the canvas turns it
  // on again; hiding leaves the child's own flag as it was.
  if (booleanV && canvas->childCount() > 0) canvas->child(0)->setActive(true);
}

void cashBundlesManager::showCashBundle() {
  if (auto* wallet = instance.get()) wallet->showHideCashBundle(true);
}

void cashBundlesManager::hideCashBundle() { showHideCashBundle(false); }

void cashBundlesManager::hideCashBundleS() {
  if (auto* wallet = instance.get()) wallet->hideCashBundle();
}

void cashBundlesManager::closeMoreCash() {
  if (auto* canvas = canvasGameobject.get(); canvas && canvas->childCount() > 0) canvas->child(0)->setActive(false);
}

void cashBundlesManager::setRefreshDelegate(noParDelegate methodName) { refreshDelegate = std::move(methodName); }

// The callback runs last, after the sound and the displays, so an exception from it can't keep the
// new balance off the screen.
void cashBundlesManager::allRefreshes() {
  if (auto* sound = coinRefreshSound.get()) sound->play();
  cashPlusButton::refreshSt(true);
  // A failing (or empty) callback never stops a wallet change: the balance is already stored.
  if (!refreshDelegate) return;
  try {
    refreshDelegate();
  } catch (const std::exception& e) {
    platform::log::error("cashBundlesManager: the refresh callback failed: " + std::string(e.what()));
  } catch (...) {
    platform::log::error("cashBundlesManager: the refresh callback failed");
  }
}

void cashBundlesManager::setCash(int32_t cashi) {
  platform::log::info("prefs   " + std::to_string(cashi));
  cash::setBalance(cashi, CASH_STR());
}

void cashBundlesManager::addCash(int32_t cashi) { cash::credit(cashi, CASH_STR()); }

void cashBundlesManager::addCash(cash::Change& change, int32_t cashi) { change.credit(cashi, CASH_STR()); }

int32_t cashBundlesManager::getCash() { return cash::balance(CASH_STR()); }

// Each enabled copy of the wallet is connected, so without the instance test one change would
// refresh once per copy; the account test drops changes to other balances.
void cashBundlesManager::onCashChanged(std::string_view account, int32_t) {
  // Every wallet change, alone or inside a larger commit, refreshes once, after it is stored.
  if (account == CASH_STR() && instance.get() == this) allRefreshes();
}

void cashBundlesManager::showRewardDialog(const std::string& text) {
  if (!GTMenusManager::live()) return;
  if (auto* t = rewarded_Cash_Text.get()) t->text = text;
  closeMoreCash();
  if (auto* dialog = rewarded_Dialogue.get()) dialog->setActive(true);
  Invoke_Disable_Rewarded_Dialogue();
}

void cashBundlesManager::closeMenuDialogs() {
  closeMoreCash();
  Disable_Rewarded_Dialogue();
}

void cashBundlesManager::Invoke_Disable_Rewarded_Dialogue() {
  // Held as a Ref because the wallet may be destroyed before the 2.5 s are up; the callback then
  // does nothing.
  const platform::Ref<cashBundlesManager> self(this);
  invoke([self] { if (auto* w = self.get()) w->Disable_Rewarded_Dialogue(); }, 2.5);
}

void cashBundlesManager::Disable_Rewarded_Dialogue() {
  if (auto* dialog = rewarded_Dialogue.get()) dialog->setActive(false);
}

std::function<void(const std::string&, const std::string&)> cashBundlesManager::oneVideoCallback() {
  return [](const std::string& adState, const std::string&) {
    if (adState != kRewardedCompleteState) return;
    // Credited before the wallet is looked up, so the reward is paid even if no wallet is live to
    // announce it.
    cash::credit(100);
    if (auto* wallet = instance.get()) wallet->showRewardDialog("100 Cash");
    countUpMenu(100);
  };
}

void cashBundlesManager::Watch_One_Video() {
  if (auto* ads = OrinAdsManager::Instance()) ads->ShowRewardedVideo(PlaceholderName::MainMenuRewarded, oneVideoCallback());
}

// ---- cash displays -------------------------------------------------------------------------

void cashPlusButton::awake() {
  if (!dontAddInRefreshList) addInList(this);
  refreshSt(false);
}

void cashPlusButton::onApplicationQuit() {
  platform::log::info("quit");
  instances.clear();
}

void cashPlusButton::addInList(cashPlusButton* obj) {
  // Dead entries are dropped first, even when obj is null, so displays of unloaded scenes don't
  // pile up; a display already listed is not added twice.
  std::erase_if(instances, [](const platform::Ref<cashPlusButton>& r) { return !r.get(); });
  if (!obj) return;
  if (std::none_of(instances.begin(), instances.end(), [obj](const auto& r) { return r.get() == obj; })) {
    instances.emplace_back(obj);
    platform::log::info("added!");
  }
}

void cashPlusButton::refreshSt(bool val) {
  const auto displays = instances;  // a refresh may register another display
  for (const auto& r : displays)
    if (auto* display = r.get(); display && display->cashText.get()) display->refreshCash(val);
}

void cashPlusButton::refreshCash(bool) {
  if (auto* t = cashText.get()) t->text = std::to_string(cashBundlesManager::getCash()) + "$";
}

void cashPlusButton::zCashBundles() { cashBundlesManager::showCashBundle(); }

void cashPlusButton::zWatchVideo() {
  if (auto* analytics = OrinAnalyticsManager::Instance()) analytics->LogEvent(OrinAnalyticsEvent::WatchVideoEarnCoins);
  auto* ads = OrinAdsManager::Instance();
  if (!ads) return;
  const platform::Ref<cashPlusButton> self(this);
  ads->ShowRewardedVideo(PlaceholderName::MainMenuRewarded, [self](const std::string& adState, const std::string&) {
    if (adState != kRewardedCompleteState) return;
    // The display may be gone by now; the reward is the wallet's and is paid all the same.
    if (auto* display = self.get()) display->giveReward();
    else cashBundlesManager::addCash(100);
  });
}

void cashPlusButton::giveReward() { cashBundlesManager::addCash(100); }

platform::Routine cashPlusButton::incWithAnim(int32_t prevCash, int32_t newCash) {
  for (int step = 0; step < 20; ++step) {
    co_await platform::WaitForSeconds{0.025};
    // The subtraction is done in double, so two far-apart balances can't overflow int32_t. From
    // 100 to 210, step 1 gives 105.5, shown as 105$ because the cast below drops the fraction.
    const double value = prevCash + (static_cast<double>(newCash) - prevCash) * step / 20.0;
    if (auto* t = cashText.get()) t->text = std::to_string(static_cast<int64_t>(value)) + "$";
  }
  // The loop ends at step 19, 95 % of the way (204$ in that example), so the exact total is
  // written here.
  if (auto* t = cashText.get()) t->text = std::to_string(newCash) + "$";
  co_await platform::WaitForSeconds{1.0};
}
