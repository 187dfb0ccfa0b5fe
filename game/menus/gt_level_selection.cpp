/*
 * Draws the level buttons from the stored progress and records the level the player picks.
 * UpdateLevelsUI first spends a pending one-level unlock, then opens as many buttons as levels are
 * unlocked and fills in their stars. LvlButtonClick accepts only an interactable button and passes
 * the choice on through GTSessionManager::_selectedLvl and the OnLvlClicked event. A completed
 * rewarded video doesn't unlock directly: unlockCallback stores the pending flag, which the next
 * UpdateLevelsUI turns into a level, at once if the panel is showing.
 */
#include "game/menus/gt_level_selection.h"

#include <algorithm>

#include "game/menus/gt_sound_manager.h"
#include "game/menus/menu_ui.h"
#include "game/menus/menu_values.h"
#include "game/state/gt_constants.h"
#include "game/state/gt_session_manager.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "sdk/ads/orin_ads_manager.h"
#include "sdk/analytics/orin_analytics_manager.h"

using menu_ui::playClick;
using menu_ui::setActive;
using menu_ui::setText;


int32_t GTLevelSelection::unlockedLevels() {
  const int32_t stored = platform::PlayerPrefs::GetInt(GTConstants::kKEYMaxUnlockedLvl, 1);
  // Only the result is clamped and the stored value stays as it is: a stored 0 is logged and read
  // as 1, so the first level stays playable.
  const int32_t clamped = std::clamp(stored, 1, GTConstants::TOTAL_LEVELS);
  if (clamped != stored)
    platform::log::error(std::string("GTLevelSelection: \"") + GTConstants::kKEYMaxUnlockedLvl + "\" holds " +
                         std::to_string(stored) + "; it reads as " + std::to_string(clamped));
  return clamped;
}

void GTLevelSelection::UpdateLevelsUI() {
  using platform::PlayerPrefs;
  int32_t unlocked = unlockedLevels();  // read once: an out-of-range value is reported once
  if (PlayerPrefs::GetInt(GTConstants::kKEYUNLOCKONELEVEL, 0) == 1 && unlocked <= 13) {
    // One commit: a crash between the two would unlock a level and keep the earned unlock.
    if (PlayerPrefs::Commit(platform::PrefsBatch()
                                .setInt(GTConstants::kKEYMaxUnlockedLvl, unlocked + 1)
                                .setInt(GTConstants::kKEYUNLOCKONELEVEL, 0)))
      ++unlocked;
  }
  auto* parent = _lvlsBtnsParent.get();
  if (!parent) {
    platform::log::error(describe() + ": _lvlsBtnsParent is not set; no level can be chosen");
    return;
  }
  // Bounded by the buttons present as well: 5 unlocked levels with 3 buttons open 3. Buttons past
  // the count are left as they are.
  const size_t n = std::min<size_t>(static_cast<size_t>(unlocked), parent->childCount());
  for (size_t i = 0; i < n; ++i) {
    platform::Node* button = parent->child(i);
    if (auto* b = button->getComponent<platform::Button>()) b->interactable = true;
    if (auto* image = button->getComponent<platform::Image>()) image->sprite = lvlButton;
    if (auto* label = button->find("Text"); label)
      if (auto* t = label->getComponent<platform::Text>()) t->text = std::to_string(i + 1);
    if (auto* lock = button->find("Lock")) lock->setActive(false);
    // Star keys count from 0 while the labels count from 1: the button reading "3" takes its stars
    // from "2_Star_".
    const int32_t stars = PlayerPrefs::GetInt(std::to_string(i) + "_Star_", 0);
    // Runs until the first StarN that doesn't exist, so the number of stars is up to the button;
    // with 2 earned, Star1 and Star2 show and Star3 is hidden.
    for (int32_t s = 1; auto* star = button->find("Star" + std::to_string(s)); ++s) star->setActive(s <= stars);
  }
}

void GTLevelSelection::LvlButtonClick(platform::Node* btn) {
  playClick();
  auto* button = btn ? btn->getComponent<platform::Button>() : nullptr;
  if (!button || !button->interactable) return;
  int32_t level = 0;
  if (!menu_values::parseDecimal(btn->tag(), level) || level < 0 || level >= GTConstants::TOTAL_LEVELS) {
    platform::log::error("GTLevelSelection: level button " + btn->path() + " has the tag \"" + btn->tag() +
                         "\"; it must be a level index from 0 to 14");
    return;
  }
  // Stored before the event is raised, so a listener already reads the new choice.
  GTSessionManager::_selectedLvl() = level;
  OnLvlClicked.raise();
}

std::function<void(const std::string&, const std::string&)> GTLevelSelection::unlockCallback() {
  return [](const std::string& adState, const std::string&) {
    if (adState != kRewardedCompleteState) return;
    platform::PlayerPrefs::SetInt(GTConstants::kKEYUNLOCKONELEVEL, 1);
    // The panel on screen takes the unlock at once, so the player sees the level it bought and
    // a second video in the same visit unlocks another.
    if (auto* panel = instance.get(); panel && panel->isActiveAndEnabled()) panel->UpdateLevelsUI();
  };
}

void GTLevelSelection::UnlockOneLevelByRewardedVideo() {
  playClick();
  if (auto* analytics = OrinAnalyticsManager::Instance())
    analytics->LogEvent(OrinAnalyticsManager::getStringFromEventType(OrinAnalyticsEvent::WatchVideoUnlockLvl, 0));
  if (auto* ads = OrinAdsManager::Instance()) ads->ShowRewardedVideo(PlaceholderName::MainMenuRewarded, unlockCallback());
}
