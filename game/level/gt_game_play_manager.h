// GTGamePlayManager: runs one level of the Gameplay scene.
//
// On the start-game event (`OnStartGame`, raised by the HUD's objective OK) it activates the chosen level root (GTSessionManager::
// _selectedLvl indexes `_levelsParms`), places the character or the vehicle through the
// switchboard (SwitchState), points the guide arrow (ArrowPointing) at the level's destination,
// and starts the countdown and the gameplay music. A vehicle change ("ChangeCar" volume) turns
// the new vehicle's arrow to the successor of that volume's CheckPointsScript. The arrival events
// of the trigger handlers end the level. The win is committed the moment the player arrives, in
// one prefs transaction (cash::Change): the next level unlocked when this was the latest, the
// reward of 300 paid. Nothing earned is lost when the end cut-scene (or the one second before
// the panel) is paused and the player goes HOME, or when the game dies there. After the cut-scene the panel shows, the session's level
// index advances and `winCash` is 300. The countdown reaching 0 fails the level and writes
// nothing to the prefs store.
//
// The level's phases and its pause are held by a LevelFlow (level_flow.h) that this manager
// owns: every step above is a move of that flow, and a move the flow refuses does nothing (a
// level ends once; a won level never fails; a second start, or an intermediate cut-scene after
// the arrival, is refused with one log line). The HUD observes the flow (`flowChanged`) and the
// countdown (`onCountdownTick`) and shows its screens from them, and the first level's controls
// tutorial from `onPlayerControlsTutorial`; it asks for pauses through `pauseFor` / `resume`.
// Neither writes the other's fields, and this manager never calls the HUD (game/level includes
// nothing of game/hud). While a level runs this manager owns the time scale: 1 in play, 0 while
// paused and on the result.
//
// One per Gameplay scene, no static instance: the HUD and the switchboard hold Refs to it.
// `_gpUIManager` is the HUD's node as scene data names it; nothing here reaches the HUD by it.
// Everything runs on the main thread; the countdown, cut-scene waits and the vehicle change are
// routines of this behaviour (scaled time, so they stand still while the time scale is 0) and
// stop with its node.
#pragma once

#include <array>

#include <cstdint>
#include <vector>

#include "game/level/level_flow.h"
#include "platform/core/event.h"
#include "platform/core/node.h"

class VELevelParameters;

class GTGamePlayManager final : public platform::Behaviour {
  BD_TYPE(GTGamePlayManager)
 public:
  static constexpr int32_t kWinCash = 300;

  int32_t _timerCurrentValue = 0;
  bool _timerFlag = true;
  platform::Ref<platform::Node> _gpUIManager;
  std::vector<platform::Ref<platform::Node>> _levelsParms;  // level roots by level index
  platform::Ref<platform::Node> _TPPlayer;
  platform::Ref<platform::Node> _Vehicle;
  // The cameras that follow the player belong to the switchboard (SwitchState).
  platform::Ref<VELevelParameters> _currentLevelScript;
  int32_t winCash = 0;

  void fields(platform::FieldVisitor& v) override;
  // The fields, the flow's phase and pause, and whether the rate-us panel was offered.
  void inspect(platform::FieldVisitor& v) override;

  const LevelFlow& flow() const { return flow_; }
  // Raised on each change of the level's phase or pause.
  platform::Event<LevelFlow::Change>& flowChanged() { return flow_.changed; }
  // Raised at each tick of the countdown with the seconds left.
  platform::Event<int32_t> onCountdownTick;
  // Raised one second into the first level: the HUD shows the controls tutorial (when not seen).
  platform::Event<> onPlayerControlsTutorial;
  // Start of play, raised by the HUD when the objective's OK button is pressed
  // (GTGamePlayUIManager::OnStartGame names the same event); the manager listens while enabled.
  static inline platform::Event<> OnStartGame;
  // Pauses the level for `why` (time scale 0) or ends that pause (time scale 1); false, with
  // the flow's log line, when the flow refuses.
  bool pauseFor(LevelPause why);
  bool resume(LevelPause why);
  // The won level offered the rate-us panel ("kKEYRATEUS" read 0 at completion).
  bool ratingOffered() const { return ratingOffered_; }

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
  void awake() override;
  void start() override;

 private:
  std::array<platform::Connection, 4> subscriptions_;  // the arrival and start events, while enabled
  VELevelParameters* level() const;
  // Activates the level root and places the character or the vehicle; false (logged) when the
  // level data has no root or no VELevelParameters for the level index.
  bool placeLevel();
  // Both arrivals: the end cut-scene (on foot it takes the whole screen) or one second, then
  // the level is won.
  void arrive(bool onFoot);
  void startTimer();
  // The unlock and the reward of the level just won, in one commit.
  void commitWin();
  // The checkpoint after a "ChangeCar" volume; empty, with one error naming the level, when the
  // volume carries no CheckPointsScript or it names no successor.
  platform::Ref<platform::Node> nextCheckPointOf(platform::Node* changeCarVolume) const;
  LevelFlow flow_;
  platform::RoutineId timerRoutine_ = 0;
  bool ratingOffered_ = false;
};
