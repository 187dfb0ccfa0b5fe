#include "sdk/core/session.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "base/json/json_node.h"
#include "sdk/core/ads_config_parser.h"
#include "sdk/core/analytics_config_reader.h"
#include "sdk/core/config_answer.h"
#include "sdk/core/mediation_walk.h"
#include "sdk/core/orin_constants.h"
#include "sdk/core/orin_log_text.h"
#include "sdk/core/orin_names.h"

namespace orin {

namespace {
using Json = nlohmann::json;

constexpr const char* kAds = "OrinAdsManager";
constexpr const char* kAdsController = "AdMediationServerController";
constexpr const char* kAnalytics = "OrinAnalyticsManager";
constexpr const char* kAnalyticsController = "OrinAnalyticsServerController";
constexpr const char* kConsentKey = "OrinConsent";
constexpr size_t kMaxWaitingEvents = 64;
constexpr const char* kRewardedTag = "Orin_rewardedReceiveReward";
constexpr const char* kUnityInterstitial = "video";
constexpr const char* kUnityRewarded = "rewardedVideo";

}  // namespace

Session::Session(Host& host, SessionOptions options)
    : host_(host),
      options_(std::move(options)),
      admob_(host, "AdMob", options_.standIns),
      unity_(host, "UnityAds", options_.standIns) {}

Session::~Session() = default;

void Session::info(const char* cls, const std::string& line) {
  if (logs_) host_.log(LogLevel::Info, std::string("OrinLogsManager: ") + cls + ": " + line);
}

void Session::error(const char* cls, const std::string& line) {
  if (logs_) host_.log(LogLevel::Error, std::string("OrinLogsManager: ") + cls + ": " + line);
}

// ---- configurations ---------------------------------------------------------------------------

void Session::start() {
  LogEvent("GameLaunch-" + options_.packageName);
  LogEvent("VersionNo-" + options_.version);
  fetchConfig("AdsMediation/", kAdsController, "AllDataJson: ", true);
  fetchConfig("OrinAnalytics/", kAnalyticsController, "AllJsonData: ", false);
}

void Session::fetchConfig(const std::string& folder, const char* cls, const char* bodyLabel, bool ads) {
  std::string why;
  const auto base = sdk::normaliseAdsBaseUrl(options_.adsBaseUrl, &why);
  if (!base) {
    error(cls, "Dear Developer Select Domain Name: " + orin_log::quoteForLog(why));
    applyText(ads, "packaged", ads ? options_.packagedAdsConfig : options_.packagedAnalyticsConfig, cls);
    return;
  }
  const std::string url = *base + folder + options_.packageName + ".json";
  HttpRequest request{url + "?random=" + OrinUtils::RandomQueryNumber(), {}, 10};
  const auto keptText = host_.load("orin.cache." + folder.substr(0, folder.size() - 1));
  if (auto kept = keptText ? readKeptCopy(*keptText, url) : std::nullopt; kept && !kept->etag.empty())
    request.headers.emplace_back("If-None-Match", kept->etag);
  std::weak_ptr<int> alive = alive_;
  host_.fetch(request, [this, alive, folder, cls, bodyLabel, ads, url](const HttpResponse& answer) {
    if (alive.expired()) return;
    finishConfig(folder, cls, bodyLabel, ads, url, answer);
  });
}

void Session::finishConfig(const std::string& folder, const char* cls, const char* bodyLabel, bool ads,
                           const std::string& url, const HttpResponse& answer) {
  const std::string cacheKey = "orin.cache." + folder.substr(0, folder.size() - 1);
  const std::string& packaged = ads ? options_.packagedAdsConfig : options_.packagedAnalyticsConfig;
  auto useKept = [&](const std::string& why) {
    const auto keptText = host_.load(cacheKey);
    const auto kept = keptText ? readKeptCopy(*keptText, url) : std::nullopt;
    if (!kept || !base::JsonNode::parse(kept->body).isObject()) return false;
    info(cls, why + ": using the configuration downloaded before" +
                  (kept->etag.empty() ? std::string() : " (ETag " + orin_log::quoteForLog(kept->etag) + ")"));
    applyText(ads, "cached", kept->body, cls);
    return true;
  };
  switch (classifyAnswer(answer.status, answer.error.empty())) {
    case AnswerKind::MissingOnServer:
      error(cls, "HTTP " + std::to_string(answer.status));
      error(cls, "Package Name: " + options_.packageName + ".json not Found On Server");
      applyText(ads, "packaged", packaged, cls);
      return;
    case AnswerKind::Unreachable:
      error(cls, answer.error.empty() ? "HTTP " + std::to_string(answer.status) : orin_log::quoteForLog(answer.error));
      if (!useKept("Server not reachable")) applyText(ads, "packaged", packaged, cls);
      return;
    case AnswerKind::NotModified:
      if (useKept("Not modified (HTTP 304)")) return;
      error(cls, "HTTP 304 without a kept copy of the configuration");
      applyText(ads, "packaged", packaged, cls);
      return;
    case AnswerKind::Body: break;
  }
  // The analytics configuration carries the analytics key: its body is shown masked.
  info(cls, bodyLabel + (ads ? orin_log::quoteForLog(answer.body, orin_log::kBodyBytes) : redactAnalyticsSecrets(answer.body)));
  std::string parseError;
  const base::JsonNode root = base::JsonNode::parse(answer.body, &parseError);
  if (!root.isObject()) {
    error(cls, "Error in json response format");
    error(cls, parseError.empty() ? std::string("the answer is ") + root.typeName() + ", expected a JSON object; nothing applied"
                                  : "the answer is no JSON text: " + orin_log::quoteForLog(parseError));
    (ads ? adsSource_ : analyticsSource_) = "none";
    settle(ads);
    return;
  }
  host_.store(cacheKey, keptCopyText(url, {answer.header("ETag"), answer.body}));
  applyText(ads, "server", answer.body, cls);
}

void Session::applyText(bool ads, const std::string& source, const std::string& text, const char* cls) {
  std::string parseError;
  const base::JsonNode root = base::JsonNode::parse(text, &parseError);
  if (!root.isObject()) {
    const char* what = ads ? "AdsData" : "AnalyticsData";
    error(cls, parseError.empty() ? std::string("packaged ") + what + " is " + root.typeName() +
                                        ", expected a JSON object; " + (ads ? "ads" : "analytics") + " disabled"
                                  : std::string("packaged ") + what + " is no JSON text (" +
                                        orin_log::quoteForLog(parseError) + "); " + (ads ? "ads" : "analytics") +
                                        " disabled");
    (ads ? adsSource_ : analyticsSource_) = "none";
  } else if (ads) {
    applyAds(source, root);
  } else {
    applyAnalytics(source, root);
  }
  settle(ads);
}

// The engine's reader (ads_config_parser.h) writes the fields and the lines; the session's
// own part is what it does with them.
void Session::applyAds(const std::string& source, const base::JsonNode& root) {
  adsSource_ = source;
  bool testMode = false;
  const AdsConfigTarget target{logs_, allEnabled_, testMode, ids_, types_, nullptr, &caps_};
  const auto log = AdsConfigLog::through([this](bool isError, AdsConfigLog::Who who, const std::string& line) {
    const char* cls = who == AdsConfigLog::Who::Manager ? kAds : kAdsController;
    isError ? error(cls, line) : info(cls, line);
  });
  if (applyAdsConfiguration(root, target, log) != AdsConfigOutcome::Disabled) startNetworks();
}

void Session::startNetworks() {
  const ConsentState state = consent();
  info(kAds, std::string("Consent ") + consentName(state) + ", child-directed no: personalised ads " +
                 (state == ConsentState::Granted ? "allowed" : "off"));
  if (hasId(ids_._admobAppID) && admob_.initialize(*ids_._admobAppID)) {
    if (hasId(ids_._admobInterstitialID)) admob_.load(StandInKind::Interstitial, *ids_._admobInterstitialID);
    else info(kAds, "AdmobInterstitial ID Empty");
    if (hasId(ids_._admobRewardedID)) admob_.load(StandInKind::Rewarded, *ids_._admobRewardedID);
    else info(kAds, "AdmobRewarded ID Empty");
  } else if (!hasId(ids_._admobAppID)) {
    info(kAds, "Admob App Id empty");
  }
  if (hasId(ids_._unityAppID) && unity_.initialize(*ids_._unityAppID)) {
    unity_.load(StandInKind::Interstitial, kUnityInterstitial);
    unity_.load(StandInKind::Rewarded, kUnityRewarded);
  } else if (!hasId(ids_._unityAppID)) {
    info(kAds, "Unity Ads ID Empty");
  }
}

void Session::applyAnalytics(const std::string& source, const base::JsonNode& root) {
  analyticsSource_ = source;
  const OrinAnalyticsConfigReading reading = readAnalyticsConfig(root);
  for (const auto& problem : reading.problems) error(kAnalyticsController, problem);
  analyticsEnabled_ = reading.analyticsEnabled.value_or(false);
  const auto& key = reading.ids ? reading.ids->_FlurryID : std::nullopt;
  analyticsKeyed_ = key && !key->empty();
  if (!analyticsEnabled_) {
    info(kAnalytics, "Analytics are Disabled From Server Side");
    return;
  }
  info(kAnalytics, "Analytics are enabled From Server Side");
  if (!reading.ids) error(kAnalyticsController, "Error in json response format");
  else if (!analyticsKeyed_) error(kAnalytics, "Flurry Id empty");
}

void Session::settle(bool ads) {
  (ads ? adsSettled_ : analyticsSettled_) = true;
  if (!ads) flushEvents();
}

// ---- frames -----------------------------------------------------------------------------------

void Session::tick() {
  admob_.tick();
  unity_.tick();
}

void Session::quit() {
  LogEvent("OnApplicationQuit");
  if (!waiting_.empty()) {
    info(kAnalytics, "Consent was not granted: " + std::to_string(waiting_.size()) +
                         " events kept on the device are dropped");
    waiting_.clear();
  }
}

// ---- ads --------------------------------------------------------------------------------------

bool Session::ShowInterstitial(PlaceholderName placeholder) { return walk(false, placeholder, {}); }

bool Session::ShowRewardedVideo(PlaceholderName placeholder, OnRewardedComplete callback) {
  return walk(true, placeholder, callback);
}

bool Session::walk(bool rewarded, PlaceholderName placeholder, const OnRewardedComplete& callback) {
  const char* walkName = rewarded ? kRewardedWalk : kInterstitialWalk;
  if (!adsSettled_) {
    info(kAds, "Ads configuration not applied yet");
    return false;
  }
  if (!allEnabled_) {
    info(kAds, "Ads are disabled From Server");
    return false;
  }
  if (!rewarded) {
    if (auto line = pacing_.cappedLine(caps_, placeholder, host_.monotonicSeconds())) {
      info(kAds, *line);
      return false;
    }
  }
  const WalkLog log = [this](const std::string& line) { info(kAds, line); };
  const auto networks = placementNetworks(
      rewarded ? types_._orinRewardedMediation._placeHolder : types_._orinInterstitialMediation._placeHolder, placeholder,
      walkName, log);
  if (!networks) return false;
  const StandInKind kind = rewarded ? StandInKind::Rewarded : StandInKind::Interstitial;
  auto networkOf = [this](AdNetworkName name) {
    return name == AdNetworkName::ADMOB ? &admob_ : name == AdNetworkName::UNITY ? &unity_ : nullptr;
  };
  // The cross-promotion interstitial is an engine widget, not in the core: it serves
  // interstitials and never has one ready.
  const WalkNetworks on{[&](AdNetworkName name) { return networkOf(name) || (name == AdNetworkName::ORINADS && !rewarded); },
                        [&](AdNetworkName name) { return showOn(name, networkOf(name), kind, callback); }};
  if (walkNetworks(walkName, rewarded, *networks, on, log) != WalkEnd::Shown) return false;
  if (!rewarded) pacing_.noteShown(host_.monotonicSeconds());
  return true;
}

bool Session::showOn(AdNetworkName name, StandInNetwork* network, StandInKind kind, const OnRewardedComplete& callback) {
  const bool rewarded = kind == StandInKind::Rewarded;
  if (!network) {
    info(kAds, "OrinAd Ad not available");
    return false;
  }
  if (!network->isReady(kind)) {
    info(kAds, name == AdNetworkName::ADMOB ? "Admob Ad not available"
                                            : rewarded ? "Unity Rewarded Ad not available" : "Unity Ad not available");
    return false;
  }
  const std::string unit = name == AdNetworkName::UNITY ? (rewarded ? kUnityRewarded : kUnityInterstitial)
                                                         : (rewarded ? ids_._admobRewardedID : ids_._admobInterstitialID).value_or("");
  std::weak_ptr<int> alive = alive_;
  network->show(kind, [this, alive, network, kind, unit, callback](bool completed) {
    if (alive.expired()) return;
    if (completed && callback) callback(kRewardedCompleteState, kRewardedTag);
    network->load(kind, unit);
  });
  return true;
}

// ---- analytics --------------------------------------------------------------------------------

ConsentState Session::consent() const {
  const auto stored = host_.load(kConsentKey);
  return consentFromStored(stored && stored->size() == 1 ? (*stored)[0] - '0' : 0);
}

void Session::setConsent(ConsentState state) {
  host_.store(kConsentKey, std::to_string(static_cast<int>(state)));
  flushEvents();
}

void Session::LogEvent(const std::string& name) {
  if (analyticsSettled_ && (!analyticsEnabled_ || !analyticsKeyed_)) {
    info(kAnalytics, "Analytics are disabled From Server");
    return;
  }
  waiting_.push_back(name);
  if (waiting_.size() > kMaxWaitingEvents) {
    waiting_.pop_front();
    info(kAnalytics, "Analytics configuration still downloading: more than 64 events waiting, the oldest are dropped");
  }
  flushEvents();
}

void Session::flushEvents() {
  if (!analyticsSettled_ || waiting_.empty()) return;
  if (!analyticsEnabled_ || !analyticsKeyed_) {
    waiting_.clear();
    return;
  }
  const ConsentState state = consent();
  if (state != ConsentState::Granted) {
    info(kAnalytics, std::string("Analytics wait for consent (") + consentName(state) + "): " +
                         std::to_string(waiting_.size()) + " events kept on the device");
    return;
  }
  if (!clientStarted_) {
    clientStarted_ = true;
    host_.log(LogLevel::Info, "AnalyticsSandbox: session started (key set)");
  }
  while (!waiting_.empty()) {
    SentEvent event{std::move(waiting_.front()), host_.unixSeconds()};
    waiting_.pop_front();
    host_.log(LogLevel::Info, "AnalyticsSandbox: event " +
                                  Json{{"event", event.name}, {"unixSeconds", event.unixSeconds}, {"keyed", true}}.dump(
                                      -1, ' ', false, Json::error_handler_t::replace));
    sent_.push_back(std::move(event));
  }
}

}  // namespace orin
