#include "game/level/gt_game_play_manager.h"

#include <string>

#include "game/hud/gt_game_play_ui_manager.h"
#include "game/level/ve_car_trigger_handler.h"
#include "game/level/ve_player_trigger_handler.h"
#include "game/menus/gt_sound_manager.h"
#include "game/state/gt_constants.h"
#include "game/state/gt_game_economy.h"
#include "game/state/gt_session_manager.h"
#include "game/state/ve_level_parameters.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/prefs/prefs.h"
#include "sdk/ads/orin_ads_manager.h"
#include "sdk/analytics/orin_analytics_manager.h"

namespace {
using Sound = GTSoundManager::SoundName;

void playSound(Sound name) {
  if (auto* sound = GTSoundManager::instance_.get()) sound->PlayMusic(name);
}

void setActive(const platform::Ref<platform::Node>& node, bool active) {
  if (auto* n = node.get()) n->setActive(active);
}

void moveTo(const platform::Ref<platform::Node>& node, const platform::Ref<platform::Node>& pose) {
  auto* n = node.get();
  auto* p = pose.get();
  if (n && p) n->moveTo(*p);
}

platform::Node* hudNode(const platform::Ref<GTGamePlayUIManager>& hud) {
  auto* h = hud.get();
  return h ? h->node() : nullptr;
}
}  // namespace

void GTGamePlayManager::fields(platform::FieldVisitor& v) {
  v("_timerCurrentValue", _timerCurrentValue);
  v("_timerFlag", _timerFlag);
  v("_gpUIManager", _gpUIManager);
  v("_levelsParms", _levelsParms);
  v("_TPPlayer", _TPPlayer);
  v("_Vehicle", _Vehicle);
  v("_currentLevelScript", _currentLevelScript);
  v("winCash", winCash);
}

void GTGamePlayManager::onEnable() {
  GTGamePlayUIManager::OnStartGame.add(this, &GTGamePlayManager::GTGamePlayUIManager_OnStartGame);
  VEPlayerTriggerHandler::onPlayerRached.add(this, &GTGamePlayManager::PlayerTriggerHandler_onPlayerRached);
  VECarTriggerHandler::onCarReached.add(this, &GTGamePlayManager::CarTriggerHandler_onCarReached);
  VEPlayerTriggerHandler::onIntermediateCutScene.add(this,
                                                     &GTGamePlayManager::PlayerTriggerHandler_onIntermediateCutScene);
}

void GTGamePlayManager::onDisable() {
  GTGamePlayUIManager::OnStartGame.remove(this, &GTGamePlayManager::GTGamePlayUIManager_OnStartGame);
  VEPlayerTriggerHandler::onPlayerRached.remove(this, &GTGamePlayManager::PlayerTriggerHandler_onPlayerRached);
  VECarTriggerHandler::onCarReached.remove(this, &GTGamePlayManager::CarTriggerHandler_onCarReached);
  VEPlayerTriggerHandler::onIntermediateCutScene.remove(
      this, &GTGamePlayManager::PlayerTriggerHandler_onIntermediateCutScene);
}

void GTGamePlayManager::start() { _timerCurrentValue = GTGameEconomy::levelTime(GTSessionManager::_selectedLvl); }

VELevelParameters* GTGamePlayManager::level() const { return _currentLevelScript.get(); }

void GTGamePlayManager::startTimer() { timerRoutine_ = startRoutine(timerCoroutine()); }

void GTGamePlayManager::GTGamePlayUIManager_OnStartGame() {
  platform::Time::setTimeScale(1);
  startTimer();
  playSound(Sound::GPMusic);

  const int32_t index = GTSessionManager::_selectedLvl;
  platform::Node* root = index >= 0 && static_cast<size_t>(index) < _levelsParms.size()
                             ? _levelsParms[static_cast<size_t>(index)].get()
                             : nullptr;
  if (!root) {
    platform::log::error(describe() + ": no level root for level index " + std::to_string(index) +
                         "; _levelsParms needs one node per level");
    return;
  }
  root->setActive(true);
  _currentLevelScript = root->getComponent<VELevelParameters>();
  VELevelParameters* lvl = level();
  if (!lvl) {
    platform::log::error(describe() + ": level root " + root->path() + " carries no VELevelParameters");
    return;
  }

  const int32_t a = lvl->_activeVehicleIndex;
  VehicalInfo* current = lvl->vehicleRecord(a);
  VehicalInfo* next = lvl->_vehicles.size() >= 2 ? lvl->vehicleRecord(a + 1) : nullptr;

  if (lvl->_startFromVehical) {
    if (current && current->vehical) {
      _Vehicle = current->vehical;
      setActive(_Vehicle, true);
      // The switchboard takes the vehicle here, the guide arrow points at _destination, and
      // the switchboard then puts the player at the wheel.
      if (auto* hud = _gpUIManager.get()) setActive(hud->_mainUI, false);
      if (next) setActive(next->vehical, true);
    }
    moveTo(_Vehicle, lvl->_carPos);
    if (lvl->_changeCarPos && current && next && current->_carGMIndex != next->_carGMIndex)
      moveTo(next->vehical, lvl->_changeCarPos);
  } else {
    if (lvl->_character) {
      _TPPlayer = lvl->_character;
      setActive(_TPPlayer, true);
      // The switchboard takes the character here and the follow camera targets it.
    }
    if (lvl->_playerPos) {
      moveTo(_TPPlayer, lvl->_playerPos);
      // The look camera takes its first look here.
    }
    if (current && current->vehical) {
      _Vehicle = current->vehical;
      setActive(_Vehicle, true);
      // The switchboard takes the vehicle here and the guide arrow points at _destination.
      if (next) setActive(next->vehical, true);
    }
    moveTo(_Vehicle, lvl->_carPos);
    if (lvl->_changeCarPos && next) moveTo(next->vehical, lvl->_changeCarPos);
    if (index == 0) {
      const platform::Ref<GTGamePlayManager> self(this);
      invoke([self] {
        if (auto* m = self.get()) m->PlayerControlsTutorial();
      }, 1.0);
    }
  }
}

platform::Routine GTGamePlayManager::timerCoroutine() {
  while (_timerFlag) {
    co_await platform::WaitForSeconds{1};
    --_timerCurrentValue;
    if (auto* hud = _gpUIManager.get()) hud->updateTimeUI(_timerCurrentValue);
    // A tick already waiting when an arrival or a cut-scene cleared the flag still lands (the
    // display counts once more), but only a level still being played can run out of time: a
    // won level must never fail. Time running out during the intermediate cut-scene is caught
    // when that cut-scene ends.
    if (_timerCurrentValue <= 0 && _timerFlag) {
      _timerFlag = false;
      TimeOverGameOver();
    }
  }
}

VELevelParameters* GTGamePlayManager::arrivalNeedingCutScene() {
  // A level ends once: arrivals in the same step (two destination volumes, or the vehicle and
  // the player) would finish their waits in one frame and pay and unlock once each; a failed
  // level can't win.
  if (levelOver_) return nullptr;
  levelOver_ = true;
  _timerFlag = false;
  VELevelParameters* lvl = level();
  if (!lvl || !lvl->_haveCutScene) {
    startRoutine(ShowLevelCmpltCR());
    return nullptr;
  }
  return lvl;
}

void GTGamePlayManager::playEndCutScene(VELevelParameters& lvl) {
  if (!lvl._cutScene) platform::log::error(describe() + ": the level has _haveCutScene set but no _cutScene");
  setActive(lvl._cutScene, true);
  startRoutine(CutSceneEndCR(lvl.cutSceneTime));
}

void GTGamePlayManager::PlayerTriggerHandler_onPlayerRached() {
  VELevelParameters* lvl = arrivalNeedingCutScene();
  if (!lvl) return;
  if (auto* hud = hudNode(_gpUIManager)) hud->setActive(false);
  // The main camera is switched off here while the cut-scene's own camera plays.
  playEndCutScene(*lvl);
}

void GTGamePlayManager::CarTriggerHandler_onCarReached() {
  VELevelParameters* lvl = arrivalNeedingCutScene();
  if (!lvl) return;
  // The switchboard takes the player out of the vehicle here and hides it; the HUD stays.
  playEndCutScene(*lvl);
}

platform::Routine GTGamePlayManager::ShowLevelCmpltCR() {
  co_await platform::WaitForSeconds{1};
  ShowLevelComplete();
}

platform::Routine GTGamePlayManager::CutSceneEndCR(int32_t cutSceneTime) {
  co_await platform::WaitForSeconds{static_cast<double>(cutSceneTime)};
  if (auto* hud = hudNode(_gpUIManager)) hud->setActive(true);
  ShowLevelComplete();
}

void GTGamePlayManager::PlayerTriggerHandler_onIntermediateCutScene() {
  _timerFlag = false;
  VELevelParameters* lvl = level();
  if (!lvl || !lvl->_intermediateCutScene) return;  // the countdown stays stopped
  if (auto* hud = hudNode(_gpUIManager)) hud->setActive(false);
  // The on-foot follow camera is disabled here.
  setActive(lvl->_intermediateCutScene, true);
  startRoutine(IntermediateCutSceneEndCR(lvl->_intermediateCutSceneTime));
}

platform::Routine GTGamePlayManager::IntermediateCutSceneEndCR(int32_t cutSceneTime) {
  co_await platform::WaitForSeconds{static_cast<double>(cutSceneTime)};
  if (VELevelParameters* lvl = level()) setActive(lvl->_intermediateCutScene, false);
  if (auto* hud = hudNode(_gpUIManager)) hud->setActive(true);
  if (levelOver_) co_return;  // the level was won meanwhile: the countdown stays stopped
  if (_timerCurrentValue <= 0) {
    // The last tick landed while the cut-scene held the countdown: restarting it would count
    // below 0 and never end the level, so the level fails now (the player stays on foot).
    _timerFlag = false;
    TimeOverGameOver();
    co_return;
  }
  _timerFlag = true;
  if (!timerRunning()) startTimer();
  // The switchboard moves the player from foot to the wheel here.
}

void GTGamePlayManager::PlayerControlsTutorial() {
  if (auto* hud = _gpUIManager.get()) hud->PlayerControlsTutorialEnable();
}

void GTGamePlayManager::changeCar(platform::Node* changeCarVolume) {
  VELevelParameters* lvl = level();
  if (!lvl) return;
  float wait = 0.001f;
  if (lvl->_cutSceneChangeCar) {
    setActive(lvl->_cutSceneChangeCar, true);
    wait = lvl->_changeCarCutSceneTime;
  }
  startRoutine(changeCarWait(changeCarVolume, wait));
}

platform::Routine GTGamePlayManager::changeCarWait(platform::Ref<platform::Node> changeCarVolume, float wTime) {
  (void)changeCarVolume;  // its checkpoint tells the guide arrow where to point next
  VELevelParameters* lvl = level();
  if (!lvl) co_return;
  if (VehicalInfo* left = lvl->vehicleRecord(lvl->_activeVehicleIndex)) setActive(left->vehical, false);
  co_await platform::WaitForSeconds{static_cast<double>(wTime)};
  lvl = level();  // re-read after the wait
  if (!lvl) co_return;
  setActive(lvl->_cutSceneChangeCar, false);
  ++lvl->_activeVehicleIndex;
  VehicalInfo* record = lvl->vehicleRecord(lvl->_activeVehicleIndex);
  if (!record) {
    platform::log::error(describe() + ": a vehicle change past the last of the level's " +
                         std::to_string(lvl->_vehicles.size()) + " vehicle records");
    co_return;
  }
  if (record->vehical) {
    _Vehicle = record->vehical;
    // The switchboard takes the new vehicle and the player's seat here; the guide arrow (the
    // new vehicle's own) points at the volume's next checkpoint.
    setActive(_Vehicle, true);
  }
}

void GTGamePlayManager::ShowLevelComplete() {
  platform::Time::setTimeScale(0);
  playSound(Sound::GameCmpltSFX);
  GTGamePlayUIManager* hud = _gpUIManager.get();
  if (platform::PlayerPrefs::GetInt(GTConstants::kKEYRATEUS, 0) == 0) {
    if (hud) setActive(hud->_RateUsScreen, true);
    if (auto* analytics = OrinAnalyticsManager::Instance())
      analytics->LogEvent(OrinAnalyticsEvent::RateUsInGame);
  }
  if (auto* ads = OrinAdsManager::Instance()) ads->ShowInterstitial(PlaceholderName::GamePlayComplete);

  const int32_t unlocked = platform::PlayerPrefs::GetInt(GTConstants::kKEYMaxUnlockedLvl, 1);
  if (unlocked == GTSessionManager::_selectedLvl + 1)
    platform::PlayerPrefs::SetInt(GTConstants::kKEYMaxUnlockedLvl, unlocked + 1);
  ++GTSessionManager::_selectedLvl;
  if (auto* analytics = OrinAnalyticsManager::Instance())
    analytics->LogEvent(OrinAnalyticsEvent::LevelComplete, GTSessionManager::_selectedLvl);

  winCash = kWinCash;
  const int32_t cash = platform::PlayerPrefs::GetInt(GTConstants::kKEYTOTALCASH, 0);
  platform::PlayerPrefs::SetInt(GTConstants::kKEYTOTALCASH, GTConstants::addSaturated(cash, winCash));

  hud = _gpUIManager.get();  // the analytics and ads calls above may have run game code
  if (!hud) return;
  setActive(hud->_mainUI, false);
  setActive(hud->mainpanel, true);
  hud->ChangeSpriteAndText("LEVEL COMPLETE", "WELL DONE", hud->nextBtnSprite, GTGamePlayUIManager::kPanelComplete,
                           winCash);
}

void GTGamePlayManager::TimeOverGameOver() {
  levelOver_ = true;
  platform::Time::setTimeScale(0);
  playSound(Sound::GameOverSFX);
  if (auto* ads = OrinAdsManager::Instance()) ads->ShowInterstitial(PlaceholderName::GamePlayFail);
  if (auto* analytics = OrinAnalyticsManager::Instance())
    analytics->LogEvent(OrinAnalyticsEvent::LevelFailed, GTSessionManager::_selectedLvl + 1);
  auto* hud = _gpUIManager.get();
  if (!hud) return;
  setActive(hud->mainpanel, true);
  hud->ChangeSpriteAndText("LEVEL FAILED", "TIME UP!\n Try again", hud->retryBtnSprite,
                           GTGamePlayUIManager::kPanelFailed, 0);
}
