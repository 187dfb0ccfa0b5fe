/*
 * Passes analytics events to the client only after the configuration, the user's consent and the
 * client key allow it. start launches one routine that awaits the download, marks the
 * configuration done, logs the launch events and replays what waited. LogEvent sends, keeps or
 * drops an event and records the verdict in recent_; kept events sit in the bounded queue
 * pending_, which deliverKeptEvents empties after the download or a consent change. awake must
 * have run before events are accepted, and a second copy of the manager takes itself out of
 * service.
 */
#include "sdk/analytics/orin_analytics_manager.h"

#include <cstdint>
#include <vector>

#include "platform/analytics/analytics.h"
#include "platform/core/assets.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/net/web_request.h"
#include "sdk/ads/orin_all_plugins_donot_destroy.h"
#include "sdk/ads/orin_logs_manager.h"
#include "sdk/analytics/orin_analytics_server_controller.h"
#include "sdk/consent.h"
#include "sdk/core/analytics_config_reader.h"
#include "sdk/core/orin_analytic_constants.h"
#include "sdk/devtools_panels.h"
#include "sdk/sdk_settings.h"

namespace {
// Keeps three states apart for the inspector: a missing id stays missing, an empty one stays empty
// and any other becomes "***", so one can tell whether a key is set without seeing it.
OrinAdAnalyticsIDS masked(const OrinAdAnalyticsIDS& ids) {
  auto mask = [](const std::optional<std::string>& id) -> std::optional<std::string> {
    if (!id) return std::nullopt;
    return id->empty() ? std::string() : std::string("***");
  };
  return OrinAdAnalyticsIDS{mask(ids._FlurryID), mask(ids._OneSignalID)};
}
}  // namespace

OrinAnalyticsManager* OrinAnalyticsManager::Instance() {
  // The stored Ref is used while it is live; otherwise the search below may find a manager whose
  // awake has not run yet. LogEvent drops events on such a manager, because isFromAwake is still
  // false.
  if (auto* live = _instance.get()) return live;
  // A manager already queued for destruction (a rejected second copy) is not a candidate.
  std::vector<OrinAnalyticsManager*> found;
  platform::SceneManager::findObjectsOfType(found);
  OrinAnalyticsManager* pick = nullptr;
  for (auto* m : found)
    if (!m->destroyPending()) {
      pick = m;
      break;
    }
  _instance = pick;
  if (pick && pick->node()) platform::dontDestroyOnLoad(pick->node());
  return pick;
}

// ---- lifecycle ------------------------------------------------------------------------------

void OrinAnalyticsManager::awake() {
  // Instance() may have stored this very object before its awake, hence the comparison with this.
  // A predecessor that is already being destroyed does not count as a rival either.
  if (auto* other = _instance.get(); other && other != this && !other->destroyPending()) {
    // A second copy (the first scene loaded again) would download again and repeat the launch
    // events; the live one stays in charge.
    OrinLogsManager::DebugLogError(this, "Violation of Singelton pattern " + describe());
    // Makes onEnable and start return early, so a rejected copy neither connects to the
    // configuration callback nor starts a download if they still run before it is gone.
    duplicate_ = true;
    platform::destroy(this);
    return;
  }
  _instance = this;
  if (node()) platform::dontDestroyOnLoad(node());
  isFromAwake = true;
  sdk::addAnalyticsPanel(*this);
}

void OrinAnalyticsManager::onEnable() {
  if (duplicate_) return;
  populateParams_ = OrinAnalyticsServerController::onPopulateOrinAdsParmsCallback.connect(
      this, &OrinAnalyticsManager::OrinAnalyticsServerController_onPopulateOrinAdsParmsCallback);
}

void OrinAnalyticsManager::onDisable() { populateParams_.disconnect(); }

void OrinAnalyticsManager::start() {
  if (duplicate_) return;
  configRoutine_ = startRoutine(DownloadConfigurationThenLaunch());
}

platform::Routine OrinAnalyticsManager::DownloadConfigurationThenLaunch() {
  // One sequential routine: the launch events can only be logged after the configuration (or
  // its fallback) was applied. The routine belongs to this behaviour, so it stops with it and
  // `this` is never used after the manager is gone.
  auto& controller = OrinAnalyticsServerController::Instance();
  std::shared_ptr<platform::WebRequest> request = controller.DownloadAllJsonData(*this);
  // Without a request there is nothing to wait for, and the routine goes straight on with the
  // values the fields already hold. The local shared_ptr keeps the request alive while the routine
  // is suspended.
  if (request) {
    co_await platform::WaitFor{*request};
    controller.OnDownloadFinished(*this, *request);
  }
  // Must come before the two calls below. This routine is still running, so with the flag false
  // LogEvent would put the launch events into pending_, and deliverKeptEvents would only queue its
  // events again.
  configurationDone_ = true;
  if (configSource_ == ConfigSource::Pending) configSource_ = ConfigSource::Scene;  // nothing was applied
  LogLaunchEvents();
  deliverKeptEvents();
}

void OrinAnalyticsManager::keepUntilConfigured(const std::string& eventName, const char* waitingFor) {
  // Room is made before adding, so the queue never grows past kPendingEventLimit: when it is full,
  // the front entry goes and the new one joins at the back. The wait for the configuration and the
  // wait for consent share this queue and its one-time notice.
  if (pending_.size() >= kPendingEventLimit) {
    if (!pendingDropLogged_) {
      OrinLogsManager::DebugLog(this, std::string(waitingFor) + ": more than " + std::to_string(kPendingEventLimit) +
                                          " events waiting, the oldest are dropped");
      pendingDropLogged_ = true;
    }
    pending_.pop_front();
  }
  pending_.push_back(eventName);
}

void OrinAnalyticsManager::deliverKeptEvents() {
  if (pending_.empty()) return;
  std::deque<std::string> kept;
  // LogEvent may append to pending_ again, so the loop below must not run over pending_ itself.
  // With three events and consent still missing, all three pass through LogEvent and end up back
  // in the queue in the same order.
  kept.swap(pending_);
  // Handled as a batch, which gives one log line with the count; going through LogEvent would log
  // the disabled state once per event.
  if (!_AnalyticsEnabled) {
    OrinLogsManager::DebugLog(this, "Analytics are disabled From Server: " + std::to_string(kept.size()) +
                                        " events logged before the configuration are dropped");
    for (const std::string& eventName : kept) noteEvent(eventName, "dropped: analytics disabled");
    return;
  }
  for (const std::string& eventName : kept) LogEvent(eventName);
}

void OrinAnalyticsManager::onConsentChanged() {
  const bool configuring = !configurationDone_ && isRoutineRunning(configRoutine_);  // it delivers them itself
  if (configuring || !sdk::analyticsAllowed() || !_AnalyticsEnabled) return;
  // The client comes before the events: IntializeFlurry turned back while consent was missing, and
  // an event logged without a session is not recorded.
  if (!platform::analytics::isStarted()) IntializeFlurry();
  deliverKeptEvents();
}

void OrinAnalyticsManager::LogLaunchEvents() {
  auto* host = OrinAllPluginsDonotDestroy::instance();
  // Without a host the domain is logged as NONE, so the third launch event is not lost.
  const DomainName domain = host ? host->_domianNameURL : DomainName::NONE;
  LogEvent("GameLaunch-" + sdk::packageName());
  LogEvent("VersionNo-" + sdk::appVersion());
  LogEvent(std::string("DomainName_") + enumName(domain));
}

void OrinAnalyticsManager::onApplicationPause(bool) {
  // Pausing and resuming are deliberately not logged: only quitting is reported.
}

void OrinAnalyticsManager::onApplicationQuit() {
  LogEvent(OrinAnalyticsEvent::OnApplicationQuit);
  // The quit event may itself have just been queued, so the count includes it: two waiting events
  // and this one give 3, as long as the limit was not reached. configurationDone_ tells which of
  // the two waits held them.
  if (!pending_.empty())
    OrinLogsManager::DebugLog(this, configurationDone_
                                        ? "Consent was not granted: " + std::to_string(pending_.size()) +
                                              " events kept on the device are dropped"
                                        : "The analytics configuration never arrived: " + std::to_string(pending_.size()) +
                                              " events logged while it downloaded are dropped");
}

// ---- configuration --------------------------------------------------------------------------

std::shared_ptr<platform::WebRequest> OrinAnalyticsManager::GetAdsJson(const std::string& url,
                                                                       const platform::WebRequest::Headers& headers) {
  return platform::WebRequest::get(url, OrinAnalyticsServerController::requestTimeoutSeconds(), headers);
}

void OrinAnalyticsManager::ReadJsonAdsDataFromFile() {
  std::optional<std::string> text = platform::assets::textResource(OrinAnalyticConstants::FILE_PATH_AnalyticData);
  // When the packaged text is missing, the parameters keep their current values. When it is there,
  // the log gets a redacted copy and the controller the full text.
  if (!text) {
    OrinLogsManager::DebugLogError(this, "ReadJsonAdsDataFromFile() Analytics Json Data Not Found");
    return;
  }
  OrinLogsManager::DebugLog(this, "jsonString: " + orin::redactAnalyticsSecrets(*text));
  OrinAnalyticsServerController::Instance().populateOrinAnalyticsParamsFromFile(*text, *this);
}

// Connected in onEnable and disconnected in onDisable, so a disabled manager does not start the
// client through this callback.
void OrinAnalyticsManager::OrinAnalyticsServerController_onPopulateOrinAdsParmsCallback() {
  if (ShouldProceedForAnalytics()) IntializeFlurry();
}

void OrinAnalyticsManager::IntializeNetworks() { OrinAnalyticsServerController_onPopulateOrinAdsParmsCallback(); }

void OrinAnalyticsManager::IntializeFlurry() {
  if (!hasId(_adAnalyticsIDS._FlurryID)) {
    OrinLogsManager::DebugLog(this, "Flurry Id empty");
    return;
  }
  // Turning back here is not final: onConsentChanged calls this method again once consent is
  // given. The id was tested above, before it is dereferenced for build.
  if (!sdk::analyticsAllowed()) {
    OrinLogsManager::DebugLog(this, std::string("Analytics wait for consent (") + consentName(sdk::consent()) +
                                        "): the client starts once the user grants it");
    return;
  }
  platform::analytics::SessionBuilder()
      .withCrashReporting(true)
      .withLogEnabled(_DebugMode)
      .withLogLevel(platform::analytics::LogLevel::Verbose)
      .withChildDirected(sdk::childDirected())
      .build(*_adAnalyticsIDS._FlurryID);
}

bool OrinAnalyticsManager::ShouldProceedForAnalytics() {
  if (_AnalyticsEnabled) return true;
  OrinLogsManager::DebugLog(this, "Analytics are disabled From Server");
  return false;
}

// Consent is not looked at here; LogEvent tests it before calling this.
bool OrinAnalyticsManager::ShouldProceedForFlurry() {
  if (!ShouldProceedForAnalytics()) return false;
  if (!hasId(_adAnalyticsIDS._FlurryID)) {
    OrinLogsManager::DebugLog(this, "Flurry Id empty");
    return false;
  }
  return true;
}

// ---- events ---------------------------------------------------------------------------------

std::string OrinAnalyticsManager::eventNameWithNumber(OrinAnalyticsEvent event, const std::string& n) {
  using E = OrinAnalyticsEvent;
  // n appears only in the numbered names: LevelPlay with "7" gives "level_7_play", while PlayBtn
  // gives "play_btn_click" whatever n is. With no default label, a compiler that warns about
  // switches can point out a new enumerator without a case; a value outside the enumeration ends
  // at "unrecognized".
  switch (event) {
    case E::DomainName: return "DomainName";
    case E::VersionNo: return "VersionNo";
    case E::GameLaunch: return "GameLaunch";
    case E::PlayBtn: return "play_btn_click";
    case E::SettingsBtn: return "settings_btn_click";
    case E::RateUsBtn: return "rateus_btn_click";
    case E::RateUsInGame: return "rateus_in_game";
    case E::RateUsYes: return "rateus_yes";
    case E::RateUsNo: return "rateus_no";
    case E::MoreGamesBtn: return "moregames_btn_click";
    case E::ExitBtn: return "exit_btn_click";
    case E::HelpBtn: return "help_ban_click";
    case E::ShopOpen: return "shop_open";
    case E::WatchVideoUnlockLvl: return "watch_video_UnlcokLVL";
    case E::WatchVideoEarnCoins: return "watch_video_EarnCoins";
    case E::PlayerPurchased: return "player_" + n + "_purchased";
    case E::PlayerSelect: return "player_" + n + "_selected";
    case E::VehiclePurchased: return "vehicle_" + n + "_purchased";
    case E::VehicleSelect: return "vehicle_" + n + "_selected";
    case E::WeaponPurchased: return "weapon_" + n + "_purchased";
    case E::WeaponSelect: return "weapon_" + n + "_selected";
    case E::ToolPurchased: return "tool_" + n + "_purchased";
    case E::ToolSelect: return "tool_" + n + "_selected";
    case E::ItemPurchased: return "item_" + n + "_purchased";
    case E::ItemSelect: return "item_" + n + "_selected";
    case E::LevelPlay: return "level_" + n + "_play";
    case E::LevelFailed: return "level_" + n + "_failed";
    case E::LevelComplete: return "level_" + n + "_complete";
    case E::GameModeSelected: return "gamemode_" + n + "_selected";
    case E::OnApplicationPause: return "OnApplicationPause";
    case E::OnApplicationResume: return "OnApplicationResume";
    case E::OnApplicationQuit: return "OnApplicationQuit";
  }
  return "unrecognized";
}

// Keeps the sign, unlike LogEvent with a number: for LevelPlay and -3 this gives "level_-3_play",
// and LogEvent logs "level_3_play".
std::string OrinAnalyticsManager::getStringFromEventType(OrinAnalyticsEvent orinAnalyticsEvent, int number) {
  return eventNameWithNumber(orinAnalyticsEvent, std::to_string(number));
}

void OrinAnalyticsManager::LogEvent(OrinAnalyticsEvent orinAnalyticsEvent) {
  // Numbered names get a zero this way: LevelPlay is logged as "level_0_play".
  LogEvent(eventNameWithNumber(orinAnalyticsEvent, "0"));
}

void OrinAnalyticsManager::LogEvent(OrinAnalyticsEvent orinAnalyticsEvent, int number) {
  // The magnitude is taken in 64 bits: the magnitude of INT_MIN does not fit an int.
  const int64_t magnitude = number < 0 ? -static_cast<int64_t>(number) : static_cast<int64_t>(number);
  LogEvent(eventNameWithNumber(orinAnalyticsEvent, std::to_string(magnitude)));
}

void OrinAnalyticsManager::LogEvent(const std::string& EventName) {
  if (!isFromAwake) {
    OrinLogsManager::DebugLogError(this, "LOAD SPLASH SCREEN ANALYTICS NOT WORKING...");
    noteEvent(EventName, "dropped: not created");
    return;
  }
  // Testing the routine as well as the flag keeps events from queuing for a download that was
  // stopped; they then go on to the tests below.
  if (!configurationDone_ && isRoutineRunning(configRoutine_)) {
    // The configuration decides whether analytics are on; until it has, the event waits.
    keepUntilConfigured(EventName, "Analytics configuration still downloading");
    noteEvent(EventName, "kept until configured");
    return;
  }
  // Stands before the consent test on purpose: with analytics off, an event is dropped at once and
  // does not take a place in the queue waiting for a grant that could not help it.
  if (!ShouldProceedForAnalytics()) {
    noteEvent(EventName, "dropped: analytics disabled");
    return;
  }
  if (!sdk::analyticsAllowed()) {
    // Nothing leaves the device without consent; the event waits for it (bounded, as above).
    keepUntilConfigured(EventName, "Analytics wait for consent");
    noteEvent(EventName, "kept until consent");
    return;
  }
  if (_DebugMode) OrinLogsManager::DebugLog(this, "OrinAnalytics EVENT: " + EventName);
  if (!ShouldProceedForFlurry()) {
    noteEvent(EventName, "dropped: no key");
    return;
  }
  using Status = platform::analytics::EventStatus;
  // Only Recorded counts as sent. The other results are noted and the event is not queued again,
  // so a failed write loses it.
  switch (platform::analytics::logEvent(EventName)) {
    case Status::Recorded: noteEvent(EventName, "sent"); break;
    case Status::NotStarted: noteEvent(EventName, "not recorded: no session"); break;
    case Status::BadName: noteEvent(EventName, "not recorded: bad name"); break;
    case Status::WriteFailed: noteEvent(EventName, "not recorded: write failed"); break;
  }
}

void OrinAnalyticsManager::noteEvent(const std::string& eventName, std::string outcome) {
  // The oldest entry leaves first, so recent_ holds at most kRecentEventLimit entries. An event
  // that waited appears more than once: when it was kept, and again when it was sent, dropped or
  // kept anew.
  if (recent_.size() >= kRecentEventLimit) recent_.pop_front();
  recent_.push_back({eventName, platform::Time::unscaledTime(), std::move(outcome)});
}

// ---- scene data -----------------------------------------------------------------------------

void OrinAnalyticsManager::fields(platform::FieldVisitor& v) {
  v("_AnalyticsEnabled", _AnalyticsEnabled);
  v("_DebugMode", _DebugMode);
  v("_adAnalyticsIDS", _adAnalyticsIDS);
}

void OrinAnalyticsManager::inspect(platform::FieldVisitor& v) {
  v("_AnalyticsEnabled", _AnalyticsEnabled);
  v("_DebugMode", _DebugMode);
  // The visitor gets a masked copy here and a copy of the done flag below, so a write through it
  // cannot change the real ids or the flag. The fields passed directly are the live ones.
  OrinAdAnalyticsIDS shown = masked(_adAnalyticsIDS);
  v("_adAnalyticsIDS", shown);
  v("isFromAwake", isFromAwake);
  bool done = configurationDone_;
  v("configurationDone", done);
}

void OrinAnalyticsDemo::FlurryEventsBtnClick(platform::Node* button) {
  if (!button) return;
  // The node's name is the event name, so renaming a button in the scene changes what is logged.
  // The event passes the same tests as any other.
  if (auto* a = OrinAnalyticsManager::Instance()) a->LogEvent(button->name());
}
