// Conversions between configuration strings, the ads enumerations and the network packages,
// and the checked base-address override.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "sdk/core/orin_constants.h"
#include "sdk/ads/orin_utils.h"
#include "sdk/sdk_settings.h"
#include "sdk/sdk_state.h"
#include "platform/core/log.h"

namespace admob = platform::ads::admob;
namespace unityads = platform::ads::unityads;
using std::nullopt;

// Matching is by exact text: a different case or a trailing space gives NONE. "Vungle" gives NONE
// too, so callers cannot tell it from an unknown or absent name.
TEST(OrinUtils, NetworkNamesAreExactAndVungleHasNoCode) {
  const struct {
    std::optional<std::string> text;
    AdNetworkName want;
  } cases[] = {
      {"Admob", AdNetworkName::ADMOB},       {"Unity", AdNetworkName::UNITY},
      {"OrinAds", AdNetworkName::ORINADS},   {"Applovin", AdNetworkName::APPLOVIN},
      {"Facebook", AdNetworkName::FACEBOOK}, {"IronSource", AdNetworkName::IRONSOURCE},
      {"Mopub", AdNetworkName::MOPUB},       {"Vungle", AdNetworkName::NONE},
      {"admob", AdNetworkName::NONE},        {"Admob ", AdNetworkName::NONE},
      {"", AdNetworkName::NONE},             {nullopt, AdNetworkName::NONE},
  };
  // The loop covers absent text as well, and value_or gives the failure message something to print
  // for it.
  for (const auto& c : cases)
    EXPECT_EQ(OrinUtils::GetNetworkNameEnumFromString(c.text), c.want) << c.text.value_or("<absent>");
}

// Walks the values from 0 up to kPlaceholderCount, so an enumerator whose name and parser entry
// disagree fails here with its number.
TEST(OrinUtils, PlaceholderNamesRoundTripThroughTheirEnumeratorNames) {
  for (int32_t v = 0; v < kPlaceholderCount; ++v) {
    const auto p = static_cast<PlaceholderName>(v);
    EXPECT_EQ(OrinUtils::GetPlaceholderNameEnumFromString(std::string(enumName(p))), p) << v;
  }
  // The text "NONE" and an unknown text give the same result, so NONE cannot be read as proof that
  // the configuration said so.
  EXPECT_EQ(OrinUtils::GetPlaceholderNameEnumFromString(std::string("NONE")), PlaceholderName::NONE);
  EXPECT_EQ(OrinUtils::GetPlaceholderNameEnumFromString(std::string("pausebtn")), PlaceholderName::NONE);
  EXPECT_EQ(OrinUtils::GetPlaceholderNameEnumFromString(nullopt), PlaceholderName::NONE);
  // A value outside the enumeration still gets printable text. EXPECT_STREQ compares the
  // characters, not the pointers.
  EXPECT_STREQ(enumName(static_cast<PlaceholderName>(57)), "?");
}

// The strings differ from the enumerator names: "TopCentre" means Top and "BottomCentre" means
// Bottom. Plain "Bottom" is not recognised, so it ends at the top of the screen like any unknown
// text.
TEST(OrinUtils, PositionStringsUseCentreSpellingAndDefaultToTop) {
  const struct {
    std::optional<std::string> text;
    BannerPosition want;
  } cases[] = {
      {"TopCentre", BannerPosition::Top},       {"TopLeft", BannerPosition::TopLeft},
      {"TopRight", BannerPosition::TopRight},   {"BottomCentre", BannerPosition::Bottom},
      {"BottomLeft", BannerPosition::BottomLeft}, {"BottomRight", BannerPosition::BottomRight},
      {"Center", BannerPosition::Top},          {"Centre", BannerPosition::Top},
      {"Bottom", BannerPosition::Top},          {nullopt, BannerPosition::Top},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OrinUtils::GetBannerPositionEnumFromString(c.text), c.want) << c.text.value_or("<absent>");
}

// Unknown text falls back to Banner. The lower-case "banner" gets there through that fallback, not
// by a case-insensitive match; "leaderboard" would therefore be expected to give Banner, not
// Leaderboard.
TEST(OrinUtils, SizeStringsDefaultToBanner) {
  const struct {
    std::optional<std::string> text;
    BannerSize want;
  } cases[] = {
      {"Banner", BannerSize::Banner},       {"IABBanner", BannerSize::IABBanner},
      {"Leaderboard", BannerSize::Leaderboard}, {"MediumRectangle", BannerSize::MediumRectangle},
      {"SmartBanner", BannerSize::SmartBanner}, {"banner", BannerSize::Banner},
      {"Huge", BannerSize::Banner},         {nullopt, BannerSize::Banner},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OrinUtils::GetBannerSizeEnumFromString(c.text), c.want) << c.text.value_or("<absent>");
}

// This conversion has no fallback size. Where the string parser turns unknown text into Banner, an
// enumeration value without an AdMob size gives nullopt, which the caller has to handle.
TEST(OrinUtils, AdmobSizesAndTheUnfilledRecord) {
  EXPECT_EQ(OrinUtils::GetAdmobBannerSizeFromOrinBannerSize(BannerSize::Banner), admob::AdSize::Banner);
  EXPECT_EQ(OrinUtils::GetAdmobBannerSizeFromOrinBannerSize(BannerSize::MediumRectangle), admob::AdSize::MediumRectangle);
  EXPECT_EQ(OrinUtils::GetAdmobBannerSizeFromOrinBannerSize(BannerSize::IABBanner), admob::AdSize::IABBanner);
  EXPECT_EQ(OrinUtils::GetAdmobBannerSizeFromOrinBannerSize(BannerSize::Leaderboard), admob::AdSize::Leaderboard);
  EXPECT_EQ(OrinUtils::GetAdmobBannerSizeFromOrinBannerSize(BannerSize::SmartBanner), admob::AdSize::SmartBanner);
  // A record never filled by a configuration: size 0 gives no size, position Top.
  const OrinBannerMediation unfilled;
  EXPECT_EQ(OrinUtils::GetAdmobBannerSizeFromOrinBannerSize(unfilled._size), nullopt);
  EXPECT_EQ(unfilled._position, BannerPosition::Top);
  // NONE and a value outside the enumeration end the same way as the unfilled record.
  EXPECT_EQ(OrinUtils::GetAdmobBannerSizeFromOrinBannerSize(BannerSize::NONE), nullopt);
  EXPECT_EQ(OrinUtils::GetAdmobBannerSizeFromOrinBannerSize(static_cast<BannerSize>(99)), nullopt);
}

// The fallback here is TopRight, while the string parser falls back to Top. So the text "Center"
// is parsed to Top and shown at the top centre, but the enumerator Center goes to the top right on
// both networks.
TEST(OrinUtils, PositionsForBothNetworksSendCentreAndUnknownToTopRight) {
  const struct {
    BannerPosition in;
    admob::AdPosition admob;
    unityads::BannerPosition unity;
  } cases[] = {
      {BannerPosition::Top, admob::AdPosition::Top, unityads::BannerPosition::TopCenter},
      {BannerPosition::Bottom, admob::AdPosition::Bottom, unityads::BannerPosition::BottomCenter},
      {BannerPosition::TopLeft, admob::AdPosition::TopLeft, unityads::BannerPosition::TopLeft},
      {BannerPosition::TopRight, admob::AdPosition::TopRight, unityads::BannerPosition::TopRight},
      {BannerPosition::BottomLeft, admob::AdPosition::BottomLeft, unityads::BannerPosition::BottomLeft},
      {BannerPosition::BottomRight, admob::AdPosition::BottomRight, unityads::BannerPosition::BottomRight},
      {BannerPosition::Center, admob::AdPosition::TopRight, unityads::BannerPosition::TopRight},
      {BannerPosition::NONE, admob::AdPosition::TopRight, unityads::BannerPosition::TopRight},
      {static_cast<BannerPosition>(42), admob::AdPosition::TopRight, unityads::BannerPosition::TopRight},
  };
  // Both networks are checked from the same row, so a banner keeps its place whichever of them
  // serves it.
  for (const auto& c : cases) {
    EXPECT_EQ(OrinUtils::GetAdmobBannerPosFromOrinBannerPos(c.in), c.admob) << enumName(c.in);
    EXPECT_EQ(OrinUtils::GetUnityBannerPosFromOrinBannerPos(c.in), c.unity) << enumName(c.in);
  }
}

TEST(OrinUtils, DomainsAreSecureBaseAddressesAndNoneIsEmpty) {
  // An override would replace every domain tested below and hide the built-in addresses.
  sdk::clearAdsBaseUrlOverride();
  for (DomainName d : {DomainName::TALVERA_DOT_COM, DomainName::BRENHOLT_DOT_COM, DomainName::MOSSVALE_DOT_COM,
                       DomainName::KESTROW_DOT_COM}) {
    const std::string base = OrinUtils::GetDomainStringFromEnum(d);
    // The base must end in a slash because the path of the configuration file is appended to it.
    EXPECT_EQ(base.rfind("https://", 0), 0u) << enumName(d);
    EXPECT_EQ(base.back(), '/') << enumName(d);
  }
  // An empty result stands for "no server", both for NONE and for a value outside the enumeration.
  EXPECT_EQ(OrinUtils::GetDomainStringFromEnum(DomainName::NONE), "");
  EXPECT_EQ(OrinUtils::GetDomainStringFromEnum(static_cast<DomainName>(9)), "");
}

TEST(AdsBaseUrlOverride, ReplacesTheChosenDomainButNeverNone) {
  platform::Engine engine;  // the override is an option of one run
  // The address is given without its final slash and comes back with one, as the next check shows.
  ASSERT_TRUE(sdk::setAdsBaseUrlOverride("http://127.0.0.1:8080"));
  EXPECT_EQ(OrinUtils::GetDomainStringFromEnum(DomainName::KESTROW_DOT_COM), "http://127.0.0.1:8080/");
  // The override replaces a chosen domain but does not choose one, so a game set to NONE stays
  // without a server.
  EXPECT_EQ(OrinUtils::GetDomainStringFromEnum(DomainName::NONE), "");
  sdk::clearAdsBaseUrlOverride();
  EXPECT_EQ(OrinUtils::GetDomainStringFromEnum(DomainName::KESTROW_DOT_COM), OrinConstants::KEY_KESTROW_DOT_COM);
}

// Accepted addresses keep their spelling, even an upper-case scheme, and gain a final slash if
// they lack one. Refused are other or missing schemes, an empty host, blanks, line breaks and user
// data. A query or fragment is refused too, since a path appended after it would no longer be part
// of the path.
TEST(AdsBaseUrlOverride, ChecksTheAddress) {
  const struct {
    const char* in;
    std::optional<std::string> want;
  } cases[] = {
      {"http://127.0.0.1:8000/", "http://127.0.0.1:8000/"},
      {"https://ads.example.org/base", "https://ads.example.org/base/"},
      {"HTTP://localhost:9/", "HTTP://localhost:9/"},
      {"ftp://host/", nullopt},
      {"127.0.0.1:8000/", nullopt},
      {"http:///path/", nullopt},
      {"http://", nullopt},
      {"http://host/a b/", nullopt},
      {"http://host/\n", nullopt},
      {"http://host/?x=1", nullopt},
      {"http://host/#frag", nullopt},
      {"http://user:pw@host/", nullopt},
      {"", nullopt},
  };
  for (const auto& c : cases) {
    // A fresh string for each row keeps the message of one refusal from satisfying the check of
    // the next.
    std::string error;
    EXPECT_EQ(sdk::normaliseAdsBaseUrl(c.in, &error), c.want) << c.in;
    if (!c.want) {
      EXPECT_NE(error.find("refused"), std::string::npos) << c.in;
    }
  }
  // A refused address keeps the previous state.
  platform::Engine engine;
  sdk::clearAdsBaseUrlOverride();
  ASSERT_TRUE(sdk::setAdsBaseUrlOverride("http://127.0.0.1:1/"));
  // A refusal returns false and leaves the earlier address in force; it does not clear it.
  EXPECT_FALSE(sdk::setAdsBaseUrlOverride("file:///etc/passwd"));
  EXPECT_EQ(sdk::adsBaseUrlOverride(), std::optional<std::string>("http://127.0.0.1:1/"));
}

TEST(AdsBaseUrlOverride, EndsWithItsRun) {
  {
    // The inner scope ends this engine before the second is made.
    platform::Engine first;
    ASSERT_TRUE(sdk::setAdsBaseUrlOverride("http://127.0.0.1:1/"));
  }
  platform::Engine second;
  // Nothing cleared the override explicitly, so its absence shows that it went with the first
  // engine.
  EXPECT_EQ(sdk::adsBaseUrlOverride(), std::nullopt);
  EXPECT_EQ(OrinUtils::GetDomainStringFromEnum(DomainName::KESTROW_DOT_COM), OrinConstants::KEY_KESTROW_DOT_COM);
}

TEST(SdkSettings, HostSettingsReplaceThePackagedDefaultsAndBadValuesAreRefused) {
  platform::Engine engine;
  // The SDK state is attached to the engine before any setting is read or applied, as the ads
  // fixture also does.
  sdk::addSdkStateToCurrentEngine();
  platform::log::setStderrEnabled(false);
  // With no host settings applied, the defaults are in force. This package name is also the one in
  // the configuration file name that the download tests request.
  EXPECT_EQ(sdk::packageName(), "com.orin.busduty");
  EXPECT_EQ(sdk::appVersion(), "1.0.0");

  std::string error;
  ASSERT_TRUE(sdk::applySettings(R"({"packageName": "com.studio.game", "version": "2.1.0-rc1", "extra": 1,
                                     "domains": {"MOSSVALE_DOT_COM": "https://ads.studio.example"}})",
                                 &error))
      << error;
  EXPECT_EQ(sdk::packageName(), "com.studio.game");
  EXPECT_EQ(sdk::appVersion(), "2.1.0-rc1");
  EXPECT_EQ(OrinUtils::GetDomainStringFromEnum(DomainName::MOSSVALE_DOT_COM), "https://ads.studio.example/");
  // Host settings replace domains one by one; those not named keep their built-in address.
  EXPECT_EQ(OrinUtils::GetDomainStringFromEnum(DomainName::TALVERA_DOT_COM), OrinConstants::KEY_TALVERA_DOT_COM);
  ASSERT_TRUE(sdk::setAdsBaseUrlOverride("http://127.0.0.1:9/"));
  // The order of precedence is override, then host setting, then built-in constant.
  EXPECT_EQ(OrinUtils::GetDomainStringFromEnum(DomainName::MOSSVALE_DOT_COM), "http://127.0.0.1:9/") << "the override wins";
  sdk::clearAdsBaseUrlOverride();

  // Each row pairs a bad text with a fragment its error must contain, so the message has to point
  // at the cause. Package names need at least two dotted parts and no path or query characters, as
  // the name becomes part of a request path.
  const struct {
    const char* text;
    const char* named;
  } refused[] = {
      {R"({"packageName": "../../etc/passwd"})", "package name"},
      {R"({"packageName": "com.studio.game?x=1"})", "package name"},
      {R"({"packageName": "single"})", "package name"},
      {R"({"packageName": 7})", "\"packageName\" is a number"},
      {R"({"version": "1 0\n"})", "version"},
      {R"({"domains": {"MOSSVALE_DOT_COM": "ftp://x/"}})", "refused"},
      {R"({"domains": {"NONE": "https://x/"}})", "unknown domain"},
      {R"({"domains": []})", "\"domains\" is an array"},
      {"not json", "no JSON object"},
  };
  for (const auto& c : refused) {
    EXPECT_FALSE(sdk::applySettings(c.text, &error)) << c.text;
    EXPECT_NE(error.find(c.named), std::string::npos) << c.text << " -> " << error;
  }
  // After all the refusals, the values from the accepted text are still there: a refused text
  // neither overwrites them nor returns them to the defaults.
  EXPECT_EQ(sdk::packageName(), "com.studio.game") << "refused values keep the setting";
  EXPECT_EQ(OrinUtils::GetDomainStringFromEnum(DomainName::MOSSVALE_DOT_COM), "https://ads.studio.example/");
  // The switch belongs to the log, not to this test, so it is turned back on for the tests that
  // follow.
  platform::log::setStderrEnabled(true);
}
