// The SDK's panels in the developer tools, read headless as the window's developer tools read
// them: where the configuration came from, each placement's networks with their last attempt,
// the last analytics events, and never the analytics key.
#include "tests/sdk/test_ads_fixture.h"

#include "platform/analytics/analytics.h"
#include "platform/devtools/devtools.h"
#include "sdk/analytics/orin_analytics_manager.h"
#include "sdk/consent.h"
#include "sdk/devtools_panels.h"

namespace {

// One interstitial placement over AdMob then Unity; Unity has no game id, so it never loads.
const std::string kPanelsConfig = R"({"OrinLogs": true, "AllEnabled": true,
  "AdIDs": {"AdmobAppID": "app", "AdmobInterstitialID": "inter"},
  "AdType": {"Interstitial": {"placeholder": {"GamePlayFail": {"Network": ["Admob", "Unity"]}}}}})";

// Builds the panel anew on each call, so checks made before and after a step see the state of that
// moment.
nlohmann::ordered_json adsPanel() { return platform::devtools::panel(sdk::kAdsPanel); }

}  // namespace

class AdsPanel : public AdsFixture {};

TEST_F(AdsPanel, SaysWhereTheConfigurationInForceCameFrom) {
  const struct {
    const char* name;
    std::optional<std::string> text;  // given as the packaged text; none: nothing applied
    const char* source;
  } cases[] = {
      {"packaged text", kPanelsConfig, "packaged"},
      {"packaged text that is no JSON object", std::string("[1, 2]"), "empty"},
      {"nothing applied (no domain chosen)", std::nullopt, "scene"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* m = makeSdk(DomainName::NONE);
    // No engine step has run yet, so nothing is applied and the source is pending; the step below
    // settles it.
    EXPECT_EQ(adsPanel()["configuration"]["source"], "pending");
    engine->step();
    // Applied after the step, so it replaces the "scene" source that DomainName::NONE leaves
    // behind. Text that is no JSON object still changes the source, to "empty", and the
    // configuration stays settled.
    if (c.text) AdMediationServerController::Instance()->populateOrinAdsParamsFromFile(*c.text, *m);
    EXPECT_EQ(adsPanel()["configuration"]["source"], c.source);
    EXPECT_EQ(adsPanel()["configuration"]["settled"], true);
    endCase();
  }
}

TEST_F(AdsPanel, ShowsEachPlacementsNetworksWithTheirLastAttempt) {
  const struct {
    const char* name;
    double failRate;
    bool show;
    const char* admobLast;
  } cases[] = {
      {"loaded, waiting to be shown", 0.0, false, "loaded"},
      {"shown", 0.0, true, "shown"},
      {"failed to load", 1.0, false, "failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Changes one field of the settings in force and writes them back before the SDK is made,
    // because the panel is read right after configuredSdk() and the load must have had its outcome
    // by then.
    auto s = platform::ads::sandboxSettings();
    s.failRate = c.failRate;
    platform::ads::setSandboxSettings(s);
    auto* m = configuredSdk(kPanelsConfig);
    if (c.show) m->ShowInterstitial(PlaceholderName::GamePlayFail);
    // The references below point into this copy, so it has to be a named variable that outlives
    // them.
    const auto panel = adsPanel();
    const auto& placement = panel["interstitials"][0];
    EXPECT_EQ(placement["placement"], "GamePlayFail");
    // Fatal on a mismatch, because the checks after it index both networks.
    ASSERT_EQ(placement["networks"].size(), 2u) << panel.dump(2);
    const auto& admob = placement["networks"][0];
    EXPECT_EQ(admob["network"], "ADMOB");
    EXPECT_EQ(admob["last"], c.admobLast) << panel.dump(2);
    EXPECT_GT(admob["at"].get<double>(), 0.0) << "the attempt carries the time it happened";
    if (c.failRate > 0) {
      EXPECT_NE(admob["detail"], "") << "a failure says why";
    }
    EXPECT_EQ(placement["networks"][1]["network"], "UNITY");
    EXPECT_EQ(placement["networks"][1]["last"], "none") << "Unity was never asked for an ad";
    endCase();
  }
}

TEST_F(AdsPanel, APanelWhoseManagerIsGoneShowsNothing) {
  makeSdk(DomainName::NONE);
  engine->step();
  // Shows that the panel had content while the manager lived, so the empty panel after endCase()
  // is the effect of the teardown.
  ASSERT_FALSE(adsPanel().empty());
  endCase();
  EXPECT_TRUE(adsPanel().empty());
}

// The analytics panel and the whole developer tools picture (scene tree and every panel) with a key
// in force, events sent and kept.
TEST(AnalyticsPanel, ShowsTheLastEventsAndNeverTheKey) {
  const std::string key = "K3Y-7f1c9a-SECRET";
  platform::log::setStderrEnabled(false);
  platform::analytics::internal::reset();
  // Declared outside the inner block, so the folder outlives the engine that uses it.
  bdtest::TempDir data{"devtools-analytics"};
  {
    platform::StandardEngine engine{{.dataDir = data.path(), .headless = true}};
    // Granted before anything is logged, so that consent is not what holds the events back.
    sdk::setConsent(ConsentState::Granted);
    auto* m = platform::Node::create("OrinSDK")->addComponent<OrinAnalyticsManager>();
    m->_AnalyticsEnabled = true;
    m->_adAnalyticsIDS._FlurryID = key;
    m->_adAnalyticsIDS._OneSignalID = key + "-2";
    m->IntializeFlurry();
    m->LogEvent("first_event");
    m->LogEvent("second_event");
    // Switched off after two events: the third is still listed, with the reason it was dropped,
    // and as the newest it stands at index 0, with second_event at index 1.
    m->_AnalyticsEnabled = false;
    m->LogEvent("third_event");

    const auto panel = platform::devtools::panel(sdk::kAnalyticsPanel);
    EXPECT_EQ(panel["configuration"]["key"], "set");
    EXPECT_EQ(panel["configuration"]["sessionStarted"], true);
    ASSERT_EQ(panel["lastEvents"].size(), 3u) << panel.dump(2);
    EXPECT_EQ(panel["lastEvents"][0]["name"], "third_event") << "newest first";
    EXPECT_EQ(panel["lastEvents"][0]["outcome"], "dropped: analytics disabled");
    EXPECT_EQ(panel["lastEvents"][1]["outcome"], "sent");

    // Finding the manager shows that the dump has content; on an empty text the search for the key
    // would pass without proving anything. That search uses only the beginning of the key, so it
    // would match either identifier set above, and a shortened form too.
    const std::string everything = platform::devtools::snapshot().dump();
    EXPECT_NE(everything.find("OrinAnalyticsManager"), std::string::npos) << "the scene tree lists the manager";
    EXPECT_EQ(everything.find("K3Y-7f1c9a"), std::string::npos) << "the developer tools show the analytics key";
  }
  platform::analytics::internal::reset();
  platform::log::setStderrEnabled(true);
}

TEST(AnalyticsPanel, KeepsOnlyTheNewestEvents) {
  platform::log::setStderrEnabled(false);
  bdtest::TempDir data{"devtools-analytics-cap"};
  {
    platform::StandardEngine engine{{.dataDir = data.path(), .headless = true}};
    sdk::setConsent(ConsentState::Granted);
    auto* m = platform::Node::create("OrinSDK")->addComponent<OrinAnalyticsManager>();
    // Five events more than the list holds, so e0 to e4 fall out and e5 becomes the front.
    // recentEvents() runs from oldest to newest, the reverse of the panel.
    const size_t n = OrinAnalyticsManager::kRecentEventLimit + 5;
    for (size_t i = 0; i < n; ++i) m->LogEvent("e" + std::to_string(i));
    ASSERT_EQ(m->recentEvents().size(), OrinAnalyticsManager::kRecentEventLimit);
    EXPECT_EQ(m->recentEvents().front().name, "e5");
    EXPECT_EQ(m->recentEvents().back().name, "e" + std::to_string(n - 1));
  }
  platform::log::setStderrEnabled(true);
}
