#include "game/hud/gt_dialogs.h"

#include <string>
#include <string_view>

#include "game/state/cash.h"
#include "game/state/gt_game_economy.h"
#include "game/state/gt_session_manager.h"
#include "platform/core/time.h"

void GTObjectiveControl::start() {
  if (auto* text = _ObjectiveTxt.get()) text->text = GTGameEconomy::objectiveText(GTSessionManager::_selectedLvl());
}

void GTObjectiveControl::OKButtonClick(int32_t i) {
  if (i == 0) {
    OnOKClicked.raise();
    return;
  }
  // The re-view screen was opened at time scale 0; closing it resumes play.
  platform::Time::setTimeScale(1);
  node()->setActive(false);
  OnReviewClosed.raise();
}

void GTLevelComplete::onEnable() {
  if (auto* text = descriptionText.get()) {
    // Every placeholder, not just the first: a description may name the reward twice.
    static constexpr std::string_view kPlaceholder = "{##}";
    const std::string reward = std::to_string(rewardOnLevelComplete);
    for (auto at = text->text.find(kPlaceholder); at != std::string::npos;
         at = text->text.find(kPlaceholder, at + reward.size()))
      text->text.replace(at, kPlaceholder.size(), reward);
  }
  // Credited on every showing of the screen, by design of the reward.
  cash::credit(rewardOnLevelComplete);
}
