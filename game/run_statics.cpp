/*
 * Empties the game's static events and drops its static references in one flat pass without
 * conditions, each statement touching a different static. Events and the button collection are
 * emptied with clear(), Refs with reset(), and the one delegate by assigning null. The list is
 * kept by hand, so a new static event or instance needs its own line here.
 */
#include "game/run_statics.h"

#include "game/cameras/look_camera.h"
#include "game/hud/gt_dialogs.h"
#include "game/level/check_points_script.h"
#include "game/level/gt_game_play_manager.h"
#include "game/level/passenger_handler.h"
#include "game/level/ve_car_trigger_handler.h"
#include "game/level/ve_player_trigger_handler.h"
#include "game/menus/cash_bundles_manager.h"
#include "game/menus/gt_level_selection.h"
#include "game/menus/gt_menus_manager.h"
#include "game/menus/gt_sound_manager.h"
#include "game/people/footsteps_agent.h"
#include "game/people/walkers.h"
#include "game/state/ve_level_parameters.h"
#include "game/story/dialouges_script.h"
#include "game/traffic/traffic_system.h"
#include "game/world/scripted_props.h"
#include "game/world/switch_state.h"
#include "game/world/vehicle_recovery.h"

namespace game {

// Nothing is destroyed through the Refs here. Classes that publish themselves in awake(), such as
// footsteps_agent and RandomWalk, fill their `instance` again in the next run.
void forgetRunStatics() {
  // Events (GTGamePlayUIManager::OnStartGame is another name for GTGamePlayManager's).
  GTObjectiveControl::OnOKClicked.clear();
  GTObjectiveControl::OnReviewClosed.clear();
  GTRateUS::OnBtnClicked.clear();
  GTLevelComplete::OnBtnClicked.clear();
  GTLevelFail::OnBtnClicked.clear();
  GTPause::OnBtnClicked.clear();
  VECarTriggerHandler::onCarReached.clear();
  GTGamePlayManager::OnStartGame.clear();
  VEPlayerTriggerHandler::onPlayerRached.clear();
  VEPlayerTriggerHandler::onIntermediateCutScene.clear();
  CheckPointsScript::OnStartAnim.clear();
  GTLevelSelection::OnLvlClicked.clear();
  VehicleRecovery::onRecovered.clear();
  // Static instances.
  VECarTriggerHandler::instance.reset();
  PassengerHandler::instance.reset();
  InputControl::instance.reset();
  GTMenusManager::instance.reset();
  cashBundlesManager::instance.reset();
  // A plain delegate does not lapse with its target as a Ref does, so it has to be emptied
  // explicitly.
  cashBundlesManager::refreshDelegate = nullptr;
  cashPlusButton::instances.clear();
  GTLevelSelection::instance.reset();
  GTSoundManager::instance_.reset();
  AccidentScript::instance.reset();
  SwitchState::instance.reset();
  dialouges_script::instance.reset();
  VELevelParameters::instance.reset();
  footsteps_agent::instance.reset();
  RandomWalk::instance.reset();
  TrafficSystem::instance.reset();
}

}  // namespace game
