// OrinAnalyticsManager: the one place where the game and the ads layer record named analytics
// events.
//
// Reach it through `OrinAnalyticsManager::Instance()`; it returns null when no manager exists
// (then skip the call). The pointer is valid inside the current call only: keep a
// `platform::Ref<OrinAnalyticsManager>` across frames, never the raw pointer.
//
//     if (auto* a = OrinAnalyticsManager::Instance()) a->LogEvent(OrinAnalyticsEvent::LevelFailed, level);
//
// An event is sent to the analytics client only when all of these hold:
//   - the manager ran its create step (`isFromAwake`); otherwise an error names the cause,
//   - analytics are enabled (`_AnalyticsEnabled`, set by the remote configuration or the scene),
//   - an analytics application key is known (`_adAnalyticsIDS._FlurryID`).
// Every diagnostic goes through the SDK log gate (OrinLogsManager), so nothing is written while
// the server-controlled log flag is off.
//
// Start-up and the launch events. On its first frame the manager starts one routine that
//   1. asks OrinAnalyticsServerController for the remote configuration (a web request; frames
//      keep running while it is outstanding, the request times out after 10 seconds),
//   2. applies the answer or the packaged "AnalyticsData" fallback, which may start the
//      analytics client through the controller's configuration event,
//   3. only then logs the three launch events "GameLaunch-<app id>", "VersionNo-<version>" and
//      "DomainName_<domain enumerator>".
// Steps 1-3 are one sequential routine, so no launch event can overtake the configuration.
// Events logged while the configuration downloads (from the start step until it has settled)
// are kept in a queue of at most kPendingEventLimit names; when it is full
// the oldest is dropped (one log line per run says so). Once the configuration has settled the
// launch events go first, then the kept events in the order they were logged, each through the
// usual tests; if analytics are off by then, the queue is dropped with one log line. If
// the manager's node is deactivated or destroyed during the wait the routine stops and no launch
// event is logged; the request is dropped with it.
//
// Consent (sdk/consent.h): unless the user granted it, the client is not started and events
// wait in the same bounded queue ("kept until consent"); granting it starts the client and
// sends them in order.
//
// Lifetime: a behaviour placed on the persistent SDK node of the first scene; its node survives
// scene loads. A second manager created while one is live logs the singleton violation and
// destroys itself, so launch events and the client start happen once per run. Main thread only.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include "platform/core/event.h"
#include "platform/core/node.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "sdk/ads/ad_attempts.h"
#include "sdk/core/orin_ad_types.h"

namespace platform {
class WebRequest;
}

// Event kinds, in this order (the order is part of the contract: values are stored by callers).
enum class OrinAnalyticsEvent {
  DomainName,
  VersionNo,
  GameLaunch,
  PlayBtn,
  SettingsBtn,
  RateUsBtn,
  RateUsInGame,
  RateUsYes,
  RateUsNo,
  MoreGamesBtn,
  ExitBtn,
  HelpBtn,
  ShopOpen,
  WatchVideoUnlockLvl,
  WatchVideoEarnCoins,
  PlayerPurchased,
  PlayerSelect,
  VehiclePurchased,
  VehicleSelect,
  WeaponPurchased,
  WeaponSelect,
  ToolPurchased,
  ToolSelect,
  ItemPurchased,
  ItemSelect,
  LevelPlay,
  LevelFailed,
  LevelComplete,
  GameModeSelected,
  OnApplicationPause,
  OnApplicationResume,
  OnApplicationQuit,
};

class OrinAnalyticsManager final : public platform::Behaviour {
  BD_TYPE(OrinAnalyticsManager)

 public:
  // The live manager, or null. When the stored instance is gone, searches the loaded scenes for
  // one and keeps its node across scene loads.
  static OrinAnalyticsManager* Instance();

  // Sends getStringFromEventType(event, 0).
  void LogEvent(OrinAnalyticsEvent orinAnalyticsEvent);
  // Sends the event's name with the magnitude of `number` (LevelFailed, -3 -> "level_3_failed").
  void LogEvent(OrinAnalyticsEvent orinAnalyticsEvent, int number);
  // Sends `EventName` as it stands.
  void LogEvent(const std::string& EventName);

  // The event's name; `number` is written with its sign ("level_-3_failed"). Events without a
  // number ignore it. A value outside the enumeration gives "unrecognized".
  static std::string getStringFromEventType(OrinAnalyticsEvent orinAnalyticsEvent, int number);

  // Analytics enabled; otherwise logs "Analytics are disabled From Server".
  bool ShouldProceedForAnalytics();
  // Analytics enabled and a key known; otherwise logs why.
  bool ShouldProceedForFlurry();
  // Starts the analytics client with the known key (once per run; later calls are ignored by it).
  void IntializeFlurry();
  // Same as the configuration handler; kept for integrators that start the client by hand.
  void IntializeNetworks();
  // Called by sdk::setConsent (consent.h): with consent granted, starts the client if it waits
  // and sends the events kept on the device.
  void onConsentChanged();
  // Handler of OrinAnalyticsServerController::onPopulateOrinAdsParmsCallback.
  void OrinAnalyticsServerController_onPopulateOrinAdsParmsCallback();

  // Creates the configuration request (timeout: the controller's request timeout).
  std::shared_ptr<platform::WebRequest> GetAdsJson(const std::string& url, const std::vector<std::pair<std::string, std::string>>& headers = {});
  // The packaged fallback: applies the "AnalyticsData" text resource.
  void ReadJsonAdsDataFromFile();

  void fields(platform::FieldVisitor& v) override;
  // The dump shows the keys masked: the application key is a secret.
  void inspect(platform::FieldVisitor& v) override;

  // Editor-set starting values; the remote configuration overwrites them.
  bool _AnalyticsEnabled = false;
  bool _DebugMode = false;
  OrinAdAnalyticsIDS _adAnalyticsIDS;

  // True once this object ran its create step; only such a manager sends events.
  bool isFromAwake = false;

  static inline platform::Ref<OrinAnalyticsManager> _instance;

  // Events kept while the configuration downloads; beyond this the oldest are dropped.
  static constexpr size_t kPendingEventLimit = 64;

  // ---- read-only records, for the developer tools' analytics panel ----
  // The newest events asked for (at most kRecentEventLimit, oldest first) and what became of
  // each: "sent", "kept until configured", "dropped: analytics disabled", "dropped: no key",
  // "dropped: not created", or "not recorded: <why>" when the client refused it.
  struct LoggedEvent {
    std::string name;
    double time = 0;  // Time::unscaledTime()
    std::string outcome;
    void fields(platform::FieldVisitor& v) {
      v("name", name);
      v("time", time);
      v("outcome", outcome);
    }
  };
  static constexpr size_t kRecentEventLimit = 20;
  const std::deque<LoggedEvent>& recentEvents() const { return recent_; }
  ConfigSource configurationSource() const { return configSource_; }
  // The configuration controller says where what it applies comes from.
  void noteConfigurationSource(ConfigSource source) { configSource_ = source; }

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void start() override;
  void onApplicationPause(bool paused) override;
  void onApplicationQuit() override;

 private:
  platform::Routine DownloadConfigurationThenLaunch();
  void LogLaunchEvents();
  void keepUntilConfigured(const std::string& eventName, const char* waitingFor);
  void deliverKeptEvents();
  void sendEvent(const std::string& eventName);
  static std::string eventNameWithNumber(OrinAnalyticsEvent event, const std::string& n);
  bool configurationDone_ = false;  // the start routine finished (for tests and the dump)
  bool duplicate_ = false;          // a second copy, destroying itself
  platform::Connection populateParams_;  // held while enabled
  // The start routine; while it runs (the configuration has not settled) events wait. A routine
  // stopped with its node no longer holds them back.
  platform::RoutineId configRoutine_ = 0;
  std::deque<std::string> pending_;  // events logged before the configuration settled
  bool pendingDropLogged_ = false;
  std::deque<LoggedEvent> recent_;
  ConfigSource configSource_ = ConfigSource::Pending;
  void noteEvent(const std::string& eventName, std::string outcome);

 public:
  bool configurationDone() const { return configurationDone_; }
  size_t pendingEventCount() const { return pending_.size(); }
};

// OrinAnalyticsDemo: a test-scene helper; its button logs an event named after the button's node.
class OrinAnalyticsDemo final : public platform::Behaviour {
  BD_TYPE(OrinAnalyticsDemo)

 public:
  void FlurryEventsBtnClick(platform::Node* button);
};
