#include "sdk/core/session.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include <nlohmann/json.hpp>

#include "sdk/core/config_answer.h"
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

// Read as the engine's JSON reader reads a flag: a boolean is itself; "false" in any letter
// case and empty text are false, any other text, number, object or array is true.
bool flag(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return false;
  if (it->is_boolean()) return it->get<bool>();
  if (it->is_string()) {
    std::string text = it->get<std::string>();
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return !text.empty() && text != "false";
  }
  return true;
}

std::optional<std::string> text(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

const Json& member(const Json& object, const char* key) {
  static const Json none;
  if (!object.is_object()) return none;
  const auto it = object.find(key);
  return it == object.end() ? none : *it;
}

double nonNegative(const Json& object, const char* key) {
  const Json& v = member(object, key);
  return v.is_number() && v.get<double>() > 0 ? v.get<double>() : 0;
}

std::vector<PlaceHolder> placements(const Json& mediation) {
  std::vector<PlaceHolder> out;
  const Json& list = member(mediation, OrinConstants::KEY_placeholder);
  if (!list.is_object()) return out;
  for (const auto& [name, entry] : list.items()) {
    PlaceHolder ph;
    ph._placeholderName = OrinUtils::GetPlaceholderNameEnumFromString(name);
    const Json& networks = member(entry, OrinConstants::KEY_Network);
    if (networks.is_array())
      for (const Json& n : networks)
        ph._adNetworkName.push_back(OrinUtils::GetNetworkNameEnumFromString(
            n.is_string() ? std::optional<std::string_view>(n.get_ref<const std::string&>()) : std::nullopt));
    out.push_back(std::move(ph));
  }
  return out;
}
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
    if (!kept || !Json::parse(kept->body, nullptr, false).is_object()) return false;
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
  info(cls, bodyLabel + orin_log::quoteForLog(answer.body, orin_log::kBodyBytes));
  if (!Json::parse(answer.body, nullptr, false).is_object()) {
    error(cls, "Error in json response format");
    (ads ? adsSource_ : analyticsSource_) = "none";
    settle(ads);
    return;
  }
  host_.store(cacheKey, keptCopyText(url, {answer.header("ETag"), answer.body}));
  applyText(ads, "server", answer.body, cls);
}

void Session::applyText(bool ads, const std::string& source, const std::string& text, const char* cls) {
  const Json root = Json::parse(text, nullptr, false);
  if (!root.is_object()) {
    error(cls, std::string("packaged ") + (ads ? "AdsData" : "AnalyticsData") + " is no JSON object; " +
                   (ads ? "ads" : "analytics") + " disabled");
    (ads ? adsSource_ : analyticsSource_) = "none";
  } else if (ads) {
    applyAds(source, root);
  } else {
    applyAnalytics(source, root);
  }
  settle(ads);
}

void Session::applyAds(const std::string& source, const Json& root) {
  adsSource_ = source;
  logs_ = flag(root, OrinConstants::KEY_OrinLogs);
  allEnabled_ = flag(root, OrinConstants::KEY_AllEnabled);
  if (!allEnabled_) {
    logs_ = true;
    info(kAds, "Ads are Disabled From Server Side");
    return;
  }
  info(kAds, std::string("OrinLogs are ") + (logs_ ? "enabled" : "disabled") + " From Server Side");
  info(kAds, "Ads are enabled From Server Side");
  caps_ = {nonNegative(root, OrinConstants::KEY_InterstitialMinSecondsBetween),
           static_cast<int>(nonNegative(root, OrinConstants::KEY_InterstitialMaxPerSession))};
  const Json& ids = member(root, OrinConstants::KEY_AdIDs);
  if (ids.is_object()) {
    ids_._admobAppID = text(ids, "AdmobAppID");
    ids_._admobInterstitialID = text(ids, "AdmobInterstitialID");
    ids_._admobRewardedID = text(ids, "AdmobRewardedID");
    ids_._unityAppID = text(ids, "UnityAppID");
  } else {
    error(kAds, "Error in json response format");
  }
  const Json& types = member(root, OrinConstants::KEY_ADTYPE);
  types_._orinInterstitialMediation._placeHolder = placements(member(types, OrinConstants::KEY_Interstitial));
  types_._orinRewardedMediation._placeHolder = placements(member(types, OrinConstants::KEY_Rewarded));
  startNetworks();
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

void Session::applyAnalytics(const std::string& source, const Json& root) {
  analyticsSource_ = source;
  analyticsEnabled_ = flag(root, "AnalyticsEnabled");
  const auto key = text(member(root, "AnalyticsIDs"), "FlurryID");
  analyticsKeyed_ = key && !key->empty();
  if (!analyticsEnabled_) info(kAnalytics, "Analytics are disabled From Server Side");
  else if (!analyticsKeyed_) error(kAnalytics, "Flurry Id empty");
  else info(kAnalytics, "Analytics are enabled From Server Side");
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
  const std::string prefix = rewarded ? "ShowRewardedVideo(): " : "ShowInterstitial(): ";
  if (!adsSettled_) {
    info(kAds, "Ads configuration not applied yet");
    return false;
  }
  if (!allEnabled_) {
    info(kAds, "Ads are disabled From Server");
    return false;
  }
  if (!rewarded) {
    if (auto why = interstitialCapReason(caps_, interstitialsShown_, host_.monotonicSeconds() - lastInterstitialAt_)) {
      info(kAds, prefix + "PlaceholderName " + enumName(placeholder) + " capped: " + *why);
      return false;
    }
  }
  const auto& list = rewarded ? types_._orinRewardedMediation._placeHolder : types_._orinInterstitialMediation._placeHolder;
  const auto found = std::find_if(list.begin(), list.end(),
                                  [&](const PlaceHolder& ph) { return ph._placeholderName == placeholder; });
  if (found == list.end()) {
    info(kAds, prefix + "PlaceholderName " + enumName(placeholder) + " Not Found Write in Json Server File or in Code");
    return false;
  }
  const StandInKind kind = rewarded ? StandInKind::Rewarded : StandInKind::Interstitial;
  std::weak_ptr<int> alive = alive_;
  for (AdNetworkName name : found->_adNetworkName) {
    StandInNetwork* network = name == AdNetworkName::ADMOB ? &admob_ : name == AdNetworkName::UNITY ? &unity_ : nullptr;
    if (!network) {
      if (name == AdNetworkName::ORINADS && !rewarded) {
        info(kAds, "OrinAd Ad not available");
        continue;
      }
      info(kAds, prefix + "Adnetwork " + enumName(name) + " Not Found");
      if (rewarded) return false;
      continue;
    }
    if (!network->isReady(kind)) {
      info(kAds, std::string(name == AdNetworkName::ADMOB ? "Admob" : "Unity") + " Ad not available");
      continue;
    }
    const std::string unit = name == AdNetworkName::UNITY ? (rewarded ? kUnityRewarded : kUnityInterstitial)
                                                           : (rewarded ? ids_._admobRewardedID : ids_._admobInterstitialID).value_or("");
    network->show(kind, [this, alive, network, kind, unit, callback](bool completed) {
      if (alive.expired()) return;
      if (completed && callback) callback(kRewardedCompleteState, kRewardedTag);
      network->load(kind, unit);
    });
    if (!rewarded) {
      ++interstitialsShown_;
      lastInterstitialAt_ = host_.monotonicSeconds();
    }
    return true;
  }
  return false;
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
