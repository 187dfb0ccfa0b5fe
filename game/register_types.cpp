/*
 * Feeds the component registry the game's behaviours by type, and with each method() call pairs a
 * string name with a pointer to a member function. registerTypes() is the single entry: it joins
 * the run state to the current engine, registers a long list of types itself, then hands over to
 * three file-local helpers for cameras, story and people. No state is kept here; the results live
 * in the registry and the engine. The compiler checks the member pointers but not the strings, so
 * a changed string must be changed in whatever looks it up too.
 */
#include "game/register_types.h"

#include "game/cameras/camera_mount.h"
#include "game/cameras/follow_cameras.h"
#include "game/cameras/look_camera.h"
#include "game/cameras/vehicle_camera.h"
#include "game/hud/gt_dialogs.h"
#include "game/hud/gt_driving_readout.h"
#include "game/hud/gt_game_play_ui_manager.h"
#include "game/hud/gt_touch_controls.h"
#include "game/level/arrow_pointing.h"
#include "game/level/check_points_script.h"
#include "game/level/gt_game_play_manager.h"
#include "game/level/passenger_handler.h"
#include "game/level/ve_car_trigger_handler.h"
#include "game/level/ve_player_trigger_handler.h"
#include "game/menus/cash_bundles_manager.h"
#include "game/menus/cross_promo_icon_screen.h"
#include "game/menus/garage_stand.h"
#include "game/menus/gt_controls_page.h"
#include "game/menus/gt_level_selection.h"
#include "game/menus/gt_menus_manager.h"
#include "game/menus/gt_consent_dialog.h"
#include "game/menus/gt_settings.h"
#include "game/menus/gt_sound_manager.h"
#include "game/menus/gt_splash.h"
#include "game/menus/loading_tip_script.h"
#include "game/menus/rewards_by_videos.h"
#include "game/menus/vehical_selection_controller.h"
#include "game/people/boarding_walk.h"
#include "game/people/env_characters.h"
#include "game/people/footsteps_agent.h"
#include "game/people/walkers.h"
#include "game/state/game_session.h"
#include "game/state/gt_session_state.h"
#include "game/state/ve_level_parameters.h"
#include "game/story/dialouges_script.h"
#include "game/story/fps_script.h"
#include "game/traffic/traffic_system.h"
#include "game/world/character_controller.h"
#include "game/world/scripted_props.h"
#include "game/world/switch_state.h"
#include "game/world/traverse_all.h"
#include "game/world/vehicle_recovery.h"
#include "game/world/vehicle_sounds.h"
#include "game/world/vehicle_visuals.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace game {
namespace {

// CameraSwitch is overloaded, so each static_cast picks one version by its signature; without it
// the compiler could not tell which pointer is meant. The registry side needs two names for the
// same reason: "CameraSwitch" is the version without arguments, "CameraSwitchTo" the one that
// takes an int. Both pointers name members of VehicleCameraBase, which is why the same two lines
// serve both vehicle cameras.
void registerCameras() {
  using platform::registerType;
  // Both cameras offer the view switch to UI buttons: the next view, or a view by number.
  registerType<VehicleCamera>()
      .method("CameraSwitch", static_cast<void (VehicleCameraBase::*)()>(&VehicleCameraBase::CameraSwitch))
      .method("CameraSwitchTo", static_cast<void (VehicleCameraBase::*)(int)>(&VehicleCameraBase::CameraSwitch))
      .method("SetTarget", &VehicleCamera::SetTarget);
  // The switch names match those of VehicleCamera, so a control works with either camera under the
  // same operation name. SetTarget is not bound for this type.
  registerType<VehicleCameraExcludePR>()
      .method("CameraSwitch", static_cast<void (VehicleCameraBase::*)()>(&VehicleCameraBase::CameraSwitch))
      .method("CameraSwitchTo", static_cast<void (VehicleCameraBase::*)(int)>(&VehicleCameraBase::CameraSwitch));
  // A bare registerType, as here, makes the type known but binds no operation that could be called
  // by name.
  registerType<smoothFollowPosition>();
  registerType<CameraScript>();
  registerType<wallDetcZ>();
  registerType<CameraMount>();
  registerType<InputControl>();
  registerType<SmoothMouseLook>().method("SetCameraFirstLook", &SmoothMouseLook::SetCameraFirstLook);
}

// The strings repeat the members' spelling exactly, "startDialouges" included. Renaming a member
// breaks the build until its pointer is updated, but a string that no longer matches its callers
// still compiles.
void registerStory() {
  using platform::registerType;
  registerType<dialouges_script>()
      .method("startDialouges", &dialouges_script::startDialouges)
      .method("skipText", &dialouges_script::skipText)
      .method("initialize_for_next_level", &dialouges_script::initialize_for_next_level)
      .method("initText", &dialouges_script::initText);
  registerType<FpsScript>();
}

// letsStart123 of footsteps_agent has a second overload that takes two points, so the cast selects
// the one without arguments. The two-point version, letsStart(end) and setSpeed() get no name here
// and stay reachable from C++ only.
void registerPeople() {
  using platform::registerType;
  // No operation is bound: the placing of the characters happens in start() alone.
  registerType<EnvCharactersScript>();
  // Both bound members are also part of the pedestrian's own routine, so a call by name acts on
  // the same `index` and `walkingPoints` that the walking uses.
  registerType<EnvironmentCharactersBehaviourScript>()
      .method("setDestinationIndex", &EnvironmentCharactersBehaviourScript::setDestinationIndex)
      .method("Initialize_Pointz", &EnvironmentCharactersBehaviourScript::Initialize_Pointz);
  // A call by name turns the walker before it has arrived, as update() sends it to the new `index`
  // on the next frame. From index 3, repeated calls give 2, 1, 0, 1, 0.
  registerType<RandomWalk>().method("setDestinationIndex", &RandomWalk::setDestinationIndex);
  // The same name as on RandomWalk but another rule: anything other than 0 goes straight to 0, so
  // index 3 becomes 0 and not 2. It also sets `timee` back to 0, which restarts the 1.3 s wait
  // before the next turn.
  registerType<WalkingAround>().method("setDestinationIndex", &WalkingAround::setDestinationIndex);
  registerType<WalkToAPoint>();
  // TrafficSystem is registered with the people although its header is under game/traffic; look
  // for it here, not in registerTypes().
  registerType<TrafficSystem>();
  // The trail's start operations that a control can call without arguments.
  registerType<footsteps_agent>()
      .method("letsStart123", static_cast<void (footsteps_agent::*)()>(&footsteps_agent::letsStart123))
      .method("myStart", &footsteps_agent::myStart)
      .method("undoAllFoots", &footsteps_agent::undoAllFoots)
      .method("goToThisTransform123", &footsteps_agent::goToThisTransform123);
}

}  // namespace

// With no current engine the run state is skipped without a message while the types are still
// registered, so a call made too early has to be repeated once the engine exists.
void registerTypes() {
  using platform::registerType;
  // The run state joins the engine here; the types are process-wide (registering twice is harmless).
  if (auto* engine = platform::Engine::current()) addGameSession(*engine);
  // Two pedestrian behaviours depend on this type: RandomWalk does not set off until an instance
  // exists, and footsteps_agent holds one in `autoStartLevel` to time its trail.
  registerType<VELevelParameters>();
  registerType<GTGamePlayManager>();
  registerType<SwitchState>().method("ChangeCamera", &SwitchState::ChangeCamera);
  registerType<VehicleRecovery>();
  registerType<VehicleLights>();
  registerType<GarageStand>();
  // board() and alight() are not bound by name: they return how many figures walk, and C++ callers
  // use them directly. The scene's part is the data listed in fields().
  registerType<BoardingWalk>();
  registerType<VehicleDoors>();
  registerType<VehicleSounds>();
  registerType<GTDrivingReadout>();
  registerType<Character_Controller>();
  registerType<cnController>();
  registerType<VECarTriggerHandler>();
  registerType<VEPlayerTriggerHandler>();
  registerType<CutSceneEnemyTriggerHandler>();
  registerType<CheckPointsScript>();
  // SetPassengers and SetPassengers1 are separate members with names of their own, so no cast is
  // needed as it is for CameraSwitch.
  registerType<PassengerHandler>()
      .method("SetPassengers", &PassengerHandler::SetPassengers)
      .method("SetPassengers1", &PassengerHandler::SetPassengers1);
  registerType<ArrowPointing>();
  registerType<traverseALL>();
  registerType<ActiveAirplaneAnim>();
  registerType<AccidentScript>();
  registerType<ChangeBusMaterial>();
  registerType<GTSessionState>();
  registerType<GTTouchControls>();
  // The members ending in _OnBtnClicked carry the names of the dialogs registered below (GTRateUS,
  // GTPause, GTLevelComplete, GTLevelFail). Those dialogs bind their own "ButtonClick", so the
  // type a control points at decides which of the two layers it enters.
  registerType<GTGamePlayUIManager>()
      .method("PlayerControlsTutorialEnable", &GTGamePlayUIManager::PlayerControlsTutorialEnable)
      .method("PlayerControlsTutorialDisable", &GTGamePlayUIManager::PlayerControlsTutorialDisable)
      .method("CarControlsTutorialEnable", &GTGamePlayUIManager::CarControlsTutorialEnable)
      .method("CarControlsTutorialDisable", &GTGamePlayUIManager::CarControlsTutorialDisable)
      .method("PauseBtnClicked", &GTGamePlayUIManager::PauseBtnClicked)
      .method("ObjectivesScreenBtnClicked", &GTGamePlayUIManager::ObjectivesScreenBtnClicked)
      .method("StoryScreenNextBtn", &GTGamePlayUIManager::StoryScreenNextBtn)
      .method("MainPanelStatus", &GTGamePlayUIManager::MainPanelStatus)
      .method("GTRateUS_OnBtnClicked", &GTGamePlayUIManager::GTRateUS_OnBtnClicked)
      .method("GTPause_OnBtnClicked", &GTGamePlayUIManager::GTPause_OnBtnClicked)
      .method("GTLevelComplete_OnBtnClicked", &GTGamePlayUIManager::GTLevelComplete_OnBtnClicked)
      .method("GTLevelFail_OnBtnClicked", &GTGamePlayUIManager::GTLevelFail_OnBtnClicked)
      .method("WatchVideoForDoubleReward", &GTGamePlayUIManager::WatchVideoForDoubleReward)
      .method("ShowAds", &GTGamePlayUIManager::ShowAds)
      .method("HideAds", &GTGamePlayUIManager::HideAds);
  // This dialog's operation is "OKButtonClick", unlike the "ButtonClick" of the four dialogs that
  // follow, so a control copied from one of them needs its operation name changed.
  registerType<GTObjectiveControl>().method("OKButtonClick", &GTObjectiveControl::OKButtonClick);
  // Operation names are bound per type, so this dialog and the next three can all use
  // "ButtonClick" without a clash.
  registerType<GTRateUS>().method("ButtonClick", &GTRateUS::ButtonClick);
  registerType<GTLevelComplete>().method("ButtonClick", &GTLevelComplete::ButtonClick);
  registerType<GTLevelFail>().method("ButtonClick", &GTLevelFail::ButtonClick);
  registerType<GTPause>().method("ButtonClick", &GTPause::ButtonClick);
  registerType<GTSplash>();
  registerType<LoadingTipScript>();
  registerType<GTSoundManager>()
      .method("StopMusic", &GTSoundManager::StopMusic)
      .method("StopSound", &GTSoundManager::StopSound);
  registerType<GTSettings>()
      .method("UI_Update", &GTSettings::UI_Update)
      .method("SoundBtnClick", &GTSettings::SoundBtnClick)
      .method("MusicBtnClick", &GTSettings::MusicBtnClick)
      .method("OnScreenControlsBtnClick", &GTSettings::OnScreenControlsBtnClick)
      .method("TrafficBtnClick", &GTSettings::TrafficBtnClick)
      .method("GraphicsBtnClick", &GTSettings::GraphicsBtnClick);
  registerType<GTConsentDialog>().method("answer", &GTConsentDialog::answer);
  registerType<GTControlsPage>();
  // "Watch_One_Video" is bound here and again on cashBundlesManager; the target component tells
  // them apart. "openControlls" and "closeControlls" must keep the double l, as callers find them
  // by the exact string.
  registerType<GTMenusManager>()
      .method("menusButtonClick", &GTMenusManager::menusButtonClick)
      .method("backToMainMenuFrom", &GTMenusManager::backToMainMenuFrom)
      .method("exitScreenBtnActions", &GTMenusManager::exitScreenBtnActions)
      .method("GoToRateUs", &GTMenusManager::GoToRateUs)
      .method("openControlls", &GTMenusManager::openControlls)
      .method("closeControlls", &GTMenusManager::closeControlls)
      .method("Open_More_Cash_Dialogue", &GTMenusManager::Open_More_Cash_Dialogue)
      .method("Watch_One_Video", &GTMenusManager::Watch_One_Video);
  registerType<GTMoreGames>().method("moreAppsButtonAction", &GTMoreGames::moreAppsButtonAction);
  registerType<NewGamesIconScript>()
      .method("OpenNewGameMarket", &NewGamesIconScript::OpenNewGameMarket)
      .method("downloadLater", &NewGamesIconScript::downloadLater)
      .method("downloadNow", &NewGamesIconScript::downloadNow);
  registerType<GTLevelSelection>()
      .method("LvlButtonClick", &GTLevelSelection::LvlButtonClick)
      .method("UnlockOneLevelByRewardedVideo", &GTLevelSelection::UnlockOneLevelByRewardedVideo);
  // The string "wathcVideo" follows the member's spelling and differs from the "watchVideo" of
  // IN_APP_GameCont further down, so the two names are not interchangeable.
  registerType<VehicalSelectionController>()
      .method("nextBtnClick", &VehicalSelectionController::nextBtnClick)
      .method("backBtnClick", &VehicalSelectionController::backBtnClick)
      .method("selectVehical", &VehicalSelectionController::selectVehical)
      .method("buyBtnClick", &VehicalSelectionController::buyBtnClick)
      .method("buyYesClick", &VehicalSelectionController::buyYesClick)
      .method("closeUnlockPanel", &VehicalSelectionController::closeUnlockPanel)
      .method("closeWatchVideoPanel", &VehicalSelectionController::closeWatchVideoPanel)
      .method("openGameModes", &VehicalSelectionController::openGameModes)
      .method("openTrackSelection", &VehicalSelectionController::openTrackSelection)
      .method("wathcVideo", &VehicalSelectionController::wathcVideo);
  registerType<cashBundlesManager>()
      .method("showHideCashBundle", &cashBundlesManager::showHideCashBundle)
      .method("hideCashBundle", &cashBundlesManager::hideCashBundle)
      .method("closeMoreCash", &cashBundlesManager::closeMoreCash)
      .method("Watch_One_Video", &cashBundlesManager::Watch_One_Video);
  // Several of these can exist at once: the class keeps a static collection, `instances`, where
  // cashBundlesManager publishes a single `instance`.
  registerType<cashPlusButton>()
      .method("zCashBundles", &cashPlusButton::zCashBundles)
      .method("zWatchVideo", &cashPlusButton::zWatchVideo);
  registerType<rewardsByVideos>().method("functionVideo", &rewardsByVideos::functionVideo);
  registerType<IN_APP_GameCont>().method("watchVideo", &IN_APP_GameCont::watchVideo);
  registerType<CrossPromoIconScreen>();
  // The three helpers have internal linkage and are called from nowhere else. Without one of these
  // calls the file still builds, but that group's types stay unknown to the registry.
  registerCameras();
  registerStory();
  registerPeople();
}

}  // namespace game
