// Failed ad loads with and without the configuration's "RetryFailedLoads": when each network's
// load is asked for again, how the wait grows, and that a load that succeeds starts it over.
#include <string>
#include <vector>

#include "tests/sdk/test_ads_fixture.h"

namespace {

std::string configuration(const char* retryKey) {
  return std::string(R"({"OrinLogs": true, "AllEnabled": true, "TestMode": false, )") + retryKey +
         R"("AdIDs": {"AdmobAppID": "app", "AdmobInterstitialID": "inter", "AdmobRewardedID": "rew",
                     "UnityAppID": "unity"},
            "AdType": {"BanerAd": {"Enabled": false}, "NativeRect": {"Enabled": false},
                       "Interstitial": {"placeholder": {"PauseBtn": {"Network": ["Admob", "Unity"]}}},
                       "Rewarded": {"placeholder": {"MainMenuRewarded": {"Network": ["Admob", "Unity"]}}}}})";
}

// Load requests so far of each retried ad, as the sandbox logs them.
struct Loads {
  size_t interstitial, rewarded, unityVideo, unityRewarded;
  bool operator==(const Loads&) const = default;
};

void PrintTo(const Loads& l, std::ostream* os) {
  *os << "{" << l.interstitial << ", " << l.rewarded << ", " << l.unityVideo << ", " << l.unityRewarded << "}";
}

class AdsRetries : public AdsFixture {
 protected:
  void failEveryLoad(bool fail) {
    auto s = platform::ads::sandboxSettings();
    s.failRate = fail ? 1.0 : 0.0;
    platform::ads::setSandboxSettings(s);
  }
  Loads loads() const {
    return {endingWith("AdMob interstitial \"inter\": load"), endingWith("AdMob rewarded \"rew\": load"),
            endingWith("UnityAds load(\"video\")"), endingWith("UnityAds load(\"rewardedVideo\")")};
  }
  size_t endingWith(std::string_view tail) const {
    size_t n = 0;
    for (const auto& e : logs.entries()) n += e.text.ends_with(tail);
    return n;
  }
  // Headless frames are 1/60 s of the unscaled clock, which the retry waits and sandbox follow.
  void stepSeconds(double seconds) { engine->stepFrames(static_cast<int>(seconds * 60.0 + 0.5)); }
};

TEST(AdsRetryDelay, DoublesFromOneSecondUpToSixtyFour) {
  const std::vector<std::pair<int, double>> table = {{1, 1}, {2, 2}, {3, 4}, {4, 8}, {5, 16}, {6, 32},
                                                     {7, 64}, {8, 64}, {30, 64}, {1000, 64}};
  for (const auto& [failures, seconds] : table) EXPECT_EQ(OrinAdsManager::retryDelaySeconds(failures), seconds) << failures;
}

TEST_F(AdsRetries, FailedLoadsAreRetriedOnlyWhenTheConfigurationAsks) {
  struct Case {
    const char* name;
    const char* key;
    Loads afterOneMinute;  // every load failing for 60 s (+ the first frames)
  };
  // With retries: the first load, then retries after 1, 2, 4, 8, 16 s (31 s) and 32 s (63 s,
  // not reached yet): six loads of each.
  const Case cases[] = {
      {"no key: as before, one load each", "", {1, 1, 1, 1}},
      {"key false", R"("RetryFailedLoads": false, )", {1, 1, 1, 1}},
      {"key true", R"("RetryFailedLoads": true, )", {6, 6, 6, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    failEveryLoad(true);
    auto* m = configuredSdk(configuration(c.key));
    ASSERT_NE(m, nullptr);
    stepSeconds(60);
    EXPECT_EQ(loads(), c.afterOneMinute);
    endCase();
  }
}

TEST_F(AdsRetries, WaitGrowsToSixtyFourSecondsAndALoadThatSucceedsStartsItOver) {
  failEveryLoad(true);
  configuredSdk(configuration(R"("RetryFailedLoads": true, )"));
  stepSeconds(1 + 2 + 4 + 8 + 16 + 32 + 64 + 64 + 1);  // eight retries
  EXPECT_EQ(loads().interstitial, 9u);
  EXPECT_EQ(logs.count("AdMob interstitial failed to load (8 failures in a row); retrying in 64 s"), 1u);
  EXPECT_EQ(logs.count("AdMob interstitial failed to load (7 failures in a row); retrying in 64 s"), 1u);

  // The network fills again: the next retry loads, and the count starts over.
  failEveryLoad(false);
  stepSeconds(65);
  ASSERT_TRUE(manager->AM_Interstitial.isLoaded());
  EXPECT_EQ(loads().interstitial, 10u);

  // Shown and closed, the interstitial is loaded again a second later; that load fails and the
  // first retry waits 1 s again.
  failEveryLoad(true);
  logs.clear();
  manager->ShowInterstitial(PlaceholderName::PauseBtn);
  platform::ads::finishShownAd(platform::ads::AdOutcome::Completed);
  stepSeconds(1.5);
  EXPECT_EQ(logs.count("AdMob interstitial failed to load (1 failure in a row); retrying in 1 s"), 1u);
  stepSeconds(1);
  EXPECT_EQ(loads().interstitial, 2u);
}

}  // namespace
