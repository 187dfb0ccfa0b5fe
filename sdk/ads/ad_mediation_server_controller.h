// AdMediationServerController: fetches this game's ad configuration from the ads server, falls
// back to the packaged "AdsData" text, applies it to the ads manager and raises
// onPopulateOrinAdsParmsCallback once a configuration was applied in full (ads enabled and ad
// types present).
//
// Address: <base of the host's domain> + "AdsMediation/" + <application id> + ".json" +
// "?random=" + a number (so no cache answers). No domain chosen: one error, no request, no
// fallback.
//
// The fetch, the fallback and the not-an-object rule are ConfigDownload's (config_download.h),
// shared with the analytics configuration; the lines and what is applied are this class's.
// DownloadAdsData is a routine run on the ads manager: frames go on while the request is out
// (10-second timeout), and it ends by calling OrinAdsManager::onConfigurationSettled(), whatever
// the outcome, so the manager knows when it may serve ads. If the manager goes away meanwhile
// the routine stops with it and the request is cancelled.
//
// Outcomes: HTTP error status or network error/timeout -> packaged text; a body that does not
// parse, or is no JSON object -> "Error in json response format", nothing applied, no fallback.
// Mistyped values inside a configuration are treated as missing (see ads_config_parser.h).
//
// One controller per engine, in its SDK state (Instance(): sdk/sdk_state.h). Main thread only.
#pragma once

#include <string>

#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/json/json.h"

class OrinAdsManager;

class AdMediationServerController {
 public:
  static constexpr const char* kTypeName = "AdMediationServerController";

  static AdMediationServerController* Instance();

  std::string baseURL;
  std::string packagesURL;
  std::string AdsMediationURL = "AdsMediation/";

  static inline platform::Event<> onPopulateOrinAdsParmsCallback;

  platform::Routine DownloadAdsData(platform::Ref<OrinAdsManager> m);
  // Applies a parsed configuration; returns true when the configuration event was raised.
  bool populateOrinAdsParamsFromResponse(const platform::JsonNode& root, OrinAdsManager& m);
  // Parses and applies `text`; resets to the empty configuration when it is no JSON object.
  void populateOrinAdsParamsFromFile(const std::string& text, OrinAdsManager& m);
  void populateOrinAdsParamsEmpty(OrinAdsManager& m);
};
