/*
 * Feeds the run-wide level index and three static references to a field visitor, under labels that
 * mostly name their owners.
 */
#include "game/state/gt_session_state.h"

#include "game/menus/gt_sound_manager.h"
#include "game/state/gt_session_manager.h"
#include "game/state/ve_level_parameters.h"
#include "game/world/switch_state.h"

void GTSessionState::inspect(platform::FieldVisitor& v) {
  // Copies: the dump reads them, nothing may write them through here.
  int32_t selectedLvl = GTSessionManager::_selectedLvl();
  platform::Ref<VELevelParameters> level = VELevelParameters::instance;
  platform::Ref<GTSoundManager> sound = GTSoundManager::instance_;
  platform::Ref<SwitchState> switchboard = SwitchState::instance;
  // With no game session current, this value comes from the reset scratch session and shows as 1.
  v("_selectedLvl", selectedLvl);
  v("VELevelParameters.instance", level);
  v("GTSoundManager.instance_", sound);
  v("SwitchState.instance", switchboard);
}
