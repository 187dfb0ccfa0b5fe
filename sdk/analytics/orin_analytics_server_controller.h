// OrinAnalyticsServerController: fetches this game's analytics configuration from the ads server
// and applies it to the analytics manager; falls back to the packaged "AnalyticsData" text when
// the server can't be reached or lacks the file.
//
// Address: GetDomainStringFromEnum(host domain) + "OrinAnalytics/" + <app id> + ".json?random=N"
// (N: a fresh number in [0, 100) so no cache answers for the server).
//
// The download is split in two so that the caller's routine does the waiting and frames keep
// running:
//     auto request = controller.DownloadAllJsonData(manager);      // null: nothing to wait for
//     if (request) { co_await platform::WaitFor{*request}; controller.OnDownloadFinished(manager, *request); }
// OrinAnalyticsManager does exactly this before its launch events. The fetch, the fallback and
// the not-an-object rule are ConfigDownload's (sdk/ads/config_download.h), shared with the ad
// configuration; the lines and what is applied are this class's.
//
// The configuration (one JSON object), read by the SDK core's reader (sdk/core/analytics_config_reader.h):
//   "AnalyticsEnabled" bool   missing/false: nothing is applied, no event
//   "DebugMode"        bool   missing: left as it was
//   "AnalyticsIDs"     object missing: previous keys kept, error logged
//       "FlurryID", "OneSignalID"  strings; missing: absent
// A value of another JSON type (an object where a bool stands, a number for "FlurryID", a body
// that is an array...) is treated as missing and logged as an error naming the key. Nothing in a
// server answer can make this code throw or crash.
//
// Secrets: the configuration carries the analytics application key. Texts are logged with the
// values of "FlurryID" and "OneSignalID" replaced by "***" (orin::redactAnalyticsSecrets): only
// the first 4096 bytes of a text are masked and shown, so a huge answer costs no more than a
// short one.
//
// onPopulateOrinAdsParmsCallback is raised (at most once per download) after a configuration
// that enables analytics was applied. All diagnostics pass the SDK log gate. One controller per
// engine, in its SDK state (sdk/sdk_state.h); main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/event.h"
#include "platform/json/json.h"
#include "sdk/core/analytics_config_reader.h"
#include "sdk/core/orin_ad_types.h"

namespace platform {
class WebRequest;
}
class OrinAnalyticsManager;
namespace sdk {
class SdkState;
}

class OrinAnalyticsServerController {
 public:
  static constexpr const char* kClassName = "OrinAnalyticsServerController";
  // Its own event type, separate from the ad configuration's event of the same name.
  using OnPopulateOrinAdsParm = platform::Event<>;

  static OrinAnalyticsServerController& Instance();

  static inline OnPopulateOrinAdsParm onPopulateOrinAdsParmsCallback;
  // Timeout of the configuration request, in the engine's SDK state. Tests shorten it; the game
  // keeps 10 s.
  static double& requestTimeoutSeconds();

  std::string baseURL;
  std::string packagesURL;
  std::string OrinAnalyticsURL = "OrinAnalytics/";

  // Builds the address and starts the request through a.GetAdsJson. Returns null when no domain
  // is chosen (error logged; no fallback, no event).
  std::shared_ptr<platform::WebRequest> DownloadAllJsonData(OrinAnalyticsManager& a);
  // Applies the finished request's outcome: the body, or the packaged fallback on an HTTP or
  // network error. A body that is no JSON object is logged and applies nothing (no fallback).
  void OnDownloadFinished(OrinAnalyticsManager& a, const platform::WebRequest& request);

  // Applies a parsed configuration. A node that is no object applies nothing.
  void populateOrinAnalyticsParamsFromResponse(const platform::JsonNode& node, OrinAnalyticsManager& a);
  // Parses and applies `text`; a text that is no JSON object resets to the empty configuration.
  void populateOrinAnalyticsParamsFromFile(const std::string& text, OrinAnalyticsManager& a);
  // Analytics off, debug off, both keys empty.
  void PopulateOrinAnalyticsParamsEmpty(OrinAnalyticsManager& a);

 private:
  friend class sdk::SdkState;  // the one owner: the engine's SDK state (sdk/sdk_state.h)
  OrinAnalyticsServerController() = default;
};
