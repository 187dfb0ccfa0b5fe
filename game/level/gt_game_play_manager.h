// GTGamePlayManager: runs one level of the Gameplay scene.
//
// On the HUD's start-game event it activates the chosen level root (GTSessionManager::
// _selectedLvl indexes `_levelsParms`), places the character or the vehicle, and starts the
// countdown and the gameplay music. The arrival events of the trigger handlers end the level:
// after the level's end cut-scene (or one second) it shows the level-complete panel, unlocks
// the next level, advances the session's level index and pays `winCash` (300). The countdown
// reaching 0 shows the level-failed panel and writes nothing to the prefs store. Only a level
// still being played can fail: a tick that lands after an arrival just updates the display,
// and time that ran out during the intermediate cut-scene fails the level when it ends. A level
// ends once: arrivals after the first one (or after a failure) are ignored.
//
// One per Gameplay scene, no static instance: the HUD holds a Ref to it. Everything runs on
// the main thread; the countdown, cut-scene waits and the vehicle change are routines of this
// behaviour (scaled time, so they stand still while the time scale is 0) and stop with its node.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/node.h"

class GTGamePlayUIManager;
class VELevelParameters;

class GTGamePlayManager final : public platform::Behaviour {
  BD_TYPE(GTGamePlayManager)
 public:
  static constexpr int32_t kWinCash = 300;

  int32_t _timerCurrentValue = 0;
  bool _timerFlag = true;
  platform::Ref<GTGamePlayUIManager> _gpUIManager;
  std::vector<platform::Ref<platform::Node>> _levelsParms;  // level roots by level index
  platform::Ref<platform::Node> _TPPlayer;
  platform::Ref<platform::Node> _Vehicle;
  // The on-foot follow camera field joins here together with the camera behaviour.
  platform::Ref<VELevelParameters> _currentLevelScript;
  int32_t winCash = 0;

  void fields(platform::FieldVisitor& v) override;

  // Event handlers.
  void GTGamePlayUIManager_OnStartGame();
  void PlayerTriggerHandler_onPlayerRached();
  void CarTriggerHandler_onCarReached();
  void PlayerTriggerHandler_onIntermediateCutScene();

  void TimeOverGameOver();
  void ShowLevelComplete();
  void PlayerControlsTutorial();
  // The vehicle entered a "ChangeCar" volume; `changeCarVolume` is that volume's node.
  void changeCar(platform::Node* changeCarVolume);

  // Routines.
  platform::Routine timerCoroutine();
  platform::Routine ShowLevelCmpltCR();
  platform::Routine CutSceneEndCR(int32_t cutSceneTime);
  platform::Routine IntermediateCutSceneEndCR(int32_t cutSceneTime);
  platform::Routine changeCarWait(platform::Ref<platform::Node> changeCarVolume, float wTime);

  bool timerRunning() const { return isRoutineRunning(timerRoutine_); }

 protected:
  void onEnable() override;
  void onDisable() override;
  void start() override;

 private:
  VELevelParameters* level() const;
  // The start both arrivals share: stops the countdown and, for a level without an end
  // cut-scene, starts ShowLevelCmpltCR and returns null; otherwise returns the level. Once the
  // level has ended (won or failed) it does nothing and returns null.
  VELevelParameters* arrivalNeedingCutScene();
  void playEndCutScene(VELevelParameters& lvl);
  void startTimer();
  platform::RoutineId timerRoutine_ = 0;
  bool levelOver_ = false;  // set by the first arrival or by running out of time
};
