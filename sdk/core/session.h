// orin::Session: the SDK run by a host of any engine (host.h), without the engine's components.
// It is what the engine's binding does with nodes (sdk/ads, sdk/analytics), in one object:
//
//   start()        fetches both configurations from the ads server: <base>AdsMediation/<package>
//                  .json and <base>OrinAnalytics/<package>.json, each with "?random=N" and, when
//                  a copy of an earlier answer is kept (host storage "orin.cache.<folder>"), with
//                  If-None-Match. The answer goes through the engine's steps
//                  (config_steps.h): 304 or no server -> the kept copy, else the packaged text;
//                  a 4xx -> the packaged text; a JSON object -> applied and kept; anything else
//                  -> logged, nothing applied. An empty or refused base address: no request,
//                  the packaged texts are applied.
//   ads            the configuration's AllEnabled, OrinLogs (the log gate), the caps
//                  (interstitial_caps.h), the AdMob and Unity identifiers and the placements'
//                  network lists. Networks are the core's stand-ins (stand_in_network.h).
//                  The configuration is read by the engine's reader (ads_config_parser.h), with
//                  its lines. ShowInterstitial / ShowRewardedVideo walk a placement's list by the
//                  engine's rules (mediation_walk.h) and show the first network with an ad
//                  ready; a shown ad is loaded again once it closed. "OrinAds" (the
//                  cross-promotion interstitial, an engine widget) is not in the core and is
//                  passed over as not available.
//   analytics      The configuration is read by analytics_config_reader.h, and its body logged
//                  with the key masked. LogEvent queues an event (64 at most, the oldest
//                  dropped) until the analytics configuration is applied and the consent is
//                  Granted; then the events go to the stand-in analytics client in order
//                  ("AnalyticsSandbox: event {...}" lines, and sentEvents()). The launch events "GameLaunch-<package>" and "VersionNo-<version>"
//                  are queued by start(); quit() adds "OnApplicationQuit" and drops what waits.
//   consent        kept in host storage ("OrinConsent", consent_state.h); unknown until set.
//
// Lines are the engine's: "OrinLogsManager: OrinAdsManager: Ads are enabled From Server Side",
// through Host::log. Main thread only: start, tick (once a frame) and the calls from game code.
// Callbacks the host makes after the Session is gone are ignored.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/json/json_node.h"
#include "sdk/core/consent_state.h"
#include "sdk/core/host.h"
#include "sdk/core/interstitial_caps.h"
#include "sdk/core/orin_ad_types.h"
#include "sdk/core/stand_in_network.h"

namespace orin {

struct SessionOptions {
  std::string packageName;    // the application identifier, in the server's file names
  std::string version;        // the "VersionNo-" event
  std::string adsBaseUrl;     // the ads server, checked as sdk::normaliseAdsBaseUrl does
  std::string packagedAdsConfig;        // the text of the packaged AdsData.json
  std::string packagedAnalyticsConfig;  // the text of the packaged AnalyticsData.json
  StandInSettings standIns;
};

struct SentEvent {
  std::string name;
  int64_t unixSeconds = 0;
};

class Session {
 public:
  Session(Host& host, SessionOptions options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void start();
  void tick();
  void quit();

  bool adsSettled() const { return adsSettled_; }
  bool analyticsSettled() const { return analyticsSettled_; }
  // "pending", "server", "cached", "packaged" or "none" (nothing usable was applied).
  const std::string& adsSource() const { return adsSource_; }
  const std::string& analyticsSource() const { return analyticsSource_; }
  bool adsEnabled() const { return allEnabled_; }

  // False when no network showed an ad (the line says why).
  bool ShowInterstitial(PlaceholderName placeholder);
  bool ShowRewardedVideo(PlaceholderName placeholder, OnRewardedComplete callback);
  bool fullScreenAdShowing() const { return admob_.showing() || unity_.showing(); }

  void LogEvent(const std::string& name);
  const std::vector<SentEvent>& sentEvents() const { return sent_; }

  ConsentState consent() const;
  void setConsent(ConsentState state);

 private:
  class Steps;  // one configuration's side of config_steps.h
  void fetchConfig(bool ads);
  void applyAds(const std::string& source, const base::JsonNode& root);
  void applyAnalytics(const std::string& source, const base::JsonNode& root);
  void settle(bool ads);
  void startNetworks();
  bool walk(bool rewarded, PlaceholderName placeholder, const OnRewardedComplete& callback);
  bool showOn(AdNetworkName name, StandInNetwork* network, StandInKind kind, const OnRewardedComplete& callback);
  void flushEvents();
  void info(const char* cls, const std::string& text);
  void error(const char* cls, const std::string& text);

  Host& host_;
  SessionOptions options_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // callbacks hold a weak_ptr to it

  bool adsSettled_ = false, analyticsSettled_ = false;
  std::string adsSource_ = "pending", analyticsSource_ = "pending";
  bool logs_ = true, allEnabled_ = false;
  InterstitialCaps caps_;
  OrinAdNetworkIDS ids_;
  OrinAdType types_;
  StandInNetwork admob_, unity_;
  InterstitialPacing pacing_;

  bool analyticsEnabled_ = false, analyticsKeyed_ = false, clientStarted_ = false;
  std::deque<std::string> waiting_;
  std::vector<SentEvent> sent_;
};

}  // namespace orin
