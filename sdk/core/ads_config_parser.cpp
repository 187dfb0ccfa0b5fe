/*
 * Turns a parsed JSON configuration into writes on the caller's fields. applyAdsConfiguration
 * works from the top down: root check, logging flag, master switch, remaining flags and caps,
 * identifiers, ad types. It can return early, and fields written before that point keep their new
 * values. The file-local Reader does the typed look-ups: it reports a mistyped value and returns
 * an empty result, and the caller then picks a default or leaves the field alone. Identifiers and
 * ad types are each built in a local record and moved to the target when complete.
 */
#include "sdk/core/ads_config_parser.h"

#include <algorithm>
#include <cmath>

#include "sdk/core/orin_log_text.h"

#include <optional>

#include "sdk/core/orin_constants.h"
#include "sdk/core/orin_names.h"

using base::JsonNode;
using Who = AdsConfigLog::Who;

namespace {

// Look-ups return empty results instead of failing, so they can be chained: below a section that
// object() rejected, further reads find nothing and add no second error. It holds the log by
// reference and must not outlive it.
class Reader {
 public:
  explicit Reader(const AdsConfigLog& log) : log_(log) {}

  void info(Who who, const std::string& text) const {
    // A sink may be left unset; calling an empty std::function would throw.
    if (log_.info) log_.info(who, text);
  }
  void error(Who who, const std::string& text) const {
    if (log_.error) log_.error(who, text);
  }

  void mistyped(const std::string& path, const JsonNode& value, const char* expected) const {
    // The path can contain placement names taken from the input, so it is quoted before it enters
    // a log line.
    error(Who::Controller, "Error in json response format: \"" + orin_log::quoteForLog(path) + "\" is " + value.typeName() +
                               ", expected " + expected + "; treated as missing");
  }

  // nullopt when missing or of another type (the latter reported).
  std::optional<bool> boolean(const JsonNode& parent, const char* key, const std::string& path) const {
    if (!parent.has(key)) return std::nullopt;
    JsonNode v = parent[key];
    if (v.isBool() || v.isString() || v.isNumber()) return v.asBool();
    mistyped(path, v, "a boolean");
    return std::nullopt;
  }

  std::optional<std::string> text(const JsonNode& parent, const char* key, const std::string& path) const {
    if (!parent.has(key)) return std::nullopt;
    JsonNode v = parent[key];
    if (v.isString()) return v.asText();
    mistyped(path, v, "a string");
    return std::nullopt;
  }

  // nullopt when missing; a value that is no finite number >= 0 is reported and missing too.
  std::optional<double> amount(const JsonNode& parent, const char* key) const {
    if (!parent.has(key)) return std::nullopt;
    JsonNode v = parent[key];
    // The finite test keeps out infinity, which n >= 0 alone would accept. 0 passes; -1 is
    // reported and counts as missing.
    if (auto n = v.asNumber(); n && std::isfinite(*n) && *n >= 0) return *n;
    mistyped(key, v, "a number of at least 0");
    return std::nullopt;
  }

  // A null node (every read of it is "missing") when absent or of another type.
  JsonNode object(const JsonNode& parent, const std::string& key, const std::string& path) const {
    if (!parent.has(key)) return {};
    JsonNode v = parent[key];
    if (v.isObject()) return v;
    mistyped(path, v, "an object");
    return {};
  }

  // Gives one result per array element, so index i here is index i in the configuration. For ["a",
  // 5] it returns two entries, the second converted from an absent name, and reports the path
  // ending in "[1]". A missing or mistyped list gives an empty vector.
  std::vector<AdNetworkName> networks(const JsonNode& section, const std::string& path) const {
    std::vector<AdNetworkName> out;
    const std::string listPath = path + "/" + OrinConstants::KEY_Network;
    if (!section.has(OrinConstants::KEY_Network)) return out;
    JsonNode list = section[OrinConstants::KEY_Network];
    if (!list.isArray()) {
      mistyped(listPath, list, "an array of strings");
      return out;
    }
    const size_t n = list.count();
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      JsonNode entry = list[i];
      if (entry.isString()) {
        out.push_back(OrinUtils::GetNetworkNameEnumFromString(entry.asText()));
      } else {
        // Keeps the list's length and order; an absent name converts to NONE.
        mistyped(listPath + "[" + std::to_string(i) + "]", entry, "a string");
        out.push_back(OrinUtils::GetNetworkNameEnumFromString(std::nullopt));
      }
    }
    return out;
  }

  // A template because the banner and native-rect records are separate types that share these four
  // members. All four are written even when the section is missing: enabled becomes false, the
  // position and size converters receive nullopt, and the network list is empty.
  template <class Mediation>
  void bannerLike(const JsonNode& adType, const char* key, Mediation& out) const {
    const std::string path = std::string(OrinConstants::KEY_ADTYPE) + "/" + key;
    JsonNode section = object(adType, key, path);
    out._isEnabled = boolean(section, OrinConstants::KEY_Enabled, path + "/" + OrinConstants::KEY_Enabled).value_or(false);
    out._position = OrinUtils::GetBannerPositionEnumFromString(
        text(section, OrinConstants::KEY_Position, path + "/" + OrinConstants::KEY_Position));
    out._size = OrinUtils::GetBannerSizeEnumFromString(
        text(section, OrinConstants::KEY_Size, path + "/" + OrinConstants::KEY_Size));
    out._adNetworkName = networks(section, path);
  }

  // Makes one record per key of the placeholder object. A placement whose value is not an object
  // is reported but still kept, with an empty network list. Nothing merges records, so two names
  // that convert to the same enum value give two entries.
  std::vector<PlaceHolder> placements(const JsonNode& adType, const char* key) const {
    const std::string path = std::string(OrinConstants::KEY_ADTYPE) + "/" + key;
    JsonNode section = object(adType, key, path);
    const std::string phPath = path + "/" + OrinConstants::KEY_placeholder;
    JsonNode placeholders = object(section, OrinConstants::KEY_placeholder, phPath);
    std::vector<PlaceHolder> out;
    const std::vector<std::string> names = placeholders.keys();
    out.reserve(names.size());
    for (const std::string& name : names) {
      PlaceHolder ph;
      ph._placeholderName = OrinUtils::GetPlaceholderNameEnumFromString(name);
      const std::string entryPath = phPath + "/" + name;
      ph._adNetworkName = networks(object(placeholders, name, entryPath), entryPath);
      out.push_back(std::move(ph));
    }
    return out;
  }

 private:
  const AdsConfigLog& log_;
};

}  // namespace

// Each lambda holds its own copy of the writer, so the result does not depend on the argument's
// lifetime, but state the writer holds by value is not shared between the two. The writer must not
// be empty: both sinks are set here, so the Reader's checks for an unset sink would not catch it.
AdsConfigLog AdsConfigLog::through(std::function<void(bool isError, Who, const std::string&)> write) {
  return {[write](Who who, const std::string& text) { write(false, who, text); },
          [write](Who who, const std::string& text) { write(true, who, text); }};
}

void applyEmptyAdsConfiguration(const AdsConfigTarget& t) {
  t._TestMode = false;
  if (t._RetryFailedLoads) *t._RetryFailedLoads = false;
  if (t._caps) *t._caps = {};
  t._OrinLogs = true;
  t._AllEnabled = false;
  OrinAdNetworkIDS ids;
  // These fields become present but empty strings, which differ from nullopt; an identifier left
  // out of this list keeps its default.
  for (auto* field : {&ids._admobAppID, &ids._admobBannerID, &ids._admobInterstitialID, &ids._admobRewardedID,
                      &ids._admobNativeRectID, &ids._unityAppID, &ids._fbBannerID, &ids._fbInterID,
                      &ids._fbRewardedID, &ids._ISAPPID, &ids._AppLovinSDKKey, &ids._MopubBannerID,
                      &ids._MopubInterstitialID, &ids._MopubRewardedID})
    *field = std::string();
  t._orinAdNetworkIDS = std::move(ids);
  t._orinAdType = OrinAdType{};
}

AdsConfigOutcome applyAdsConfiguration(const JsonNode& root, const AdsConfigTarget& t, const AdsConfigLog& log) {
  using namespace OrinConstants;
  Reader r(log);
  if (!root.isObject()) {
    r.error(Who::Controller, std::string("Error in json response format: the configuration is ") + root.typeName() +
                                 ", expected an object");
    return AdsConfigOutcome::NotAnObject;
  }

  // The "Disabled" line is written before the flag may turn logging off, so it still shows.
  const auto logs = r.boolean(root, KEY_OrinLogs, KEY_OrinLogs);
  // Enabling sets the flag before its message, so a sink gated on the flag lets the line through.
  // A missing or mistyped value takes the else branch and turns logging off.
  if (logs.value_or(false)) {
    t._OrinLogs = true;
    r.info(Who::Manager, "OrinLogs are enabled From Server Side");
  } else {
    r.info(Who::Manager, "OrinLogs are Disabled From Server Side");
    t._OrinLogs = false;
  }

  if (!r.boolean(root, KEY_AllEnabled, KEY_AllEnabled).value_or(false)) {
    r.info(Who::Manager, "Ads are Disabled From Server Side");
    // This also overrides the logging flag set just above: with both "OrinLogs" and "AllEnabled"
    // false, logging ends up on.
    applyEmptyAdsConfiguration(t);
    return AdsConfigOutcome::Disabled;
  }
  t._AllEnabled = true;
  r.info(Who::Manager, "Ads are enabled From Server Side");

  // A missing test mode leaves the target's earlier value, whereas retry and the caps below fall
  // back to off and 0.
  if (auto testMode = r.boolean(root, KEY_TestMode, KEY_TestMode)) t._TestMode = *testMode;
  const bool retry = r.boolean(root, KEY_RetryFailedLoads, KEY_RetryFailedLoads).value_or(false);
  if (t._RetryFailedLoads) *t._RetryFailedLoads = retry;
  if (t._caps) {
    t._caps->minSecondsBetween = r.amount(root, KEY_InterstitialMinSecondsBetween).value_or(0);
    // The limit is applied while the value is still a double, because converting one beyond int's
    // range is undefined. 5e9 becomes 1000000, and 2.7 is cut to 2.
    t._caps->maxPerSession =
        static_cast<int>(std::min(r.amount(root, KEY_InterstitialMaxPerSession).value_or(0), 1e6));
  }

  JsonNode ids = r.object(root, KEY_AdIDs, KEY_AdIDs);
  // Without a usable object the target keeps its earlier identifiers and the run goes on to the ad
  // types. An absent key logs only the line in the else branch; a mistyped one has already logged
  // its own as well.
  if (ids.isObject()) {
    OrinAdNetworkIDS out;
    const std::string p = std::string(KEY_AdIDs) + "/";
    // The record starts fresh, so an identifier missing from the object ends as nullopt and does
    // not keep its earlier value.
    auto read = [&](const char* key, std::optional<std::string>& field) { field = r.text(ids, key, p + key); };
    read(KEY_AdmobAppID, out._admobAppID);
    read(KEY_AdmobBannerID, out._admobBannerID);
    read(KEY_AdmobInterstitialID, out._admobInterstitialID);
    read(KEY_AdmobRewardedID, out._admobRewardedID);
    read(KEY_AdmobNativeRectID, out._admobNativeRectID);
    read(KEY_UnityAppID, out._unityAppID);
    read(KEY_FBBannerID, out._fbBannerID);
    read(KEY_FBInterID, out._fbInterID);
    read(KEY_FBRewardedID, out._fbRewardedID);
    read(KEY_ISAPPID, out._ISAPPID);
    read(KEY_AppLovinSDKKey, out._AppLovinSDKKey);
    read(KEY_MopubBannerID, out._MopubBannerID);
    read(KEY_MopubInterstitialID, out._MopubInterstitialID);
    read(KEY_MopubRewardedID, out._MopubRewardedID);
    t._orinAdNetworkIDS = std::move(out);
  } else {
    r.error(Who::Controller, "Error in json response format");
  }

  JsonNode adType = r.object(root, KEY_ADTYPE, KEY_ADTYPE);
  if (!adType.isObject()) return AdsConfigOutcome::NoAdTypes;

  // Once "AdType" is an object, the old records are replaced as a whole; a section missing from it
  // gets the defaults and keeps nothing from before.
  OrinAdType type;
  r.bannerLike(adType, KEY_BanerAd, type._orinBannerMediation);
  type._orinInterstitialMediation._placeHolder = r.placements(adType, KEY_Interstitial);
  type._orinRewardedMediation._placeHolder = r.placements(adType, KEY_Rewarded);
  r.bannerLike(adType, KEY_NativeRect, type._orinNativeRectMediation);
  t._orinAdType = std::move(type);
  return AdsConfigOutcome::Applied;
}
