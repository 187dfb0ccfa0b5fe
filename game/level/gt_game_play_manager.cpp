#include "game/level/gt_game_play_manager.h"

#include <string>

#include "game/level/arrow_pointing.h"
#include "game/level/check_points_script.h"
#include "game/level/level_data_errors.h"
#include "game/level/ve_car_trigger_handler.h"
#include "game/level/ve_player_trigger_handler.h"
#include "game/menus/gt_sound_manager.h"
#include "game/state/cash.h"
#include "game/state/gt_constants.h"
#include "game/state/gt_game_economy.h"
#include "game/state/gt_session_manager.h"
#include "game/state/ve_level_parameters.h"
#include "game/world/active_hierarchy.h"
#include "game/world/switch_state.h"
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

using world::setActive;

void moveTo(const platform::Ref<platform::Node>& node, const platform::Ref<platform::Node>& pose) {
  auto* n = node.get();
  auto* p = pose.get();
  if (n && p) n->moveTo(*p);
}

SwitchState* switchboard() { return SwitchState::instance.get(); }

// The guide arrow of the last created vehicle handler and that of `vehicle`, the one the player
// drives: the last created handler is the level's next vehicle once that one is placed, and the
// arrow the player sees must point too. A missing arrow was reported when its vehicle started.
void pointGuideArrow(const platform::Ref<platform::Node>& vehicle, const platform::Ref<platform::Node>& target) {
  if (auto* car = VECarTriggerHandler::instance.get()) ArrowPointing::pointAt(car->arrow, target);
  auto* v = vehicle.get();
  if (auto* own = v ? v->getComponent<VECarTriggerHandler>() : nullptr) ArrowPointing::pointAt(own->arrow, target);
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

void GTGamePlayManager::inspect(platform::FieldVisitor& v) {
  fields(v);
  std::string phase = levelPhaseName(flow_.phase());
  std::string pause = levelPauseName(flow_.pause());
  v("levelPhase", phase);
  v("levelPause", pause);
  v("ratingOffered", ratingOffered_);
}

void GTGamePlayManager::onEnable() {
  subscriptions_ = {
      OnStartGame.connect(this, &GTGamePlayManager::GTGamePlayUIManager_OnStartGame),
      VEPlayerTriggerHandler::onPlayerRached.connect(this, &GTGamePlayManager::PlayerTriggerHandler_onPlayerRached),
      VECarTriggerHandler::onCarReached.connect(this, &GTGamePlayManager::CarTriggerHandler_onCarReached),
      VEPlayerTriggerHandler::onIntermediateCutScene.connect(
          this, &GTGamePlayManager::PlayerTriggerHandler_onIntermediateCutScene)};
}

void GTGamePlayManager::onDisable() { subscriptions_ = {}; }

void GTGamePlayManager::awake() { flow_.setOwner(describe()); }

void GTGamePlayManager::start() { _timerCurrentValue = GTGameEconomy::levelTime(GTSessionManager::_selectedLvl()); }

VELevelParameters* GTGamePlayManager::level() const { return _currentLevelScript.get(); }

void GTGamePlayManager::startTimer() { timerRoutine_ = startRoutine(timerCoroutine()); }

bool GTGamePlayManager::pauseFor(LevelPause why) {
  if (!flow_.pauseFor(why)) return false;
  platform::Time::setTimeScale(0);
  return true;
}

bool GTGamePlayManager::resume(LevelPause why) {
  if (!flow_.resume(why)) return false;
  platform::Time::setTimeScale(1);
  return true;
}

void GTGamePlayManager::GTGamePlayUIManager_OnStartGame() {
  if (!flow_.mayEnter(LevelPhase::Playing)) return;  // one start per level
  platform::Time::setTimeScale(1);
  startTimer();
  playSound(Sound::GPMusic);
  placeLevel();
  // Observers see play begin with the player placed (at the wheel, the HUD gives way to the
  // driving controls).
  flow_.enter(LevelPhase::Playing);
}

bool GTGamePlayManager::placeLevel() {
  const int32_t index = GTSessionManager::_selectedLvl();
  platform::Node* root = index >= 0 && static_cast<size_t>(index) < _levelsParms.size()
                             ? _levelsParms[static_cast<size_t>(index)].get()
                             : nullptr;
  if (!root) {
    platform::log::error(describe() + ": no level root for level index " + std::to_string(index) +
                         "; _levelsParms needs one node per level");
    return false;
  }
  root->setActive(true);
  _currentLevelScript = root->getComponent<VELevelParameters>();
  VELevelParameters* lvl = level();
  if (!lvl) {
    platform::log::error(describe() + ": level root " + root->path() + " carries no VELevelParameters");
    return false;
  }

  const int32_t a = lvl->_activeVehicleIndex;
  VehicalInfo* current = lvl->vehicleRecord(a);
  VehicalInfo* next = lvl->_vehicles.size() >= 2 ? lvl->vehicleRecord(a + 1) : nullptr;
  SwitchState* sw = switchboard();

  if (lvl->_startFromVehical) {
    if (current && current->vehical) {
      _Vehicle = current->vehical;
      setActive(_Vehicle, true);
      pointGuideArrow(_Vehicle, lvl->_destination);
      if (sw) {
        sw->car = _Vehicle;
        sw->enable(SwitchState::type::car);
      }
      if (next) setActive(next->vehical, true);
    }
    moveTo(_Vehicle, lvl->_carPos);
    if (lvl->_changeCarPos && current && next && current->_carGMIndex != next->_carGMIndex)
      moveTo(next->vehical, lvl->_changeCarPos);
    return true;
  }
  if (lvl->_character) {
    _TPPlayer = lvl->_character;
    setActive(_TPPlayer, true);
    if (sw) sw->takeCharacter(_TPPlayer);
  }
  if (lvl->_playerPos) {
    moveTo(_TPPlayer, lvl->_playerPos);
    if (sw) sw->cameraFirstLook();
  }
  if (current && current->vehical) {
    _Vehicle = current->vehical;
    setActive(_Vehicle, true);
    if (sw) sw->car = _Vehicle;
    pointGuideArrow(_Vehicle, lvl->_destination);  // shown once the player boards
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
  return true;
}

platform::Routine GTGamePlayManager::timerCoroutine() {
  while (_timerFlag) {
    co_await platform::WaitForSeconds{1};
    --_timerCurrentValue;
    onCountdownTick.raise(_timerCurrentValue);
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

void GTGamePlayManager::arrive(bool onFoot) {
  // A level ends once: arrivals in the same step (two destination volumes, or the vehicle and
  // the player) would otherwise finish their waits in one frame and pay and unlock once each.
  if (!flow_.mayEnter(LevelPhase::EndCutScene)) return;
  _timerFlag = false;
  commitWin();
  VELevelParameters* lvl = level();
  // Arriving during the intermediate cut-scene ends it here: its own end waits in game time,
  // which stands still under the level-complete panel, and would leave it playing there.
  if (lvl && flow_.phase() == LevelPhase::CutScene) setActive(lvl->_intermediateCutScene, false);
  if (!lvl || !lvl->_haveCutScene) {
    flow_.enter(LevelPhase::EndCutScene);
    startRoutine(ShowLevelCmpltCR());
    return;
  }
  if (SwitchState* sw = switchboard()) {
    if (onFoot) {
      sw->cutSceneCamera();
    } else {
      // The player leaves the vehicle, which goes away for the cut-scene; the HUD stays.
      sw->disable(SwitchState::type::car);
      setActive(sw->car, false);
    }
  }
  // On foot the cut-scene takes the whole screen: the HUD steps aside until the level is won.
  flow_.enter(LevelPhase::EndCutScene, onFoot);
  if (!lvl->_cutScene) platform::log::error(describe() + ": the level has _haveCutScene set but no _cutScene");
  setActive(lvl->_cutScene, true);
  startRoutine(CutSceneEndCR(lvl->cutSceneTime));
}

void GTGamePlayManager::PlayerTriggerHandler_onPlayerRached() { arrive(true); }

void GTGamePlayManager::CarTriggerHandler_onCarReached() { arrive(false); }

platform::Routine GTGamePlayManager::ShowLevelCmpltCR() {
  co_await platform::WaitForSeconds{1};
  ShowLevelComplete();
}

platform::Routine GTGamePlayManager::CutSceneEndCR(int32_t cutSceneTime) {
  co_await platform::WaitForSeconds{static_cast<double>(cutSceneTime)};
  ShowLevelComplete();  // the cut-scene stays under the panel
}

void GTGamePlayManager::PlayerTriggerHandler_onIntermediateCutScene() {
  if (!flow_.mayEnter(LevelPhase::CutScene)) return;
  _timerFlag = false;
  VELevelParameters* lvl = level();
  if (!lvl || !lvl->_intermediateCutScene) return;  // the countdown stays stopped
  if (SwitchState* sw = switchboard()) sw->cutSceneCamera();
  flow_.enter(LevelPhase::CutScene, true);
  setActive(lvl->_intermediateCutScene, true);
  startRoutine(IntermediateCutSceneEndCR(lvl->_intermediateCutSceneTime));
}

platform::Routine GTGamePlayManager::IntermediateCutSceneEndCR(int32_t cutSceneTime) {
  co_await platform::WaitForSeconds{static_cast<double>(cutSceneTime)};
  if (VELevelParameters* lvl = level()) setActive(lvl->_intermediateCutScene, false);
  if (flow_.phase() != LevelPhase::CutScene) co_return;  // the player arrived meanwhile
  if (_timerCurrentValue <= 0) {
    // The last tick landed while the cut-scene held the countdown: restarting it would count
    // below 0 and never end the level, so the level fails now (the player stays on foot).
    _timerFlag = false;
    TimeOverGameOver();
    co_return;
  }
  flow_.enter(LevelPhase::Playing);
  _timerFlag = true;
  if (!timerRunning()) startTimer();
  if (SwitchState* sw = switchboard()) {
    sw->disable(SwitchState::type::character);
    sw->enable(SwitchState::type::car);
  }
}

void GTGamePlayManager::PlayerControlsTutorial() { onPlayerControlsTutorial.raise(); }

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
    if (SwitchState* sw = switchboard()) sw->car = _Vehicle;
    // The route goes on at the checkpoint after the volume.
    pointGuideArrow(_Vehicle, nextCheckPointOf(changeCarVolume.get()));
    if (SwitchState* sw = switchboard()) sw->enable(SwitchState::type::car);
    auto* vehicle = _Vehicle.get();  // re-read: enabling the car runs other behaviours
    if (auto* own = vehicle ? vehicle->getComponent<VECarTriggerHandler>() : nullptr) setActive(own->arrow, true);
    setActive(_Vehicle, true);
  }
}

platform::Ref<platform::Node> GTGamePlayManager::nextCheckPointOf(platform::Node* changeCarVolume) const {
  if (!changeCarVolume) return {};
  const auto* checkpoint = changeCarVolume->getComponent<CheckPointsScript>();
  const VELevelParameters* lvl = level();
  if (!checkpoint || !checkpoint->nextCheckPoint) {
    const std::string why = changeCarVolume->path() +
                            (checkpoint ? " has a CheckPointsScript without nextCheckPoint"
                                        : " carries no CheckPointsScript") +
                            ": the guide arrow can't point on after the vehicle change";
    if (lvl)
      level_data::error(*lvl, "_vehicles", why);
    else
      platform::log::error(describe() + ": " + why);
    return {};
  }
  return checkpoint->nextCheckPoint;
}

void GTGamePlayManager::ShowLevelComplete() {
  if (!flow_.mayEnter(LevelPhase::Won)) return;
  platform::Time::setTimeScale(0);
  playSound(Sound::GameCmpltSFX);
  ratingOffered_ = platform::PlayerPrefs::GetInt(GTConstants::kKEYRATEUS, 0) == 0;
  if (ratingOffered_)
    if (auto* analytics = OrinAnalyticsManager::Instance()) analytics->LogEvent(OrinAnalyticsEvent::RateUsInGame);
  if (auto* ads = OrinAdsManager::Instance()) ads->ShowInterstitial(PlaceholderName::GamePlayComplete);

  // The unlock and the reward were committed at the arrival (commitWin).
  ++GTSessionManager::_selectedLvl();
  if (auto* analytics = OrinAnalyticsManager::Instance())
    analytics->LogEvent(OrinAnalyticsEvent::LevelComplete, GTSessionManager::_selectedLvl());
  winCash = kWinCash;
  flow_.enter(LevelPhase::Won);  // the HUD shows the level-complete panel (and rate-us when offered)
}

void GTGamePlayManager::commitWin() {
  const int32_t index = GTSessionManager::_selectedLvl();
  cash::Change win;
  const int32_t unlocked = win.getInt(GTConstants::kKEYMaxUnlockedLvl, 1);
  if (unlocked == index + 1) win.setInt(GTConstants::kKEYMaxUnlockedLvl, unlocked + 1);
  win.credit(kWinCash);
  win.commit();
}

void GTGamePlayManager::TimeOverGameOver() {
  if (!flow_.mayEnter(LevelPhase::Failed)) return;
  platform::Time::setTimeScale(0);
  playSound(Sound::GameOverSFX);
  if (auto* ads = OrinAdsManager::Instance()) ads->ShowInterstitial(PlaceholderName::GamePlayFail);
  if (auto* analytics = OrinAnalyticsManager::Instance())
    analytics->LogEvent(OrinAnalyticsEvent::LevelFailed, GTSessionManager::_selectedLvl() + 1);
  flow_.enter(LevelPhase::Failed);  // the HUD shows the level-failed panel over the HUD
}
