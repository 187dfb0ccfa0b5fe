/*
 * Runs one configuration download from address to settled manager. The routine builds the address,
 * waits for the answer, then either applies the parsed body or has the manager read the packaged
 * text. Both kinds of text end in populateOrinAdsParamsFromResponse, which hands the parser
 * references into the manager and raises the event only on full success. The source is noted
 * before anything is applied, so it tells where the text came from, not whether ads ended up
 * enabled.
 */
#include "sdk/ads/ad_mediation_server_controller.h"

#include <memory>

#include "platform/core/application.h"
#include "platform/net/web_request.h"
#include "sdk/ads/ads_config_parser.h"
#include "sdk/ads/orin_ads_manager.h"
#include "sdk/ads/orin_all_plugins_donot_destroy.h"
#include "sdk/ads/orin_log_text.h"
#include "sdk/ads/orin_logs_manager.h"
#include "sdk/ads/orin_utils.h"

namespace {
constexpr const char* kSelf = AdMediationServerController::kTypeName;

// The target refers to the manager's own fields, so the parser writes straight into them and the
// result must not outlive m.
AdsConfigTarget targetOf(OrinAdsManager& m) {
  return {m._OrinLogs, m._AllEnabled, m._TestMode, m._orinAdNetworkIDS, m._orinAdType, &m._RetryFailedLoads};
}

// Messages go through the gate at the moment they are written, so a flag switched by the
// configuration affects the lines after it.
AdsConfigLog gateFor(OrinAdsManager& m) {
  // Captured by value in both callbacks, so they stay usable after this function returns; once the
  // manager is gone, its lines are logged under the controller's name instead.
  platform::Ref<OrinAdsManager> ref(&m);
  auto write = [ref](bool isError, AdsConfigLog::Who who, const std::string& text) {
    OrinAdsManager* mm = ref.get();
    if (who == AdsConfigLog::Who::Manager && mm) {
      isError ? OrinLogsManager::DebugLogError(mm, text) : OrinLogsManager::DebugLog(mm, text);
    } else {
      isError ? OrinLogsManager::DebugLogError(kSelf, text) : OrinLogsManager::DebugLog(kSelf, text);
    }
  };
  return {[write](AdsConfigLog::Who who, const std::string& t) { write(false, who, t); },
          [write](AdsConfigLog::Who who, const std::string& t) { write(true, who, t); }};
}
}  // namespace

AdMediationServerController* AdMediationServerController::Instance() {
  static AdMediationServerController controller;
  return &controller;
}

std::string AdMediationServerController::requestAddress(const std::string& base) {
  // DownloadAdsData passes baseURL itself as base. The sum is complete before the assignment, but
  // from here on base may already hold the longer address, so it must not be read again.
  baseURL = base + AdsMediationURL;
  packagesURL = platform::Application::identifier() + ".json";
  return baseURL + packagesURL + "?random=" + OrinUtils::RandomQueryNumber();
}

platform::Routine AdMediationServerController::DownloadAdsData(platform::Ref<OrinAdsManager> m) {
  auto* host = OrinAllPluginsDonotDestroy::instance();
  baseURL = OrinUtils::GetDomainStringFromEnum(host ? host->_domianNameURL : DomainName::NONE);
  if (baseURL.empty()) {
    OrinLogsManager::DebugLogError(kSelf, "Dear Developer Select Domain Name For Cross Promotion");
    if (auto* mm = m.get()) mm->onConfigurationSettled();
    co_return;
  }
  OrinAdsManager* mm = m.get();
  if (!mm) co_return;
  // The shared pointer lives in the routine's frame, which keeps the request alive across the wait
  // for the reads of status, error and text below.
  std::shared_ptr<platform::WebRequest> request = mm->GetAdsJson(requestAddress(baseURL));
  co_await platform::WaitFor{*request};

  // The routine belongs to the manager, so it is still there; the Ref keeps that explicit.
  mm = m.get();
  if (!mm) co_return;
  platform::Object* managerNode = mm->node();
  if (request->isError()) {
    // A status of 400 or more means the server did answer, so the file name that requestAddress
    // stored in packagesURL is logged too; otherwise the request's own error is enough.
    if (request->status() >= 400) {
      OrinLogsManager::DebugLogError(managerNode, request->error());
      OrinLogsManager::DebugLogError(kSelf, "Package Name: " + packagesURL + " not Found On Server");
    } else {
      OrinLogsManager::DebugLogError(kSelf, request->error());
    }
    mm->ReadJsonAdsDataFromFile();
  } else {
    const std::string& text = request->text();
    OrinLogsManager::DebugLog(managerNode, "AllDataJson: " + orin_log::quoteForLog(text, orin_log::kBodyBytes));
    std::string parseError;
    platform::JsonNode root = platform::JsonNode::parse(text, &parseError);
    if (root.isObject()) {
      mm->noteConfigurationSource(ConfigSource::Server);
      populateOrinAdsParamsFromResponse(root, *mm);
    } else {
      // No fallback here: the server answered, its answer is just unusable.
      OrinLogsManager::DebugLogError(managerNode, "Error in json response format");
      if (!parseError.empty())
        OrinLogsManager::DebugLogError(kSelf, "the answer is no JSON text: " + orin_log::quoteForLog(parseError));
      else
        OrinLogsManager::DebugLogError(kSelf, std::string("the answer is ") + root.typeName() +
                                                  ", expected a JSON object; nothing applied");
    }
  }
  // Looked up afresh because applying a configuration raises an event, and its handlers may have
  // destroyed the manager since mm was read.
  if (auto* settled = m.get()) settled->onConfigurationSettled();
}

bool AdMediationServerController::populateOrinAdsParamsFromResponse(const platform::JsonNode& root, OrinAdsManager& m) {
  const AdsConfigOutcome outcome = applyAdsConfiguration(root, targetOf(m), gateFor(m));
  // Disabled or missing ad types also end here without the event, though the parser has by then
  // already changed some of the manager's fields.
  if (outcome != AdsConfigOutcome::Applied) return false;
  // Raised after the parser has finished writing, so handlers see the whole new configuration.
  onPopulateOrinAdsParmsCallback.raise();
  return true;
}

void AdMediationServerController::populateOrinAdsParamsFromFile(const std::string& text, OrinAdsManager& m) {
  std::string parseError;
  platform::JsonNode root = platform::JsonNode::parse(text, &parseError);
  if (root.isObject()) {
    m.noteConfigurationSource(ConfigSource::Packaged);
    populateOrinAdsParamsFromResponse(root, m);
    return;
  }
  // An empty parseError means the text did parse but its root is something else, such as an array,
  // so the message names that type.
  OrinLogsManager::DebugLogError(kSelf, parseError.empty()
                                            ? std::string("packaged AdsData is ") + root.typeName() +
                                                  ", expected a JSON object; ads disabled"
                                            : "packaged AdsData is no JSON text (" + orin_log::quoteForLog(parseError) + "); ads disabled");
  populateOrinAdsParamsEmpty(m);
}

void AdMediationServerController::populateOrinAdsParamsEmpty(OrinAdsManager& m) {
  m.noteConfigurationSource(ConfigSource::Empty);
  applyEmptyAdsConfiguration(targetOf(m));
}
