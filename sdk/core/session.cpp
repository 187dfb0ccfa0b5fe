#include "sdk/core/session.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "base/json/json_node.h"
#include "sdk/core/ads_config_parser.h"
#include "sdk/core/analytics_config_reader.h"
#include "sdk/core/config_answer.h"
#include "sdk/core/config_steps.h"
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
// The log line in LogEvent spells this number out as "64", so change both together.
constexpr size_t kMaxWaitingEvents = 64;
constexpr const char* kRewardedTag = "Orin_rewardedReceiveReward";
// Unity's unit names are fixed here, while AdMob's come from the configuration's identifiers.
constexpr const char* kUnityInterstitial = "video";
constexpr const char* kUnityRewarded = "rewardedVideo";

const char* cacheKeyOf(bool ads) { return ads ? "orin.cache.AdsMediation" : "orin.cache.OrinAnalytics"; }

std::optional<CachedConfig> keptConfig(Host& host, bool ads, const std::string& url) {
  const auto text = host.load(cacheKeyOf(ads));
  return text ? readKeptCopy(*text, url) : std::nullopt;
}

}  // namespace

// The networks read options_.standIns, not the parameter, which has been moved from by then. This
// relies on options_ being declared before admob_ and unity_ in the class, since members are
// initialised in declaration order. The host is held by reference and must outlive the Session.
Session::Session(Host& host, SessionOptions options)
    : host_(host),
      options_(std::move(options)),
      admob_(host, "AdMob", options_.standIns),
      unity_(host, "UnityAds", options_.standIns) {}

// Destroying alive_ expires the weak pointers held by pending fetch and show callbacks.
Session::~Session() = default;

// Errors pass the same logs_ gate as information. The gate starts open, so lines written before
// the ads configuration is applied do appear; the "AnalyticsSandbox" lines go straight to the host
// and ignore it.
void Session::info(const char* cls, const std::string& line) {
  if (logs_) host_.log(LogLevel::Info, std::string("OrinLogsManager: ") + cls + ": " + line);
}

void Session::error(const char* cls, const std::string& line) {
  if (logs_) host_.log(LogLevel::Error, std::string("OrinLogsManager: ") + cls + ": " + line);
}

// ---- configurations ---------------------------------------------------------------------------

// One configuration's side of the shared steps (config_steps.h): the session's lines, its kept
// copy in host storage ("orin.cache.<folder>") and what it applies.
class Session::Steps final : public ConfigSteps {
 public:
  // Lives for one call as a temporary in fetchConfig, so the reference to the Session cannot
  // outlast it. The ads flag picks the storage key, log class, packaged text and apply method
  // together.
  Steps(Session& s, bool ads) : s_(s), ads_(ads), cls_(ads ? kAdsController : kAnalyticsController) {}

  // Public because fetchConfig calls it directly when the base address is refused and there is no
  // reply to hand to finish().
  void readPackaged() override {
    applyPackaged(ads_ ? s_.options_.packagedAdsConfig : s_.options_.packagedAnalyticsConfig);
  }

 private:
  std::optional<CachedConfig> loadKept(const std::string& url) override { return keptConfig(s_.host_, ads_, url); }
  void saveKept(const std::string& url, const CachedConfig& copy) override {
    // Stored under the address without its query, because the random number differs on each
    // request and keptConfig looks the copy up by the plain address.
    s_.host_.store(cacheKeyOf(ads_), keptCopyText(withoutQuery(url), copy));
  }
  void logCache(const std::string& text) override { s_.info(cls_, text); }
  void logMissingOnServer(const std::string& error, const std::string& packagesURL) override {
    s_.error(cls_, error);
    s_.error(cls_, "Package Name: " + packagesURL + " not Found On Server");
  }
  void logUnreachable(const std::string& error) override { s_.error(cls_, error); }
  void logBody(const std::string& body) override {
    // The analytics configuration carries the analytics key: its body is shown masked.
    s_.info(cls_, ads_ ? "AllDataJson: " + orin_log::quoteForLog(body, orin_log::kBodyBytes)
                       : "AllJsonData: " + redactAnalyticsSecrets(body));
  }
  // An empty parseError means the text was valid JSON of another type, so the type is named;
  // otherwise the parser's message is quoted. Both cases leave the source at "none".
  void logNotAnObject(ConfigSource from, const base::JsonNode& root, const std::string& parseError) override {
    const char* off = ads_ ? "ads" : "analytics";
    if (from == ConfigSource::Packaged) {
      const std::string what = std::string("packaged ") + (ads_ ? "AdsData" : "AnalyticsData");
      s_.error(cls_, parseError.empty() ? what + " is " + root.typeName() + ", expected a JSON object; " + off + " disabled"
                                        : what + " is no JSON text (" + orin_log::quoteForLog(parseError) + "); " + off +
                                              " disabled");
    } else {
      s_.error(cls_, "Error in json response format");
      s_.error(cls_, parseError.empty()
                         ? std::string("the answer is ") + root.typeName() + ", expected a JSON object; nothing applied"
                         : "the answer is no JSON text: " + orin_log::quoteForLog(parseError));
    }
    (ads_ ? s_.adsSource_ : s_.analyticsSource_) = "none";
  }
  void apply(ConfigSource from, const base::JsonNode& root) override {
    ads_ ? s_.applyAds(configSourceName(from), root) : s_.applyAnalytics(configSourceName(from), root);
  }
  void applyEmpty() override {}  // nothing usable: the source says "none", ads and analytics stay off

  Session& s_;
  const bool ads_;
  const char* const cls_;
};

// The launch events are queued before the fetches because a refused address settles analytics
// inside fetchConfig(false). Queued first, they also stay ahead of later game events in the
// sending order.
void Session::start() {
  LogEvent("GameLaunch-" + options_.packageName);
  LogEvent("VersionNo-" + options_.version);
  fetchConfig(true);
  fetchConfig(false);
}

void Session::fetchConfig(bool ads) {
  const char* cls = ads ? kAdsController : kAnalyticsController;
  std::string why;
  const auto base = sdk::normaliseAdsBaseUrl(options_.adsBaseUrl, &why);
  if (!base) {
    error(cls, "Dear Developer Select Domain Name: " + orin_log::quoteForLog(why));
    Steps(*this, ads).readPackaged();
    settle(ads);
    return;
  }
  const std::string url = *base + (ads ? "AdsMediation/" : "OrinAnalytics/") + options_.packageName + ".json";
  HttpRequest request{url + "?random=" + OrinUtils::RandomQueryNumber(), {}, 10};
  // A kept copy without an ETag sends no condition, so the server is not invited to answer 304 for
  // it.
  if (auto kept = keptConfig(host_, ads, url); kept && !kept->etag.empty())
    request.headers.emplace_back("If-None-Match", kept->etag);
  std::weak_ptr<int> alive = alive_;
  host_.fetch(request, [this, alive, ads, url](const HttpResponse& answer) {
    // Has to come before any use of this, which dangles once the Session is gone. The check takes
    // no lock on the object and relies on everything running on the main thread.
    if (alive.expired()) return;
    const bool answered = answer.error.empty();
    ConfigReply reply{url, answer.status, answered,
                      answered ? "HTTP " + std::to_string(answer.status) : orin_log::quoteForLog(answer.error), {}, {}};
    // Body and ETag are passed on just for an answer classified as usable content; for other
    // answers the reply carries the status and the error text alone.
    if (classifyAnswer(answer.status, answered) == AnswerKind::Body) {
      reply.body = answer.body;
      reply.etag = answer.header("ETag");
    }
    // finish() applies the configuration and must precede settle(). The other way round,
    // flushEvents would still see analyticsEnabled_ false and clear the launch events.
    Steps(*this, ads).finish(reply, options_.packageName + ".json");
    settle(ads);
  });
}

// The engine's reader (ads_config_parser.h) writes the fields and the lines; the session's
// own part is what it does with them.
void Session::applyAds(const std::string& source, const base::JsonNode& root) {
  adsSource_ = source;
  // The reader's target has a place for the test mode, but the session does not use the value
  // afterwards.
  bool testMode = false;
  const AdsConfigTarget target{logs_, allEnabled_, testMode, ids_, types_, nullptr, &caps_};
  const auto log = AdsConfigLog::through([this](bool isError, AdsConfigLog::Who who, const std::string& line) {
    const char* cls = who == AdsConfigLog::Who::Manager ? kAds : kAdsController;
    isError ? error(cls, line) : info(cls, line);
  });
  if (applyAdsConfiguration(root, target, log) != AdsConfigOutcome::Disabled) startNetworks();
}

// Each network is initialised before its loads, because StandInNetwork refuses a load until then.
// AdMob loads just the units whose identifiers are present, so one missing unit does not stop the
// other. The else-if branches separate a missing app id, logged here, from a refused initialize,
// which the network logs itself.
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
  // A configuration that leaves the switch out counts as disabled.
  analyticsEnabled_ = reading.analyticsEnabled.value_or(false);
  // Missing ids, a missing key and an empty key all leave analyticsKeyed_ false. The conditional
  // yields a temporary copy, whose lifetime the const reference extends to the end of the method.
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

// Reached on failure paths too, so a missing configuration ends the waiting instead of prolonging
// it. Just the analytics side has a queue to flush.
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
  // Goes through the normal path first: with analytics applied and consent granted this event is
  // sent and the queue is already empty below.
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

// Checks run from general to specific, and each refusal logs its reason: configuration settled,
// ads enabled, interstitial caps, then the placement's network list. The caps and the pacing clock
// apply to interstitials alone, so rewarded videos neither wait for them nor count towards them.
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
  // Noted after a walk that ended as Shown, so an attempt that found no ad does not delay the next
  // interstitial. The time is that of showing, not of closing.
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
  // Copied into the close handler, which needs it later to load the same unit again.
  const std::string unit = name == AdNetworkName::UNITY ? (rewarded ? kUnityRewarded : kUnityInterstitial)
                                                         : (rewarded ? ids_._admobRewardedID : ids_._admobInterstitialID).value_or("");
  std::weak_ptr<int> alive = alive_;
  // The raw network pointer refers to a member of the Session, so the alive check covers it as
  // well. The reward is given before reloading, and just for a completed ad with a callback;
  // interstitials come with an empty one.
  network->show(kind, [alive, network, kind, unit, callback](bool completed) {
    if (alive.expired()) return;
    if (completed && callback) callback(kRewardedCompleteState, kRewardedTag);
    network->load(kind, unit);
  });
  return true;
}

// ---- analytics --------------------------------------------------------------------------------

ConsentState Session::consent() const {
  const auto stored = host_.load(kConsentKey);
  // Turns the single stored digit into its number, so "2" gives '2' - '0' = 2. Nothing stored, or
  // text of another length, counts as 0. This matches setConsent as long as the enumerators stay
  // within one digit.
  return consentFromStored(stored && stored->size() == 1 ? (*stored)[0] - '0' : 0);
}

void Session::setConsent(ConsentState state) {
  // Stored before flushing, because flushEvents reads the consent back from the host.
  host_.store(kConsentKey, std::to_string(static_cast<int>(state)));
  flushEvents();
}

void Session::LogEvent(const std::string& name) {
  // Applies once the configuration is settled; before that it is unknown whether events are
  // wanted, so they are queued.
  if (analyticsSettled_ && (!analyticsEnabled_ || !analyticsKeyed_)) {
    info(kAnalytics, "Analytics are disabled From Server");
    return;
  }
  waiting_.push_back(name);
  // The new event is added first and the front removed after: the 65th event pushes out the 1st
  // and 64 remain. The limit also holds while settled analytics wait for consent.
  if (waiting_.size() > kMaxWaitingEvents) {
    waiting_.pop_front();
    info(kAnalytics, "Analytics configuration still downloading: more than 64 events waiting, the oldest are dropped");
  }
  flushEvents();
}

void Session::flushEvents() {
  if (!analyticsSettled_ || waiting_.empty()) return;
  // Events queued before the answer came are discarded here, since they could not be sent without
  // the switch and the key.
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
  // Announces the client once per Session, with the first batch that is really sent.
  if (!clientStarted_) {
    clientStarted_ = true;
    host_.log(LogLevel::Info, "AnalyticsSandbox: session started (key set)");
  }
  while (!waiting_.empty()) {
    // The time is read when the event leaves the queue, so one that waited for consent carries its
    // sending time.
    SentEvent event{std::move(waiting_.front()), host_.unixSeconds()};
    waiting_.pop_front();
    // The replace handler substitutes invalid UTF-8 in an event name; the default handler would
    // throw from dump().
    host_.log(LogLevel::Info, "AnalyticsSandbox: event " +
                                  Json{{"event", event.name}, {"unixSeconds", event.unixSeconds}, {"keyed", true}}.dump(
                                      -1, ' ', false, Json::error_handler_t::replace));
    sent_.push_back(std::move(event));
  }
}

}  // namespace orin
