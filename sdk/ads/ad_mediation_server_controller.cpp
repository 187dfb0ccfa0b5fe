/*
 * Runs the ad configuration's download as a routine and passes what comes of it to the ads
 * manager. DownloadAdsData starts and finishes the request through a small ConfigDownload
 * subclass, whose hooks write the log lines and call back into the controller's populate methods.
 * Those write into the manager's own settings through one shared target. The manager has to be
 * alive on both sides of the wait, and it is told that the configuration has settled only after
 * the answer was dealt with.
 */
#include "sdk/ads/ad_mediation_server_controller.h"

#include <memory>

#include "platform/net/web_request.h"
#include "sdk/ads/config_download.h"
#include "sdk/ads/orin_ads_manager.h"
#include "sdk/ads/orin_logs_manager.h"
#include "sdk/core/ads_config_parser.h"
#include "sdk/core/orin_log_text.h"
#include "sdk/sdk_state.h"

namespace {
constexpr const char* kSelf = AdMediationServerController::kTypeName;

// The values are matched by position, so their order here has to follow AdsConfigTarget's.
AdsConfigTarget targetOf(OrinAdsManager& m) {
  return {m._OrinLogs, m._AllEnabled, m._TestMode, m._orinAdNetworkIDS, m._orinAdType, &m._RetryFailedLoads,
          &m._interstitialCaps};
}

// Messages go through the gate at the moment they are written, so a flag switched by the
// configuration affects the lines after it.
AdsConfigLog gateFor(OrinAdsManager& m) {
  // The callback holds a Ref and looks the manager up for each line: once the manager is gone, its
  // lines are written under the controller's name instead of through a dead pointer.
  platform::Ref<OrinAdsManager> ref(&m);
  return AdsConfigLog::through([ref](bool isError, AdsConfigLog::Who who, const std::string& text) {
    OrinAdsManager* mm = ref.get();
    if (who == AdsConfigLog::Who::Manager && mm) {
      isError ? OrinLogsManager::DebugLogError(mm, text) : OrinLogsManager::DebugLog(mm, text);
    } else {
      isError ? OrinLogsManager::DebugLogError(kSelf, text) : OrinLogsManager::DebugLog(kSelf, text);
    }
  });
}
}  // namespace

AdMediationServerController* AdMediationServerController::Instance() { return &sdk::state().adMediation; }

namespace {
// The ad configuration's side of the shared download: its lines and what it applies.
class AdsConfigDownload final : public ConfigDownload {
 public:
  // Holds plain references to the controller and the manager, so an instance must not be kept
  // across a wait.
  AdsConfigDownload(AdMediationServerController& controller, OrinAdsManager& m) : controller_(controller), m_(m) {}

 private:
  const platform::Object* node() const { return m_.node(); }

  void logNoDomain(bool) override {
    OrinLogsManager::DebugLogError(kSelf, "Dear Developer Select Domain Name For Cross Promotion");
  }
  std::shared_ptr<platform::WebRequest> request(const std::string& url, const platform::WebRequest::Headers& headers) override {
    return m_.GetAdsJson(url, headers);
  }
  const char* cacheName() const override { return "AdsMediation"; }
  void logCache(const std::string& text) override { OrinLogsManager::DebugLog(kSelf, text); }
  void logMissingOnServer(const std::string& error, const std::string& packagesURL) override {
    OrinLogsManager::DebugLogError(node(), error);
    OrinLogsManager::DebugLogError(kSelf, "Package Name: " + packagesURL + " not Found On Server");
  }
  void logUnreachable(const std::string& error) override { OrinLogsManager::DebugLogError(kSelf, error); }
  void logBody(const std::string& body) override {
    OrinLogsManager::DebugLog(node(), "AllDataJson: " + orin_log::quoteForLog(body, orin_log::kBodyBytes));
  }
  // An empty parseError means the text parsed but its root has the wrong type: `[1]` is reported
  // by its type name, while `{"a":` is reported with the parser's message. A packaged text gets
  // one line, a server answer two.
  void logNotAnObject(ConfigSource from, const platform::JsonNode& root, const std::string& parseError) override {
    if (from == ConfigSource::Packaged) {
      OrinLogsManager::DebugLogError(kSelf, parseError.empty()
                                                ? std::string("packaged AdsData is ") + root.typeName() +
                                                      ", expected a JSON object; ads disabled"
                                                : "packaged AdsData is no JSON text (" +
                                                      orin_log::quoteForLog(parseError) + "); ads disabled");
      return;
    }
    OrinLogsManager::DebugLogError(node(), "Error in json response format");
    if (!parseError.empty())
      OrinLogsManager::DebugLogError(kSelf, "the answer is no JSON text: " + orin_log::quoteForLog(parseError));
    else
      OrinLogsManager::DebugLogError(kSelf, std::string("the answer is ") + root.typeName() +
                                                ", expected a JSON object; nothing applied");
  }
  void readPackaged() override { m_.ReadJsonAdsDataFromFile(); }
  // The source is noted first, so listeners of the event raised while populating already find the
  // new one. It stays noted even when populating returns false and no event is raised.
  void apply(ConfigSource from, const platform::JsonNode& root) override {
    m_.noteConfigurationSource(from);
    controller_.populateOrinAdsParamsFromResponse(root, m_);
  }
  void applyEmpty() override { controller_.populateOrinAdsParamsEmpty(m_); }

  AdMediationServerController& controller_;
  OrinAdsManager& m_;
};
}  // namespace

// Each side of the wait builds its own temporary AdsConfigDownload, so nothing stored in the first
// reaches the second; only the request, held by shared_ptr, carries over. A null request skips the
// wait but still reaches the settled call at the end. If the manager is gone, at entry or after
// the wait, the routine ends without that call.
platform::Routine AdMediationServerController::DownloadAdsData(platform::Ref<OrinAdsManager> m) {
  OrinAdsManager* mm = m.get();
  if (!mm) co_return;
  std::shared_ptr<platform::WebRequest> request =
      AdsConfigDownload(*this, *mm).start(AdsMediationURL, baseURL, packagesURL);
  if (request) {
    co_await platform::WaitFor{*request};
    // The routine belongs to the manager, so it is still there; the Ref keeps that explicit.
    mm = m.get();
    if (!mm) co_return;
    AdsConfigDownload(*this, *mm).finish(*request, packagesURL);
  }
  if (auto* settled = m.get()) settled->onConfigurationSettled();
}

// The event comes after the values are written, so its listeners read the new configuration. False
// stands for every outcome other than Applied.
bool AdMediationServerController::populateOrinAdsParamsFromResponse(const platform::JsonNode& root, OrinAdsManager& m) {
  const AdsConfigOutcome outcome = applyAdsConfiguration(root, targetOf(m), gateFor(m));
  if (outcome != AdsConfigOutcome::Applied) return false;
  onPopulateOrinAdsParmsCallback.raise();
  return true;
}

// Takes the same hooks as a download, so a packaged text that is a JSON object ends in apply() and
// can raise the event too.
void AdMediationServerController::populateOrinAdsParamsFromFile(const std::string& text, OrinAdsManager& m) {
  AdsConfigDownload(*this, m).applyPackaged(text);
}

// Raises no event: a listener waiting for onPopulateOrinAdsParmsCallback hears nothing of a reset.
void AdMediationServerController::populateOrinAdsParamsEmpty(OrinAdsManager& m) {
  m.noteConfigurationSource(ConfigSource::Empty);
  applyEmptyAdsConfiguration(targetOf(m));
}
