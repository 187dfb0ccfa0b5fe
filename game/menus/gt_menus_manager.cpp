/*
 * Runs the main menu scene: button handlers switch panels by the pressed button's tag, and the
 * cash display follows the stored balance. A balance change arrives through cash::changed, which
 * only raises a flag; lateUpdate turns it into text and stands back while the count-up routine
 * owns the display. A level click arrives as an event and ends in the asynchronous load of the
 * gameplay scene. The two smaller behaviours open store pages, and the icon rotation keeps itself
 * going by booking its next timed call at the end of each change.
 */
#include "game/menus/gt_menus_manager.h"

#include <cstdlib>

#include "game/menus/cash_bundles_manager.h"
#include "game/menus/gt_level_selection.h"
#include "game/menus/gt_sound_manager.h"
#include "game/menus/menu_ui.h"
#include "game/menus/menu_values.h"
#include "game/state/cash.h"
#include "game/state/gt_constants.h"
#include "game/state/gt_session_manager.h"
#include "platform/audio/listener.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "sdk/ads/cross_promo_server_controller.h"
#include "sdk/ads/orin_ads_manager.h"
#include "sdk/analytics/orin_analytics_manager.h"

using menu_ui::playClick;
using menu_ui::setActive;
using menu_ui::setText;

namespace {
void logNamed(OrinAnalyticsEvent event) {
  if (auto* analytics = OrinAnalyticsManager::Instance())
    analytics->LogEvent(OrinAnalyticsManager::getStringFromEventType(event, 0));
}

void interstitial(PlaceholderName placement) {
  if (auto* ads = OrinAdsManager::Instance()) ads->ShowInterstitial(placement);
}

// The button's tag as a decimal number; false (logged) for anything else.
bool tagOf(const platform::Node* button, const char* who, int32_t& out) {
  if (!button) {
    platform::log::error(std::string("GTMenusManager.") + who + ": the binding passes no button");
    return false;
  }
  if (menu_values::parseDecimal(button->tag(), out)) return true;
  platform::log::error(std::string("GTMenusManager.") + who + ": button " + button->path() + " has the tag \"" +
                       button->tag() + "\"; it must be a decimal number");
  return false;
}
}  // namespace

void GTMenusManager::fields(platform::FieldVisitor& v) {
  v("coin_Adding_Sound", coin_Adding_Sound);
  v("player_Cash", player_Cash);
  v("_mainmenuScreen", _mainmenuScreen);
  v("_settingsScreen", _settingsScreen);
  v("_exitScreen", _exitScreen);
  v("_levelSelection", _levelSelection);
  v("_shopScreen", _shopScreen);
  v("_moreGamesPopupScreen", _moreGamesPopupScreen);
  v("_controllsScreen", _controllsScreen);
  v("_vehicalSelection", _vehicalSelection);
  v("_LoadingImage", _LoadingImage);
  v("temp_Cash", temp_Cash);
  v("cash", cash);
}

// A pending destroy is tested on both the component and its node. SingleTon relies on this: a
// manager already on its way out does not keep the next one from claiming the slot.
GTMenusManager* GTMenusManager::live() {
  auto* m = instance.get();
  return m && !m->destroyPending() && !m->node()->destroyPending() ? m : nullptr;
}

// Called from start(), so `instance` stays empty until the first manager has started. Calling it
// again on the holder only assigns the same value.
void GTMenusManager::SingleTon() {
  if (auto* other = live(); other && other != this) {
    platform::destroy(node());
    return;
  }
  instance = this;
}

void GTMenusManager::onEnable() {
  lvlClicked_ = GTLevelSelection::OnLvlClicked.connect(this, &GTMenusManager::GTLevelSelection_OnLvlClicked);
  cashLink_ = cash::changed.connect(this, &GTMenusManager::onCashChanged);
}

void GTMenusManager::onDisable() {
  lvlClicked_.disconnect();
  cashLink_.disconnect();
}

// Only marks the change, so several commits in one frame cost one text update in lateUpdate.
void GTMenusManager::onCashChanged(std::string_view account, int32_t) {
  if (account == cash::kGame) cashChanged_ = true;
}

void GTMenusManager::lateUpdate() {
  // Shown in the frame of the change, before it is drawn; a reward announces its count-up right
  // after its commit, and that count-up owns the display until it ends on the stored balance.
  if (!cashChanged_) return;
  // Cleared even while the count-up runs: that routine writes the stored balance as its last
  // display step, so the change is not lost.
  cashChanged_ = false;
  // `temp_Cash` keeps its last amount after the routine ends, so the running check decides whether
  // the display is free. A routine started with zero or less does not climb and holds nothing back
  // here.
  if (!(temp_Cash > 0 && countUp_ && isRoutineRunning(countUp_))) setText(player_Cash, std::to_string(cash::balance()));
}

void GTMenusManager::onDestroy() {
  // The wallet's canvas survives the load that takes this scene away; its menu dialogs don't.
  if (instance.get() != this) return;  // a second manager going changes nothing
  if (auto* wallet = cashBundlesManager::instance.get()) wallet->closeMenuDialogs();
}

void GTMenusManager::start() {
  SingleTon();
  setText(player_Cash, std::to_string(cash::balance()));
  coin_Adding_Sound = getComponent<platform::AudioSource>();
  if (auto* sound = GTSoundManager::instance_.get()) sound->PlayMusic(GTSoundManager::SoundName::MMMUSIC);
}

void GTMenusManager::GTLevelSelection_OnLvlClicked() {
  if (auto* sound = GTSoundManager::instance_.get()) sound->StopMusic();
  // The stored selection is a zero-based index, so the first level, index 0, is logged as 1. The
  // selection must be stored before OnLvlClicked is raised.
  if (auto* analytics = OrinAnalyticsManager::Instance())
    analytics->LogEvent(OrinAnalyticsEvent::LevelPlay, GTSessionManager::_selectedLvl() + 1);
  setActive(_LoadingImage, true);
  platform::SceneManager::loadSceneAsync(GTConstants::SceneNames::GAMEPLAY);
}

// The click sounds before the tag is read, so a button with a bad tag still clicks but leaves the
// main menu showing.
void GTMenusManager::menusButtonClick(platform::Node* btn) {
  playClick();
  int32_t tag = 0;
  if (!tagOf(btn, "menusButtonClick", tag)) return;
  switch (static_cast<MenusBtnsTag>(tag)) {
    case MenusBtnsTag::SETTINGS:
      interstitial(PlaceholderName::Location1);
      logNamed(OrinAnalyticsEvent::SettingsBtn);
      setActive(_settingsScreen, true);
      break;
    case MenusBtnsTag::EXIT:
      interstitial(PlaceholderName::Location1);
      logNamed(OrinAnalyticsEvent::ExitBtn);
      setActive(_exitScreen, true);
      break;
    case MenusBtnsTag::LEVELSELECTION:
      logNamed(OrinAnalyticsEvent::PlayBtn);
      setActive(_vehicalSelection, true);
      break;
    case MenusBtnsTag::MOREGAMES:
      setActive(_moreGamesPopupScreen, true);
      logNamed(OrinAnalyticsEvent::MoreGamesBtn);
      break;
    default: break;  // MAINMENU, SHOP, RATEUS and unknown numbers only hide the main menu
  }
  setActive(_mainmenuScreen, false);
}

// The caller passes the panel to hide; with null, the main menu still comes back.
void GTMenusManager::backToMainMenuFrom(platform::Node* fromGameObj) {
  playClick();
  if (fromGameObj) fromGameObj->setActive(false);
  setActive(_mainmenuScreen, true);
}

void GTMenusManager::exitScreenBtnActions(platform::Node* btn) {
  playClick();
  int32_t tag = 0;
  if (!tagOf(btn, "exitScreenBtnActions", tag)) return;
  // Tag 0 returns to the menu; every other number, negative ones included, quits.
  if (tag != 0) {
    platform::Application::quit();
    return;
  }
  setActive(_exitScreen, false);
  setActive(_mainmenuScreen, true);
}

void GTMenusManager::GoToRateUs() {
  platform::Application::openURL("market://details?id=" + platform::Application::identifier());
  logNamed(OrinAnalyticsEvent::RateUsBtn);
}

void GTMenusManager::openControlls() { setActive(_controllsScreen, true); }
void GTMenusManager::closeControlls() { setActive(_controllsScreen, false); }

void GTMenusManager::Open_More_Cash_Dialogue() {
  auto* wallet = cashBundlesManager::instance.get();
  auto* canvas = wallet ? wallet->canvasGameobject.get() : nullptr;
  if (!canvas || canvas->childCount() == 0) {
    platform::log::error(describe() + ": no wallet canvas with a more-cash panel; the button does nothing");
    return;
  }
  // The more-cash panel is found by position, so it must stay the first child of the wallet's
  // canvas.
  canvas->child(0)->setActive(true);
}

void GTMenusManager::Watch_One_Video() {
  if (auto* wallet = cashBundlesManager::instance.get()) wallet->Watch_One_Video();
}

// Call it after the reward is stored: the balance read here is the end of the climb, and
// Cash_Animation works back from it by `add_Cash`.
void GTMenusManager::Update_Player_Cash_Text(int32_t add_Cash) {
  cash = cash::balance();
  temp_Cash = add_Cash;
  countUp_ = startRoutine(Cash_Animation());
}

// Climbs from the balance before the reward to the one after it. With `cash` 1500 and `temp_Cash`
// 500 the distance is 1000, so the counter runs from 1000 up to the bound 500 + 1000 = 1500. Both
// fields are read after the opening delay, and the bound is worked out anew before each step.
platform::Routine GTMenusManager::Cash_Animation() {
  co_await platform::WaitForSeconds{2.7};
  // 64-bit: a balance near the 32-bit limit must not wrap the bounds. A negative amount would
  // never reach its bound; it ends at once.
  auto distance = [this] { return std::llabs(static_cast<int64_t>(cash) - temp_Cash); };
  int64_t counter = distance();
  platform::log::info("Add Cash: " + std::to_string(counter));
  while (temp_Cash > 0 && counter < temp_Cash + distance()) {
    // At one step a frame, a reward of 500 takes 500 frames, a little over 8 seconds at 60 frames
    // a second.
    co_await platform::WaitForSeconds{0.001};
    // A step a frame: restarting the clip each time would play only its first few milliseconds,
    // a buzz. It sounds through and starts again when it has ended.
    if (auto* sound = coin_Adding_Sound.get(); sound && !sound->isPlaying()) sound->play();
    ++counter;
    // The Ref is resolved again after each wait, because the text can be destroyed while the
    // routine is suspended.
    if (auto* t = player_Cash.get()) t->text = std::to_string(counter);
  }
  // An amount of zero or less gets here straight after the delay, so it still ends on the stored
  // balance and lifts the audio pause below.
  if (auto* sound = coin_Adding_Sound.get()) sound->stop();
  setText(player_Cash, std::to_string(cash::balance()));  // whatever changed while it climbed
  platform::log::info("Cash Animation: " + std::to_string(cash::balance()));
  // Lifts a listener-wide audio pause, whoever set it.
  if (platform::AudioListener::pause()) platform::AudioListener::setPause(false);
}

void GTMoreGames::moreAppsButtonAction() {
  using Kind = platform::Application::PlatformKind;
  switch (platform::Application::platform()) {
    case Kind::Android: platform::Application::openURL("market://search?q=pub:" + publisherStoreName); break;
    case Kind::IPhonePlayer: platform::Application::openURL(appStoreDeveloperURL + "?mt=8"); break;
    default: {
      // The name is scene data: it goes into the query percent-encoded.
      const std::string query = CrossPromotionServerController::UrlEncode(publisherStoreName);
      platform::Application::openURL("https://play.google.com/store/apps/developer?id=" + query + "&hl=en");
      break;
    }
  }
}

void NewGamesIconScript::start() {
  // Until this is set, onEnable books nothing, so an enable that comes before start() can't begin
  // a second chain of timed calls.
  started_ = true;
  scheduleChange(9.0);
}

void NewGamesIconScript::onEnable() {
  // Timed calls end while the main menu is hidden; the rotation goes on when it shows again.
  if (started_ && !(change_ && isRoutineRunning(change_))) scheduleChange(9.0);
}

// The call captures a Ref, not `this`, so it does nothing if the component is gone when it fires.
// The id is kept so that onEnable books a new call only when none is running.
void NewGamesIconScript::scheduleChange(double seconds) {
  const platform::Ref<NewGamesIconScript> self(this);
  change_ = invoke([self] { if (auto* s = self.get()) s->ChangeNewGameIcons(); }, seconds);
}

void NewGamesIconScript::ChangeNewGameIcons() {
  // An empty list ends the rotation here, since nothing books the next call.
  if (NewGameButtons.empty()) return;
  const auto count = static_cast<int32_t>(NewGameButtons.size());
  // The index is also a scene field, so it is brought into range before it is used as a subscript.
  if (NewGameIconIndex < 0 || NewGameIconIndex >= count) NewGameIconIndex = 0;
  setActive(NewGameButtons[static_cast<size_t>(NewGameIconIndex)], false);
  // With three buttons, index 2 gives (2 + 1) % 3 = 0, and the first icon then gets 15 s. A single
  // button is hidden and shown again by the same steps, so the hiding must come first.
  NewGameIconIndex = (NewGameIconIndex + 1) % count;
  setActive(NewGameButtons[static_cast<size_t>(NewGameIconIndex)], true);
  scheduleChange(NewGameIconIndex == 0 ? 15.0 : 9.0);
}

// Keeps the identifier for downloadNow, which checks it when the URL is about to be built.
void NewGamesIconScript::OpenNewGameMarket(const std::string& package) {
  setActive(newGamePopupPannel, true);
  packageName = package;
}

void NewGamesIconScript::downloadLater() { setActive(newGamePopupPannel, false); }

void NewGamesIconScript::downloadNow() {
  setActive(newGamePopupPannel, false);
  // Checked at the point of use because `packageName` is also a scene field and can be filled
  // without OpenNewGameMarket. The prompt is closed by now, whatever the result.
  const bool plain = CrossPromotionServerController::IsValidPackageName(packageName);
  if (!plain) {
    platform::log::error("NewGamesIconScript: the package identifier \"" + packageName.substr(0, 80) +
                         "\" is not a plain identifier; no store page is opened");
    return;
  }
  platform::Application::openURL("market://details?id=" + packageName);
}
