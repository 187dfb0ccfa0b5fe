/*
 * Connects the shared ConfigDownload sequence to the analytics manager. Starting a download,
 * finishing it and applying a packaged text each build a temporary AnalyticsConfigDownload, so
 * whatever must last between start and finish lives in the controller, not in the adapter. The
 * base class calls back through the overrides for the request, the log lines and the result. A
 * result given to apply ends in populateOrinAnalyticsParamsFromResponse, which writes the
 * manager's fields first and raises the callback last.
 */
#include "sdk/analytics/orin_analytics_server_controller.h"

#include "platform/net/web_request.h"
#include "sdk/ads/config_download.h"
#include "sdk/ads/orin_logs_manager.h"
#include "sdk/analytics/orin_analytics_manager.h"
#include "sdk/core/orin_analytic_constants.h"
#include "sdk/sdk_state.h"

namespace {
// Gives log lines the manager's node as context, or the manager itself when it has no node. The
// cast gives both branches of the conditional a common pointer type.
const platform::Object* nodeOf(OrinAnalyticsManager& a) {
  return a.node() ? static_cast<const platform::Object*>(a.node()) : &a;
}

// The analytics configuration's side of the shared download: its lines and what it applies.
class AnalyticsConfigDownload final : public ConfigDownload {
 public:
  AnalyticsConfigDownload(OrinAnalyticsServerController& controller, OrinAnalyticsManager& a)
      : controller_(controller), a_(a) {}

 private:
  void logNoDomain(bool hostFound) override {
    OrinLogsManager::DebugLogError(&a_, hostFound ? "Dear Developer Select Domain Name"
                                                  : "Dear Developer Select Domain Name (no OrinAllPluginsDonotDestroy "
                                                    "host in the loaded scenes)");
  }
  std::shared_ptr<platform::WebRequest> request(const std::string& url, const platform::WebRequest::Headers& headers) override {
    return a_.GetAdsJson(url, headers);
  }
  const char* cacheName() const override { return "OrinAnalytics"; }
  void logCache(const std::string& text) override { OrinLogsManager::DebugLog(kClassName, text); }
  void logMissingOnServer(const std::string& error, const std::string& packagesURL) override {
    OrinLogsManager::DebugLogError(nodeOf(a_), error);
    OrinLogsManager::DebugLogError(&a_, "Package Name: " + packagesURL + " not Found On Server");
  }
  void logUnreachable(const std::string& error) override { OrinLogsManager::DebugLogError(nodeOf(a_), error); }
  // The body can carry the application key, so it is masked before it is joined into the line.
  void logBody(const std::string& body) override {
    OrinLogsManager::DebugLog(nodeOf(a_), "AllJsonData: " + orin::redactAnalyticsSecrets(body));
  }
  void logNotAnObject(ConfigSource from, const platform::JsonNode& root, const std::string&) override {
    if (from == ConfigSource::Packaged) {
      OrinLogsManager::DebugLogError(kClassName, "The packaged AnalyticsData text is no JSON object; analytics are "
                                                 "switched off. Fix assets/resources/AnalyticsData.json");
      return;
    }
    // A body that does not parse gets the exact line integrators search for; the body itself is
    // in the "AllJsonData: " line above. A parsed body of another type names that type.
    OrinLogsManager::DebugLogError(
        nodeOf(a_), root.isNull() ? std::string("Error in json response format")
                                  : std::string("Error in json response format: the analytics configuration is ") +
                                        root.typeName() + ", expected a JSON object; nothing applied");
  }
  void readPackaged() override { a_.ReadJsonAdsDataFromFile(); }
  // The source is noted first because the call after it may raise the callback, whose handlers can
  // then already read it. It stays noted even when the configuration leaves analytics off.
  void apply(ConfigSource from, const platform::JsonNode& root) override {
    a_.noteConfigurationSource(from);
    controller_.populateOrinAnalyticsParamsFromResponse(root, a_);
  }
  void applyEmpty() override { controller_.PopulateOrinAnalyticsParamsEmpty(a_); }

  static constexpr const char* kClassName = OrinAnalyticsServerController::kClassName;
  OrinAnalyticsServerController& controller_;
  OrinAnalyticsManager& a_;
};
}  // namespace

OrinAnalyticsServerController& OrinAnalyticsServerController::Instance() { return sdk::state().analyticsServer; }

double& OrinAnalyticsServerController::requestTimeoutSeconds() { return sdk::state().analyticsRequestTimeoutSeconds; }

// The adapter is destroyed when this statement ends, while the returned request may still be
// running, so nothing may keep a pointer to it.
std::shared_ptr<platform::WebRequest> OrinAnalyticsServerController::DownloadAllJsonData(OrinAnalyticsManager& a) {
  return AnalyticsConfigDownload(*this, a).start(OrinAnalyticsURL, baseURL, packagesURL);
}

void OrinAnalyticsServerController::OnDownloadFinished(OrinAnalyticsManager& a, const platform::WebRequest& request) {
  AnalyticsConfigDownload(*this, a).finish(request, packagesURL);
}

void OrinAnalyticsServerController::populateOrinAnalyticsParamsFromResponse(const platform::JsonNode& node,
                                                                            OrinAnalyticsManager& a) {
  OrinAnalyticsConfigReading r = orin::readAnalyticsConfig(node);
  if (!r.isObject) {
    OrinLogsManager::DebugLogError(kClassName, std::string("Error in json response format: the analytics "
                                                           "configuration is ") +
                                                   node.typeName() + ", expected a JSON object; nothing applied");
    return;
  }
  // Logged before the enabled test, so a mistyped "AnalyticsEnabled" is still named although the
  // method then returns.
  for (const auto& problem : r.problems) OrinLogsManager::DebugLogError(kClassName, problem);

  // A missing value counts as off. Returning here writes none of the manager's fields and raises
  // no callback.
  if (!r.analyticsEnabled.value_or(false)) {
    OrinLogsManager::DebugLog(&a, "Analytics are Disabled From Server Side");
    return;
  }
  a._AnalyticsEnabled = true;
  OrinLogsManager::DebugLog(&a, "Analytics are enabled From Server Side");
  // Tests presence, not value: a sent false turns debug mode off, while an absent key keeps the
  // current setting.
  if (r.debugMode) a._DebugMode = *r.debugMode;
  // The section replaces both keys together: one holding only "FlurryID" leaves "OneSignalID"
  // absent rather than keeping its earlier value.
  if (r.ids) {
    a._adAnalyticsIDS = std::move(*r.ids);
  } else {
    // A mistyped section has already been named above; this is the line for the missing one.
    OrinLogsManager::DebugLogError(kClassName, "Error in json response format");
  }
  // Raised last, so handlers see the flags and keys already in place. It is also raised when the
  // ID section was missing, with the previous keys still set.
  onPopulateOrinAdsParmsCallback.raise();
}

void OrinAnalyticsServerController::populateOrinAnalyticsParamsFromFile(const std::string& text,
                                                                        OrinAnalyticsManager& a) {
  AnalyticsConfigDownload(*this, a).applyPackaged(text);
}

// Overwrites every setting, including values set in the scene, and raises no callback.
void OrinAnalyticsServerController::PopulateOrinAnalyticsParamsEmpty(OrinAnalyticsManager& a) {
  a.noteConfigurationSource(ConfigSource::Empty);
  a._AnalyticsEnabled = false;
  a._DebugMode = false;
  a._adAnalyticsIDS = OrinAdAnalyticsIDS{std::string(), std::string()};
}
