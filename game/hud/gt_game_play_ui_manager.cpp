/*
 * Switches the play scene's screens on and off in answer to level-manager events, button presses
 * and the dialogs' static events. The pause panel, the objective re-view and the tutorials open
 * only after holdLevel has granted the pause, and their closing handlers end it through
 * releaseLevel. Pause, win and loss share one panel: ChangeSpriteAndText rewrites its texts and
 * rebinds its buttons each time, so the index passed there decides what a press does. The selected
 * level, the cash balance and the time scale are kept outside this class, and the handlers read or
 * change them at the moment of use.
 */
#include "game/hud/gt_game_play_ui_manager.h"

#include "game/menus/menu_values.h"
#include "game/world/active_hierarchy.h"

#include <charconv>
#include <string>

#include "game/hud/gt_dialogs.h"
#include "game/menus/gt_sound_manager.h"
#include "game/state/cash.h"
#include "game/state/gt_constants.h"
#include "game/state/gt_session_manager.h"
#include "game/world/switch_state.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "sdk/ads/cross_promo_banner.h"
#include "sdk/ads/orin_ads_manager.h"
#include "sdk/analytics/orin_analytics_manager.h"
#include "sdk/native/orin_native_alert.h"

namespace {
void playClick() {
  if (auto* sound = GTSoundManager::instance_.get()) sound->PlayMusic(GTSoundManager::SoundName::BTNClickSFX);
}

using world::setActive;

// The string is taken by value so that a temporary can be moved into the label, while a string
// meant for two labels is copied for each. An empty reference is skipped.
void setText(const platform::Ref<platform::Text>& text, std::string value) {
  if (auto* t = text.get()) t->text = std::move(value);
}

int32_t storedCash() { return cash::balance(); }

void logAnalytics(OrinAnalyticsEvent event) {
  if (auto* analytics = OrinAnalyticsManager::Instance())
    analytics->LogEvent(event);
}

}  // namespace

void GTGamePlayUIManager::fields(platform::FieldVisitor& v) {
  v("playManager", playManager);
  v("mainpanel", mainpanel);
  v("_ObjectiveScreen", _ObjectiveScreen);
  v("_RateUsScreen", _RateUsScreen);
  v("_LoadingScreen", _LoadingScreen);
  v("_mainUI", _mainUI);
  v("_ObjectivesBtnScreen", _ObjectivesBtnScreen);
  v("_StoryScreen", _StoryScreen);
  v("_PlayerControlsTutorialScreen", _PlayerControlsTutorialScreen);
  v("_CarControlsTutorialScreen", _CarControlsTutorialScreen);
  v("_timerText", _timerText);
  v("_totalCashText", _totalCashText);
  v("titleText", titleText);
  v("objectiveReward", objectiveReward);
  v("totalTimeText", totalTimeText);
  v("totalCash", totalCash);
  v("msgText", msgText);
  v("doubleRewardText", doubleRewardText);
  v("commonBtn", commonBtn);
  v("homeBtn", homeBtn);
  v("watchVideoBtn", watchVideoBtn);
  v("pauseBtn", pauseBtn);
  v("_vehicleTimerText", _vehicleTimerText);
  v("_vehicleCashText", _vehicleCashText);
  v("vehiclePauseBtn", vehiclePauseBtn);
  v("nextBtnSprite", nextBtnSprite);
  v("resumeBtnSprite", resumeBtnSprite);
  v("retryBtnSprite", retryBtnSprite);
}

// Adds the two run-time amounts to the scene data. They stay out of fields because they are
// results of play, not settings of the scene.
void GTGamePlayUIManager::inspect(platform::FieldVisitor& v) {
  fields(v);
  v("rewardValue", rewardValue);
  v("totalReward", totalReward);
}

void GTGamePlayUIManager::awake() {
  // For the HUD's whole life, hidden or not: the flow shows it again after a cut-scene. The
  // handlers hold only a Ref (small enough that raising copies nothing to the heap).
  cashLink_ = cash::changed.connect(this, &GTGamePlayUIManager::onCashChanged);
  auto* manager = playManager.get();
  // Without a manager the flow links stay empty and no ticks or phase changes arrive, but the cash
  // labels still follow the balance because their link is made first.
  if (!manager) return;
  const platform::Ref<GTGamePlayUIManager> self(this);
  flowLinks_ = {manager->flowChanged().connect(this, [self](LevelFlow::Change change) {
                  if (auto* hud = self.get()) hud->onLevelFlowChanged(change);
                }),
                manager->onCountdownTick.connect(this, [self](int32_t secondsLeft) {
                  if (auto* hud = self.get()) hud->updateTimeUI(secondsLeft);
                }),
                manager->onPlayerControlsTutorial.connect(this, [self] {
                  if (auto* hud = self.get()) hud->PlayerControlsTutorialEnable();
                })};
}

void GTGamePlayUIManager::onCashChanged(std::string_view account, int32_t stored) {
  // The event names the account that changed, and the others must not reach these labels. The
  // shared panel's totalCash is not updated here: it is written when the panel is configured and
  // when a video pays.
  if (account != cash::kGame) return;
  const std::string text = std::to_string(stored);
  setText(_totalCashText, text);
  setText(_vehicleCashText, text);
}

void GTGamePlayUIManager::onDestroy() {
  cashLink_ = {};
  flowLinks_ = {};
  handoverLink_ = {};
}

void GTGamePlayUIManager::onEnable() {
  // The events are static members of the dialog classes, so the HUD can listen without holding a
  // reference to the dialogs themselves.
  dialogLinks_ = {
      GTObjectiveControl::OnOKClicked.connect(this, &GTGamePlayUIManager::GTObjectiveControl_OnOKClicked),
      GTObjectiveControl::OnReviewClosed.connect(this, &GTGamePlayUIManager::GTObjectiveControl_OnReviewClosed),
      GTRateUS::OnBtnClicked.connect(this, &GTGamePlayUIManager::GTRateUS_OnBtnClicked)};
}

void GTGamePlayUIManager::onDisable() { dialogLinks_ = {}; }

// ---- following the level flow --------------------------------------------------------------

bool GTGamePlayUIManager::holdLevel(LevelPause why) {
  // The manager's answer is passed on unchanged, and callers must open their screen only on true.
  // Without a manager nothing can refuse, so stopping time is the whole pause.
  if (auto* manager = playManager.get()) return manager->pauseFor(why);
  platform::Time::setTimeScale(0);
  return true;
}

bool GTGamePlayUIManager::releaseLevel(LevelPause why) {
  // False keeps the pause panel open in GTPause_OnBtnClicked; the re-view and tutorial handlers
  // close regardless of the result.
  if (auto* manager = playManager.get()) return manager->resume(why);
  platform::Time::setTimeScale(1);
  return true;
}

void GTGamePlayUIManager::onLevelFlowChanged(const LevelFlow::Change& change) {
  if (change.from == change.to) return;  // a pause: its screen belongs to the button that asked
  // A full-screen cut-scene hides the whole HUD; whatever comes next shows it again.
  node()->setActive(!change.fullScreen);
  // The HUD's own node has its visibility settled before a result is shown. Phases other than Won
  // and Failed need nothing beyond that.
  switch (change.to) {
    case LevelPhase::Won:
    case LevelPhase::Failed: showResult(change.to); break;
    default: break;
  }
}

void GTGamePlayUIManager::onHandover(SwitchState::Handover what) {
  // The switchboard's vehicle canvas replaces the HUD at the wheel (a scene without one keeps
  // the HUD, its only timer and PAUSE). Leaving the vehicle shows the HUD again unless a panel
  // has taken over (it hid the HUD itself, or keeps it under it).
  auto* sw = SwitchState::instance.get();
  if (what == SwitchState::Handover::EnterVehicle && sw && sw->vehicalCanvas) setActive(_mainUI, false);
  else if (what == SwitchState::Handover::ExitVehicle && !panelShown()) setActive(_mainUI, true);
}

void GTGamePlayUIManager::showResult(LevelPhase result) {
  if (result == LevelPhase::Won) {
    auto* manager = playManager.get();
    if (manager && manager->ratingOffered()) setActive(_RateUsScreen, true);
    setActive(_mainUI, false);
    setActive(mainpanel, true);
    // The amount passed here is shown as the reward and also kept as totalReward, the base for the
    // video payment. The manager's winCash takes precedence; the constant only stands in when
    // there is no manager.
    ChangeSpriteAndText("LEVEL COMPLETE", "WELL DONE", nextBtnSprite, kPanelComplete,
                        manager ? manager->winCash : GTGamePlayManager::kWinCash);
  } else {
    // The HUD stays visible under the failed panel.
    setActive(mainpanel, true);
    // A lost level has no reward, hence the 0. The index makes the common button reload the
    // gameplay scene.
    ChangeSpriteAndText("LEVEL FAILED", "TIME UP!\n Try again", retryBtnSprite, kPanelFailed, 0);
  }
}

void GTGamePlayUIManager::start() {
  // Every awake has run, so the scene's switchboard is known; the scene-start exits are over.
  if (auto* sw = SwitchState::instance.get()) {
    const platform::Ref<GTGamePlayUIManager> self(this);
    handoverLink_ = sw->onHandover.connect(this, [self](SwitchState::Handover what, platform::Node*) {
      if (auto* hud = self.get()) hud->onHandover(what);
    });
  }
  // Index 0 opens on the story, whose Next button leads to the objective; another index, such as
  // 3, goes straight to the objective. Only the objective branch stops time here, the story path
  // does so in StoryScreenNextBtn.
  if (GTSessionManager::_selectedLvl() != 0) {
    platform::Time::setTimeScale(0);
    setActive(_ObjectiveScreen, true);
  } else {
    setActive(_StoryScreen, true);
  }
  // cash::changed reports changes only, so the labels need this first value; without it they would
  // keep the scene's text until the balance next moved.
  const std::string cash = std::to_string(storedCash());
  setText(_totalCashText, cash);
  setText(_vehicleCashText, cash);
}

// ---- before and during play ---------------------------------------------------------------

void GTGamePlayUIManager::StoryScreenNextBtn() {
  playClick();
  // Brings the story path to the same state start gives the other levels: objective visible and
  // time stopped when OK is pressed.
  platform::Time::setTimeScale(0);
  setActive(_ObjectiveScreen, true);
  setActive(_StoryScreen, false);
}

void GTGamePlayUIManager::GTObjectiveControl_OnOKClicked() {
  playClick();
  setActive(_ObjectiveScreen, false);
  setActive(_mainUI, true);
  // Raised last, so that listeners find the HUD already visible. If one of them opens the player
  // tutorial during the call, which hides _mainUI, nothing after it here shows _mainUI again. The
  // time scale is not restored in this method.
  OnStartGame.raise();
}

void GTGamePlayUIManager::updateTimeUI(int32_t timeValue) {
  const std::string seconds = std::to_string(timeValue);
  setText(_timerText, seconds);
  setText(_vehicleTimerText, seconds);
}

void GTGamePlayUIManager::ObjectivesScreenBtnClicked() {
  // Like PAUSE: under the panel (or a tutorial) the button can't be reached.
  if (!holdLevel(LevelPause::ObjectiveReview)) return;
  playClick();
  setActive(_ObjectivesBtnScreen, true);
}

// GTObjectiveControl has already set the time scale to 1 and hidden its node before raising this,
// so only the level's own pause is left to end.
void GTGamePlayUIManager::GTObjectiveControl_OnReviewClosed() { releaseLevel(LevelPause::ObjectiveReview); }

bool GTGamePlayUIManager::panelShown() const {
  // The whole chain of parents counts: a panel switched on under a hidden node is not shown. A
  // missing panel reads as not shown.
  const platform::Node* panel = mainpanel.get();
  return panel && panel->activeInHierarchy();
}

namespace {
bool shown(const platform::Ref<platform::Button>& button) {
  const platform::Button* b = button.get();
  return b && b->node()->activeInHierarchy();
}
}  // namespace

void GTGamePlayUIManager::update() {
  if (!platform::Input::getKeyDown("escape")) return;
  // With the panel up, Esc acts only on the pause panel, so it can't move on from a won or lost
  // level. With no panel it needs a running clock, so it does nothing while the objective screen
  // before play holds time at 0.
  if (panelShown()) {
    auto* manager = playManager.get();
    // The panel's main button resumes only while it is the pause panel (it moves on otherwise).
    if (manager && manager->flow().pause() == LevelPause::PausePanel)
      if (auto* resume = commonBtn.get()) resume->click();
  } else if (platform::Time::timeScale() > 0) {
    // The driving UI is drawn over the HUD, so its PAUSE is the one on top when both show.
    const platform::Ref<platform::Button>& pause = shown(vehiclePauseBtn) ? vehiclePauseBtn : pauseBtn;
    // The fallback pauseBtn may itself be missing or hidden, so the chosen button is checked
    // before it is pressed.
    if (shown(pause)) pause->click();
  }
}

void GTGamePlayUIManager::PauseBtnClicked() {
  // The panel covers the HUD: once a level has ended (or is paused) its pause button can't be
  // reached, so a finished level can never be resumed into a countdown that has stopped.
  if (!holdLevel(LevelPause::PausePanel)) return;
  playClick();
  // Comes after the hold, so a refused press neither clicks nor asks for an ad.
  if (auto* ads = OrinAdsManager::Instance()) ads->ShowInterstitial(PlaceholderName::PauseBtn);
  setActive(mainpanel, true);
  ChangeSpriteAndText("PAUSED", "DON'T GIVE UP!\n It's now or never", resumeBtnSprite, kPanelPause, 0);
}

// Switches the node only. It neither pauses the level nor fills the panel, which appears with
// whatever ChangeSpriteAndText last gave it.
void GTGamePlayUIManager::MainPanelStatus(bool state) { setActive(mainpanel, state); }

// ---- the shared panel ----------------------------------------------------------------------

void GTGamePlayUIManager::bindButton(const platform::Ref<platform::Button>& button,
                                     void (GTGamePlayUIManager::*handler)(int32_t), int32_t id) {
  auto* b = button.get();
  if (!b) return;
  const platform::Ref<GTGamePlayUIManager> self(this);
  // The listener keeps its own copies of the reference, the handler and the id, so it depends on
  // neither this call's arguments nor the HUD still existing when the button is pressed.
  b->addListener([self, handler, id] {
    if (auto* hud = self.get()) (hud->*handler)(id);
  });
}

void GTGamePlayUIManager::ChangeSpriteAndText(const std::string& title, const std::string& msg,
                                              const platform::Sprite& sprite, int32_t index, int32_t cash) {
  // Kept because the video's completion arrives after this call has returned and needs the amount
  // then.
  totalReward = cash;
  ShowAds();
  setText(titleText, title);
  setText(msgText, msg);
  setText(objectiveReward, std::to_string(cash));
  if (auto* manager = playManager.get()) setText(totalTimeText, std::to_string(manager->_timerCurrentValue));
  if (auto* button = commonBtn.get()) {
    if (auto* image = button->getComponent<platform::Image>()) image->sprite = sprite;
    // The sprite says which use the button has; its label says it in words.
    if (auto* label = platform::buttonLabel(*button->node()))
      label->text = index == kPanelComplete ? "NEXT" : index == kPanelFailed ? "RETRY" : "CONTINUE";
  }
  setText(totalCash, std::to_string(storedCash()));

  // Each configuration replaces the buttons' earlier bindings, so a panel paused twice and then
  // completed moves on only once.
  for (auto* button : {homeBtn.get(), commonBtn.get(), watchVideoBtn.get()})
    if (button) button->removeAllListeners();
  // Home uses the failed panel's handler in all three configurations: id 1 there hides the ads and
  // loads the menus.
  bindButton(homeBtn, &GTGamePlayUIManager::GTLevelFail_OnBtnClicked, 1);
  // The id selects a branch in the handler. 2 reaches the default case, which resumes for the
  // pause panel and moves on for the complete panel, while 0 is the failed panel's retry. An index
  // outside the three leaves the common button with no listener.
  switch (index) {
    case kPanelPause: bindButton(commonBtn, &GTGamePlayUIManager::GTPause_OnBtnClicked, 2); break;
    case kPanelComplete: bindButton(commonBtn, &GTGamePlayUIManager::GTLevelComplete_OnBtnClicked, 2); break;
    case kPanelFailed: bindButton(commonBtn, &GTGamePlayUIManager::GTLevelFail_OnBtnClicked, 0); break;
    default: break;
  }
  // The index is bound with the button, so the payment follows the panel use that was on show when
  // the video was requested.
  bindButton(watchVideoBtn, &GTGamePlayUIManager::WatchVideoForDoubleReward, index);
  // Video earnings are counted per configuration, so opening the panel again starts from zero.
  rewardValue = 0;
}

void GTGamePlayUIManager::loadSceneBehindLoadingScreen(const char* sceneName) {
  // Shown before the load is requested, so the old scene is covered while the new one loads.
  setActive(_LoadingScreen, true);
  platform::SceneManager::loadSceneAsync(sceneName);
}

void GTGamePlayUIManager::GTPause_OnBtnClicked(int32_t id) {
  playClick();
  switch (id) {
    case 0: loadSceneBehindLoadingScreen(GTConstants::SceneNames::GAMEPLAY); break;
    case 1: loadSceneBehindLoadingScreen(GTConstants::SceneNames::MENUS); break;
    default:
      // The release is tried before anything is hidden: on refusal both the panel and its ads stay
      // as they are.
      if (!releaseLevel(LevelPause::PausePanel)) break;  // only a pause resumes
      HideAds();
      setActive(mainpanel, false);
      break;
  }
}

void GTGamePlayUIManager::GTLevelComplete_OnBtnClicked(int32_t id) {
  playClick();
  switch (id) {
    case 0:
      --GTSessionManager::_selectedLvl();  // replay the level just completed
      loadSceneBehindLoadingScreen(GTConstants::SceneNames::GAMEPLAY);
      break;
    case 1: loadSceneBehindLoadingScreen(GTConstants::SceneNames::MENUS); break;
    default:
      HideAds();
      // Nothing here advances the index; it is taken to point already at the next level, which is
      // why the replay case steps it back. If TOTAL_LEVELS were 10, an index of 9 would load
      // gameplay, while 10 would wrap to 0 and return to the menus.
      if (GTSessionManager::_selectedLvl() >= GTConstants::TOTAL_LEVELS) {
        GTSessionManager::_selectedLvl() = 0;
        loadSceneBehindLoadingScreen(GTConstants::SceneNames::MENUS);
      } else {
        loadSceneBehindLoadingScreen(GTConstants::SceneNames::GAMEPLAY);
      }
      break;
  }
}

void GTGamePlayUIManager::GTLevelFail_OnBtnClicked(int32_t id) {
  playClick();
  // The selected level is left alone, so a retry loads the same one.
  if (id == 0) {
    loadSceneBehindLoadingScreen(GTConstants::SceneNames::GAMEPLAY);
    HideAds();
  } else {
    HideAds();
    loadSceneBehindLoadingScreen(GTConstants::SceneNames::MENUS);
  }
}

void GTGamePlayUIManager::ShowAds() {
  if (auto* ads = OrinAdsManager::Instance()) ads->showNativeRect();
  if (auto* banner = CrossPromoBanner::Instance()) banner->ShowCrossPromoBanner();
}

void GTGamePlayUIManager::HideAds() {
  if (auto* ads = OrinAdsManager::Instance()) ads->hideNativeRect();
  if (auto* banner = CrossPromoBanner::Instance()) banner->HideCrossPromoBanner();
}

// ---- the double-reward video ---------------------------------------------------------------

std::function<void(const std::string&, const std::string&)> GTGamePlayUIManager::doubleRewardCallback(
    platform::Ref<GTGamePlayUIManager> hud, int32_t index) {
  // The callback owns copies of the reference and the index, so a later reconfiguration of the
  // panel can't change which payment rule applies. The second argument, the ad's tag, is not used.
  return [hud, index](const std::string& adState, const std::string&) {
    if (auto* h = hud.get()) h->onDoubleRewardVideoEnded(index, adState);
  };
}

void GTGamePlayUIManager::WatchVideoForDoubleReward(int32_t index) {
  playClick();
  // Without an ads manager no callback is handed out, so the press makes its click and pays
  // nothing.
  if (auto* ads = OrinAdsManager::Instance())
    ads->ShowRewardedVideo(PlaceholderName::RewardedLocation2, doubleRewardCallback(this, index));
}

void GTGamePlayUIManager::onDoubleRewardVideoEnded(int32_t index, const std::string& adState) {
  // A completion in another state returns before any amount or label changes.
  if (adState != kRewardedCompleteState) return;
  // Pause and failed panels pay a flat 1000, the complete panel doubles its level reward; a
  // panel use outside the three earns nothing (the running value is still credited).
  int32_t earned = 0;
  if (index == kPanelPause || index == kPanelFailed) earned = 1000;
  else if (index == kPanelComplete) earned = GTConstants::addSaturated(totalReward, totalReward);
  rewardValue = GTConstants::addSaturated(rewardValue, earned);
  setText(doubleRewardText, std::to_string(rewardValue));
  setText(totalCash, std::to_string(cash::credit(rewardValue)));
}

// ---- rate-us and tutorials -----------------------------------------------------------------

void GTGamePlayUIManager::GTRateUS_OnBtnClicked(platform::Node* button) {
  playClick();
  if (!button) return;
  int32_t tag = 0;
  // The tag is text set in the scene, so it has to be parsed. One that is not a number is reported
  // with the button's path, and the rate-us screen stays open.
  if (!menu_values::parseDecimal(button->tag(), tag)) {
    platform::log::error(describe() + ": rate-us button " + button->path() + " has the tag \"" + button->tag() +
                         "\"; it must be \"0\" (not now) or \"1\" (rate)");
    return;
  }
  if (tag == 0) {
    setActive(_RateUsScreen, false);
    logAnalytics(OrinAnalyticsEvent::RateUsNo);
  } else if (tag == 1) {
    setActive(_RateUsScreen, false);
    OrinNativeRateUs::openNativeRateUs();
    logAnalytics(OrinAnalyticsEvent::RateUsYes);
    // Stored only for the "rate" answer; "not now" leaves the key as it was.
    platform::PlayerPrefs::SetInt(GTConstants::kKEYRATEUS, 1);
  }
}

void GTGamePlayUIManager::PlayerControlsTutorialEnable() {
  // The key is written when the tutorial is closed, not when it opens, so leaving the scene with
  // it still open means it is offered again.
  if (platform::PlayerPrefs::GetInt(GTConstants::kKEYPLAYERCONTROLSTUTORIAL, 0) != 0) return;
  // On refusal nothing has been hidden or stored yet, so a later call can still show the tutorial.
  if (!holdLevel(LevelPause::Tutorial)) return;
  setActive(_mainUI, false);
  setActive(_PlayerControlsTutorialScreen, true);
}

void GTGamePlayUIManager::PlayerControlsTutorialDisable() {
  playClick();
  // Ends only a Tutorial pause, the same reason the opening method gave.
  releaseLevel(LevelPause::Tutorial);
  setActive(_PlayerControlsTutorialScreen, false);
  platform::PlayerPrefs::SetInt(GTConstants::kKEYPLAYERCONTROLSTUTORIAL, 1);
  setActive(_mainUI, true);
}

void GTGamePlayUIManager::CarControlsTutorialEnable() {
  if (platform::PlayerPrefs::GetInt(GTConstants::kKEYCARCONTROLSTUTORIAL, 0) != 0) return;
  if (!holdLevel(LevelPause::Tutorial)) return;
  // At the wheel the controls are on the switchboard's rccCanvas, so this tutorial hides that
  // canvas where the player tutorial hides _mainUI. Its key is separate, so seeing one tutorial
  // does not suppress the other.
  setActive(_CarControlsTutorialScreen, true);
  if (auto* sw = SwitchState::instance.get()) setActive(sw->rccCanvas, false);
}

void GTGamePlayUIManager::CarControlsTutorialDisable() {
  playClick();
  releaseLevel(LevelPause::Tutorial);
  setActive(_CarControlsTutorialScreen, false);
  // Undoes the hiding done on opening. Without a switchboard both steps are skipped, and the
  // tutorial still closes and is recorded as seen.
  if (auto* sw = SwitchState::instance.get()) setActive(sw->rccCanvas, true);
  platform::PlayerPrefs::SetInt(GTConstants::kKEYCARCONTROLSTUTORIAL, 1);
}
