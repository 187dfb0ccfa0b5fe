/*
 * Builds the address of the app's analytics configuration and turns the finished request into
 * settings on the manager it is given. A server body and the packaged text both end in
 * populateOrinAnalyticsParamsFromResponse, while HTTP and network errors go to the manager's
 * ReadJsonAdsDataFromFile. DownloadAllJsonData has to run before OnDownloadFinished, whose
 * not-found message uses the packagesURL stored there. The source is noted before the values are
 * applied, so it is recorded even if the configuration leaves analytics disabled.
 */
#include "sdk/analytics/orin_analytics_server_controller.h"

#include "platform/core/application.h"
#include "platform/net/web_request.h"
#include "sdk/ads/orin_all_plugins_donot_destroy.h"
#include "sdk/ads/orin_logs_manager.h"
#include "sdk/ads/orin_utils.h"
#include "sdk/analytics/orin_analytic_constants.h"
#include "sdk/analytics/orin_analytics_manager.h"

namespace {


// Log context: the manager's node, or the manager itself while it has none. The cast gives both
// branches of the conditional one pointer type.
const platform::Object* nodeOf(OrinAnalyticsManager& a) {
  return a.node() ? static_cast<const platform::Object*>(a.node()) : &a;
}

}  // namespace

OrinAnalyticsServerController& OrinAnalyticsServerController::Instance() {
  // The constructor is private, so std::make_unique could not call it. The check takes no lock and
  // relies on main-thread use.
  if (!_instance) _instance.reset(new OrinAnalyticsServerController());
  return *_instance;
}

std::shared_ptr<platform::WebRequest> OrinAnalyticsServerController::DownloadAllJsonData(OrinAnalyticsManager& a) {
  auto* host = OrinAllPluginsDonotDestroy::instance();
  // Assigning here, not appending, keeps a second download from extending the address left by the
  // first.
  baseURL = OrinUtils::GetDomainStringFromEnum(host ? host->_domianNameURL : DomainName::NONE);
  if (baseURL.empty()) {
    OrinLogsManager::DebugLogError(&a, host ? "Dear Developer Select Domain Name"
                                            : "Dear Developer Select Domain Name (no OrinAllPluginsDonotDestroy "
                                              "host in the loaded scenes)");
    return nullptr;
  }
  baseURL += OrinAnalyticsURL;
  packagesURL = platform::Application::identifier() + ".json";
  // For the app id com.orin.busduty the address ends in
  // OrinAnalytics/com.orin.busduty.json?random=N. The query stays out of packagesURL, so the
  // not-found message names the plain file.
  return a.GetAdsJson(baseURL + packagesURL + "?random=" + OrinUtils::RandomQueryNumber());
}

void OrinAnalyticsServerController::OnDownloadFinished(OrinAnalyticsManager& a, const platform::WebRequest& request) {
  // Tested before isError() so that a 404 gets the line naming the file, whatever isError()
  // reports.
  if (request.status() >= 400) {
    OrinLogsManager::DebugLogError(nodeOf(a), request.error());
    OrinLogsManager::DebugLogError(&a, "Package Name: " + packagesURL + " not Found On Server");
    a.ReadJsonAdsDataFromFile();
    return;
  }
  if (request.isError() || !request.isDone()) {
    OrinLogsManager::DebugLogError(nodeOf(a), request.isError() ? request.error() : "Request did not finish");
    a.ReadJsonAdsDataFromFile();
    return;
  }
  const std::string& body = request.text();
  // Only the logged copy is masked; the parse below needs the real key values.
  OrinLogsManager::DebugLog(nodeOf(a), "AllJsonData: " + redactSecrets(body));
  std::string parseError;
  platform::JsonNode root = platform::JsonNode::parse(body, &parseError);
  if (!root.isObject()) {
    // No fallback here: the server answered, and its answer is what must be fixed. A body that
    // does not parse gets the exact line integrators search for; the body itself is in the
    // "AllJsonData: " line above. A parsed body of another type names that type.
    OrinLogsManager::DebugLogError(
        nodeOf(a), root.isNull() ? std::string("Error in json response format")
                                 : std::string("Error in json response format: the analytics configuration is ") +
                                       root.typeName() + ", expected a JSON object; nothing applied");
    return;
  }
  a.noteConfigurationSource(ConfigSource::Server);
  populateOrinAnalyticsParamsFromResponse(root, a);
}

void OrinAnalyticsServerController::populateOrinAnalyticsParamsFromResponse(const platform::JsonNode& node,
                                                                            OrinAnalyticsManager& a) {
  // Everything is read into r before the manager is touched. The object check is repeated because
  // this method is public and can be handed a node its callers here have not checked.
  OrinAnalyticsConfigReading r = read(node);
  if (!r.isObject) {
    OrinLogsManager::DebugLogError(kClassName, std::string("Error in json response format: the analytics "
                                                           "configuration is ") +
                                                   node.typeName() + ", expected a JSON object; nothing applied");
    return;
  }
  for (const auto& problem : r.problems) OrinLogsManager::DebugLogError(kClassName, problem);

  // Missing, mistyped and false all stop here, before a field is written or the event raised.
  if (!r.analyticsEnabled.value_or(false)) {
    OrinLogsManager::DebugLog(&a, "Analytics are Disabled From Server Side");
    return;
  }
  a._AnalyticsEnabled = true;
  OrinLogsManager::DebugLog(&a, "Analytics are enabled From Server Side");
  // Tests presence, not value: an explicit false is stored, an absent entry keeps the current
  // mode.
  if (r.debugMode) a._DebugMode = *r.debugMode;
  if (r.ids) {
    a._adAnalyticsIDS = std::move(*r.ids);
  } else {
    // A mistyped section has already been named above; this is the line for the missing one.
    OrinLogsManager::DebugLogError(kClassName, "Error in json response format");
  }
  // Raised last, so listeners find the new values in place; a missing "AnalyticsIDs" section does
  // not hold it back.
  onPopulateOrinAdsParmsCallback.raise();
}

void OrinAnalyticsServerController::populateOrinAnalyticsParamsFromFile(const std::string& text,
                                                                        OrinAnalyticsManager& a) {
  platform::JsonNode root = platform::JsonNode::parse(text);
  if (root.isObject()) {
    a.noteConfigurationSource(ConfigSource::Packaged);
    populateOrinAnalyticsParamsFromResponse(root, a);
    return;
  }
  OrinLogsManager::DebugLogError(kClassName, "The packaged AnalyticsData text is no JSON object; analytics are "
                                             "switched off. Fix assets/resources/AnalyticsData.json");
  PopulateOrinAnalyticsParamsEmpty(a);
}

// Unlike a configuration that disables analytics, this overwrites all three settings, so earlier
// keys do not survive. It raises no event.
void OrinAnalyticsServerController::PopulateOrinAnalyticsParamsEmpty(OrinAnalyticsManager& a) {
  a.noteConfigurationSource(ConfigSource::Empty);
  a._AnalyticsEnabled = false;
  a._DebugMode = false;
  a._adAnalyticsIDS = OrinAdAnalyticsIDS{std::string(), std::string()};
}
