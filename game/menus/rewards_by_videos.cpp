/*
 * Pays cash for completed videos and for one free claim, keeping progress in the prefs store.
 * functionVideo sends a video offer through watchVideoTime to the ads manager, whose callback
 * comes back to resumeFromVideo; the free claim goes there directly. resumeFromVideo collects the
 * whole reward in one change, commits it, announces it and calls Start to redraw the labels from
 * the store. The second class pays a fixed amount without any counter.
 */
#include "game/menus/rewards_by_videos.h"

#include "game/menus/cash_bundles_manager.h"
#include "game/menus/gt_menus_manager.h"
#include "game/state/cash.h"
#include "game/state/gt_constants.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "sdk/ads/orin_ads_manager.h"
#include "sdk/analytics/orin_analytics_manager.h"

namespace {

// An index past the list or an empty reference skips the write, so a panel may be wired with fewer
// labels.
void setLabel(const std::vector<platform::Ref<platform::Text>>& texts, size_t i, std::string value) {
  if (i < texts.size())
    if (auto* t = texts[i].get()) t->text = std::move(value);
}
}  // namespace

void rewardsByVideos::inspect(platform::FieldVisitor& v) {
  fields(v);
  std::vector<int32_t> counters(arrayIntVids.begin(), arrayIntVids.end());  // a copy: the dump only reads
  v("arrayIntVids", counters);
}

void rewardsByVideos::oneTimeOnly() {
  if (platform::PlayerPrefs::HasKey(kFirstTimeKey)) return;
  // Together: a marker without its counter would pay offer 1 at the first video.
  platform::PlayerPrefs::Commit(platform::PrefsBatch().setInt(kFirstTimeKey, 10).setInt(counterKey(1), 3));
}

void rewardsByVideos::Start() {
  // Must come before the read below, or the first showing would find no counter and offer 0
  // videos.
  oneTimeOnly();
  // A mirror for the label and the dump: resumeFromVideo counts on the stored value, not on this
  // array.
  arrayIntVids = {1, platform::PlayerPrefs::GetInt(counterKey(1), 0), 0};
  const bool claimed = platform::PlayerPrefs::HasKey(kClaimedKey);
  setLabel(texts_, 0, claimed ? "CLAIMED" : "CLAIM");
  if (claimed && !buttons.empty())
    if (auto* claim = buttons[0].get())
      if (auto* b = claim->getComponent<platform::Button>()) b->interactable = false;
  setLabel(texts_, 1, "WATCH " + std::to_string(arrayIntVids[1]) + " VIDEOS");
}

void rewardsByVideos::functionVideo(int32_t i) {
  // The claimed marker is tested here because resumeFromVideo pays offer 0 without looking at it.
  if (i != 0) watchVideoTime(i);
  else if (!platform::PlayerPrefs::HasKey(kClaimedKey)) resumeFromVideo(0);
}

std::function<void(const std::string&, const std::string&)> rewardsByVideos::videoCallback(
    platform::Ref<rewardsByVideos> panel, int32_t i) {
  // The panel can be destroyed while the video plays, so the callback keeps a Ref and looks it up
  // at completion.
  return [panel, i](const std::string& adState, const std::string&) {
    if (adState != kRewardedCompleteState) return;
    if (auto* p = panel.get()) p->resumeFromVideo(i);
    else platform::log::error("rewardsByVideos: a video of offer " + std::to_string(i) +
                              " completed after its panel was gone; nothing is counted");
  };
}

void rewardsByVideos::watchVideoTime(int32_t i) {
  if (auto* analytics = OrinAnalyticsManager::Instance()) analytics->LogEvent("watch_video_for_cash_bundle");
  if (auto* ads = OrinAdsManager::Instance())
    ads->ShowRewardedVideo(PlaceholderName::MainMenuRewarded, videoCallback(this, i));
}

// `amount` is the game-balance part alone; the wallet's own credit is not named in the dialog.
void rewardsByVideos::announce(int32_t amount) {
  if (auto* wallet = cashBundlesManager::instance.get()) wallet->showRewardDialog(std::to_string(amount) + " Cash");
  if (auto* menus = GTMenusManager::live()) menus->Update_Player_Cash_Text(amount);
}

void rewardsByVideos::resumeFromVideo(int32_t i) {
  auto* wallet = cashBundlesManager::instance.get();
  // Tested before anything is changed, so an offer without an amount does not move its counter
  // either. The sign test precedes the cast, which would make -1 a huge index.
  if (!wallet || i < 0 || static_cast<size_t>(i) >= wallet->cashRewards_Videos.size()) {
    platform::log::error("rewardsByVideos: offer " + std::to_string(i) + " has no amount in the wallet's table" +
                         (wallet ? "" : " (no wallet)") + "; nothing is paid");
    return;
  }
  const int32_t amount = wallet->cashRewards_Videos[static_cast<size_t>(i)];
  const std::string key = counterKey(i);
  // The counter, the markers and both balances of one reward are one commit: a crash never
  // counts a video without paying for it, or pays twice.
  cash::Change reward;
  // Offer 1 stored at 3 goes to 2, then 1; the third completion gives 0, pays and stores 3 again.
  // Offer 2 without a stored counter reads 0, becomes -1 and pays at once, then needs six more.
  const int32_t counter = GTConstants::addSaturated(reward.getInt(key, 0), -1);
  reward.setInt(key, counter);
  int32_t announced = 0;
  switch (i) {
    case 0:
      reward.setInt(kClaimedKey, 10);
      reward.credit(100);
      cashBundlesManager::addCash(reward, amount);
      announced = 100;
      break;
    case 1:
      if (counter > 0) break;
      reward.setInt(key, 3);
      reward.credit(1000);
      cashBundlesManager::addCash(reward, amount);
      announced = 1000;
      break;
    case 2:
      if (counter > 0) break;
      reward.setInt(key, 6);
      // Credits the wallet alone, so `announced` stays 0 and no dialog follows.
      cashBundlesManager::addCash(reward, amount);
      break;
    default: break;
  }
  // The commit stands first in the condition so that it also runs when there is nothing to
  // announce, as for a video that merely counts down.
  if (reward.commit() && announced > 0) announce(announced);
  Start();
}

// ---- the panel's video button ----------------------------------------------------------------

std::function<void(const std::string&, const std::string&)> IN_APP_GameCont::videoCallback() {
  // A skipped or failed video pays nothing, like every other video reward of the game.
  return [](const std::string& adState, const std::string&) {
    // Captures no panel, so the payment does not depend on the panel still being there.
    if (adState == kRewardedCompleteState) cashBundlesManager::addCash(100);
  };
}

void IN_APP_GameCont::watchVideo() {
  if (auto* analytics = OrinAnalyticsManager::Instance()) analytics->LogEvent(OrinAnalyticsEvent::WatchVideoEarnCoins);
  if (auto* ads = OrinAdsManager::Instance()) ads->ShowRewardedVideo(PlaceholderName::MainMenuRewarded, videoCallback());
}

void IN_APP_GameCont::giveReward_ofVideo() { cashBundlesManager::addCash(100); }
