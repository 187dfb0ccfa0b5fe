// Applying ad configuration texts: the documented edge cases and values of the wrong JSON type.
#include "tests/sdk/test_ads_fixture.h"

#include "sdk/core/ads_config_parser.h"

namespace {
// Collects what one run of the parser leaves behind: the flags, identifiers and ad types it
// writes, the lines it logs and the outcome it returns. The starting values matter to the tests:
// logs begins true and all begins false, so finding the opposite afterwards proves that the parser
// wrote the flag.
struct Applied {
  bool logs = true, all = false, test = false;
  OrinAdNetworkIDS ids;
  OrinAdType type;
  std::vector<std::string> errors;
  std::vector<std::string> infos;
  AdsConfigOutcome outcome{};
};

// Runs the parser without an engine or manager. The target and the log callbacks refer to the
// local record, so everything the parser writes or reports is in it by the time it is returned;
// neither the target nor the log is used after the call.
Applied apply(const std::string& text) {
  Applied a;
  // A marker for the identifiers: still "previous" means they were kept, while an absent value
  // means a new record took their place.
  a.ids._admobAppID = "previous";
  AdsConfigTarget t{a.logs, a.all, a.test, a.ids, a.type};
  // The first callback takes information and the second takes errors. The Who argument is dropped,
  // so tests compare the bare text without its sender.
  AdsConfigLog log{[&](AdsConfigLog::Who, const std::string& s) { a.infos.push_back(s); },
                   [&](AdsConfigLog::Who, const std::string& s) { a.errors.push_back(s); }};
  a.outcome = applyAdsConfiguration(platform::JsonNode::parse(text), t, log);
  return a;
}

// Matches a substring, so a test can pin the telling part of a message without fixing the whole
// line. An empty list gives false.
bool anyContains(const std::vector<std::string>& lines, const std::string& part) {
  for (const auto& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

// An object fragment, not a whole text: it has no outer braces and ends in a comma, so the caller
// puts "{" before it and must add at least one more member and the closing brace.
const std::string kHead = R"("OrinLogs": true, "AllEnabled": true, "AdIDs": {"AdmobAppID": "app"}, )";
}  // namespace

TEST(AdsConfig, NetworkListsKeepOrderAndUnknownNamesBecomeNone) {
  auto a = apply("{" + kHead + R"("AdType": {
      "BanerAd": {"Enabled": true, "Position": "BottomRight", "Size": "Leaderboard", "Network": ["Admob", "Vungle", "Unity"]},
      "Interstitial": {"placeholder": {"GamePlayFail": {"Network": ["Unity"]}, "MainMenuPlay": {"Network": []},
                                       "NoSuchPlace": {"Network": ["OrinAds"]}}}}})");
  ASSERT_EQ(a.outcome, AdsConfigOutcome::Applied);
  const auto& b = a.type._orinBannerMediation;
  EXPECT_TRUE(b._isEnabled);
  EXPECT_EQ(b._position, BannerPosition::BottomRight);
  EXPECT_EQ(b._size, BannerSize::Leaderboard);
  // An unknown name keeps its slot instead of being dropped: "Vungle" becomes NONE at index 1 and
  // "Unity" stays at index 2.
  EXPECT_EQ(b._adNetworkName, (std::vector{AdNetworkName::ADMOB, AdNetworkName::NONE, AdNetworkName::UNITY}));
  const auto& ph = a.type._orinInterstitialMediation._placeHolder;
  // An empty network list and an unknown place name both still produce an entry. This is an ASSERT
  // because the lines below index up to 2.
  ASSERT_EQ(ph.size(), 3u);
  EXPECT_EQ(ph[0]._placeholderName, PlaceholderName::GamePlayFail);
  EXPECT_EQ(ph[1]._placeholderName, PlaceholderName::MainMenuPlay);
  EXPECT_EQ(ph[2]._placeholderName, PlaceholderName::NONE);
  // Only the name of the unknown place is lost; its network list is still read.
  EXPECT_EQ(ph[2]._adNetworkName, std::vector{AdNetworkName::ORINADS});
  // Missing sections read as defaults, without complaint.
  EXPECT_FALSE(a.type._orinNativeRectMediation._isEnabled);
  EXPECT_EQ(a.type._orinNativeRectMediation._position, BannerPosition::Top);
  EXPECT_EQ(a.type._orinNativeRectMediation._size, BannerSize::Banner);
  EXPECT_TRUE(a.type._orinRewardedMediation._placeHolder.empty());
  EXPECT_TRUE(a.errors.empty());
  // VungleAppID is never read; the others are absent unless given.
  EXPECT_EQ(a.ids._admobAppID, std::optional<std::string>("app"));
  EXPECT_FALSE(a.ids._VungleAppID.has_value());
  EXPECT_FALSE(a.ids._unityAppID.has_value());
}

// With ads off, the other values in the text do not survive: "OrinLogs" false ends as true, and
// "TestMode" true ends as false.
TEST(AdsConfig, DisabledAdsResetToTheEmptyConfigurationWithLoggingOn) {
  auto a = apply(R"({"OrinLogs": false, "AllEnabled": false, "TestMode": true, "AdType": {}})");
  EXPECT_EQ(a.outcome, AdsConfigOutcome::Disabled);
  EXPECT_TRUE(a.logs);
  EXPECT_FALSE(a.all);
  EXPECT_FALSE(a.test);
  EXPECT_EQ(a.ids._admobAppID, std::optional<std::string>(""));
  EXPECT_FALSE(a.ids._VungleAppID.has_value());
  // The exact list also fixes the order: the logging switch is reported before the ads switch,
  // even though logging ends up on.
  EXPECT_EQ(a.infos, (std::vector<std::string>{"OrinLogs are Disabled From Server Side", "Ads are Disabled From Server Side"}));
}

// Flags may be given as strings: "yes" turns AllEnabled from false to true, and "TRUE" and "False"
// are read in spite of their capitals.
TEST(AdsConfig, WithoutAdTypeFlagsAndIdentifiersApplyButNoEvent) {
  auto a = apply(R"({"OrinLogs": "TRUE", "AllEnabled": "yes", "TestMode": "False", "AdIDs": {"UnityAppID": "u1"}})");
  EXPECT_EQ(a.outcome, AdsConfigOutcome::NoAdTypes);
  EXPECT_TRUE(a.logs);
  EXPECT_TRUE(a.all);
  EXPECT_FALSE(a.test);
  EXPECT_EQ(a.ids._unityAppID, std::optional<std::string>("u1"));
  EXPECT_FALSE(a.ids._admobAppID.has_value());  // a new record replaced the previous one
}

// A missing "AdIDs" section is reported as an error yet does not stop the run: the outcome is
// still Applied. Compare the test above, where a section that is present but lacks AdmobAppID
// clears the old value.
TEST(AdsConfig, MissingAdIdsKeepsThePreviousIdentifiers) {
  auto a = apply(R"({"AllEnabled": true, "AdType": {}})");
  EXPECT_EQ(a.outcome, AdsConfigOutcome::Applied);
  EXPECT_EQ(a.ids._admobAppID, std::optional<std::string>("previous"));
  EXPECT_TRUE(anyContains(a.errors, "Error in json response format"));
  EXPECT_FALSE(a.logs);  // "OrinLogs" missing
}

// Values of another JSON type than the schema's are treated as missing and named in one error.
TEST(AdsConfig, MistypedValuesAreMissingAndNamed) {
  // Each row gives a text, the outcome expected, a fragment that some error must contain, and a
  // check of the values left. Errors name a value by its path, with keys joined by slashes and
  // list elements by a zero-based index, so the 7 in ["Admob", 7, null, "Unity"] is
  // "AdType/BanerAd/Network[1]".
  const struct {
    const char* name;
    std::string text;
    AdsConfigOutcome outcome;
    const char* namedKey;
    std::function<void(const Applied&)> check;
  } cases[] = {
      {"body is an array", R"([{"AllEnabled": true}])", AdsConfigOutcome::NotAnObject, "the configuration is an array",
       [](const Applied& a) { EXPECT_FALSE(a.all); }},
      {"AllEnabled is an object", R"({"AllEnabled": {"x": 1}})", AdsConfigOutcome::Disabled, "\"AllEnabled\" is an object",
       [](const Applied& a) { EXPECT_FALSE(a.all); }},
      {"OrinLogs is null", R"({"OrinLogs": null, "AllEnabled": true})", AdsConfigOutcome::NoAdTypes, "\"OrinLogs\" is null",
       [](const Applied& a) { EXPECT_FALSE(a.logs); }},
      {"AdIDs is a string", "{" + std::string(R"("AllEnabled": true, "AdIDs": "abc", "AdType": {})") + "}",
       AdsConfigOutcome::Applied, "\"AdIDs\" is a string",
       [](const Applied& a) { EXPECT_EQ(a.ids._admobAppID, std::optional<std::string>("previous")); }},
      {"identifier is a number", R"({"AllEnabled": true, "AdIDs": {"UnityAppID": 1234}})", AdsConfigOutcome::NoAdTypes,
       "\"AdIDs/UnityAppID\" is a number", [](const Applied& a) { EXPECT_FALSE(a.ids._unityAppID.has_value()); }},
      {"AdType is a string", "{" + kHead + R"("AdType": "all"})", AdsConfigOutcome::NoAdTypes, "\"AdType\" is a string",
       [](const Applied& a) { EXPECT_TRUE(a.type._orinInterstitialMediation._placeHolder.empty()); }},
      {"BanerAd is an array", "{" + kHead + R"("AdType": {"BanerAd": [1, 2]}})", AdsConfigOutcome::Applied,
       "\"AdType/BanerAd\" is an array", [](const Applied& a) { EXPECT_FALSE(a.type._orinBannerMediation._isEnabled); }},
      {"Position is a number", "{" + kHead + R"("AdType": {"NativeRect": {"Enabled": true, "Position": 3}}})",
       AdsConfigOutcome::Applied, "\"AdType/NativeRect/Position\" is a number",
       [](const Applied& a) {
         // The mistyped Position falls back to its default alone; its sibling Enabled is still
         // applied.
         EXPECT_TRUE(a.type._orinNativeRectMediation._isEnabled);
         EXPECT_EQ(a.type._orinNativeRectMediation._position, BannerPosition::Top);
       }},
      {"Network is a string", "{" + kHead + R"("AdType": {"BanerAd": {"Network": "Admob"}}})", AdsConfigOutcome::Applied,
       "\"AdType/BanerAd/Network\" is a string",
       [](const Applied& a) { EXPECT_TRUE(a.type._orinBannerMediation._adNetworkName.empty()); }},
      {"number and null in a network list",
       "{" + kHead + R"("AdType": {"BanerAd": {"Network": ["Admob", 7, null, "Unity"]}}})", AdsConfigOutcome::Applied,
       "\"AdType/BanerAd/Network[1]\" is a number",
       [](const Applied& a) {
         // Mistyped elements hold their places as NONE, just like unknown names, so "Unity"
         // remains at index 3.
         EXPECT_EQ(a.type._orinBannerMediation._adNetworkName,
                   (std::vector{AdNetworkName::ADMOB, AdNetworkName::NONE, AdNetworkName::NONE, AdNetworkName::UNITY}));
         // The null gets an error of its own; the row's namedKey covers only the number at index
         // 1.
         EXPECT_TRUE(anyContains(a.errors, "\"AdType/BanerAd/Network[2]\" is null"));
       }},
      {"placeholder is an array", "{" + kHead + R"("AdType": {"Rewarded": {"placeholder": [{"MainMenuRewarded": {}}]}}})",
       AdsConfigOutcome::Applied, "\"AdType/Rewarded/placeholder\" is an array",
       [](const Applied& a) { EXPECT_TRUE(a.type._orinRewardedMediation._placeHolder.empty()); }},
      {"placement is a string", "{" + kHead + R"("AdType": {"Interstitial": {"placeholder": {"PauseBtn": "Admob"}}}})",
       AdsConfigOutcome::Applied, "\"AdType/Interstitial/placeholder/PauseBtn\" is a string",
       [](const Applied& a) {
         // A mistyped placement still yields an entry with its name and no networks, whereas a
         // mistyped "placeholder" section yields no entries. A failed ASSERT here leaves only this
         // lambda, and the loop goes on to the next row.
         ASSERT_EQ(a.type._orinInterstitialMediation._placeHolder.size(), 1u);
         EXPECT_EQ(a.type._orinInterstitialMediation._placeHolder[0]._placeholderName, PlaceholderName::PauseBtn);
         EXPECT_TRUE(a.type._orinInterstitialMediation._placeHolder[0]._adNetworkName.empty());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = apply(c.text);
    EXPECT_EQ(a.outcome, c.outcome);
    // The message shows the first error actually logged; the empty check keeps front() from being
    // called on an empty vector.
    EXPECT_TRUE(anyContains(a.errors, c.namedKey)) << (a.errors.empty() ? "no error" : a.errors.front());
    c.check(a);
  }
}

using AdsConfigOnManager = AdsFixture;

// Text that is not JSON and valid JSON that is not an object must end the same way: ads off,
// logging on and no configuration event.
TEST_F(AdsConfigOnManager, PackagedTextThatIsNoObjectDisablesAds) {
  for (const char* text : {"not json", "[1, 2]", "\"text\"", ""}) {
    SCOPED_TRACE(text);
    auto* m = makeSdk(DomainName::NONE);
    engine->step();
    // Switched on by hand first, so that finding it false afterwards shows the call turned it off.
    m->_AllEnabled = true;
    countConfigurationEvents();
    AdMediationServerController::Instance()->populateOrinAdsParamsFromFile(text, *m);
    EXPECT_FALSE(m->_AllEnabled);
    EXPECT_TRUE(m->_OrinLogs);
    EXPECT_EQ(configurationEvents, 0);
    // Every pass calls countConfigurationEvents again, so the listener registered under this
    // fixture is removed before the next one, and the SDK node is destroyed so that each text
    // meets a fresh manager.
    AdMediationServerController::onPopulateOrinAdsParmsCallback.remove(this);
    platform::destroy(sdkNode);
    engine->step();
  }
}

// The order is what counts: the line announcing that logging is off still gets out, and the "Ads
// are enabled" line after it does not. Ads themselves stay enabled, since only the logging is
// switched off.
TEST_F(AdsConfigOnManager, LoggingSwitchedOffByTheConfigurationSilencesTheLinesAfterIt) {
  auto* m = configuredSdk(R"({"OrinLogs": false, "AllEnabled": true, "AdIDs": {}, "AdType": {}})");
  EXPECT_TRUE(logs.contains(managerLine("OrinLogs are Disabled From Server Side")));
  EXPECT_FALSE(logs.contains("Ads are enabled From Server Side"));
  EXPECT_FALSE(m->_OrinLogs);
  EXPECT_TRUE(m->_AllEnabled);
}
