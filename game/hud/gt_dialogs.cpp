#include "game/hud/gt_dialogs.h"

#include <string>

#include "game/state/gt_constants.h"
#include "game/state/gt_game_economy.h"
#include "game/state/gt_session_manager.h"
#include "platform/core/time.h"
#include "platform/prefs/prefs.h"

void GTObjectiveControl::start() {
  if (auto* text = _ObjectiveTxt.get()) text->text = GTGameEconomy::objectiveText(GTSessionManager::_selectedLvl);
}

void GTObjectiveControl::OKButtonClick(int32_t i) {
  if (i == 0) {
    OnOKClicked.raise();
    return;
  }
  // The re-view screen was opened at time scale 0; closing it resumes play.
  platform::Time::setTimeScale(1);
  node()->setActive(false);
}

void GTLevelComplete::onEnable() {
  if (auto* text = descriptionText.get()) {
    const auto at = text->text.find("{##}");
    if (at != std::string::npos) text->text.replace(at, 4, std::to_string(rewardOnLevelComplete));
  }
  // Credited on every showing of the screen, by design of the reward.
  const int32_t cash = platform::PlayerPrefs::GetInt(GTConstants::kKEYTOTALCASH, 0);
  platform::PlayerPrefs::SetInt(GTConstants::kKEYTOTALCASH, GTConstants::addSaturated(cash, rewardOnLevelComplete));
}
