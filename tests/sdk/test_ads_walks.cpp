// The ads manager's network walks for interstitials and rewarded videos, the banner and native
// rectangle around the cross-promotion interstitial, and late rewarded completions.
#include "tests/sdk/test_ads_fixture.h"

#include "platform/ads/admob.h"
#include "platform/ads/unityads.h"
#include "platform/audio/listener.h"
#include "sdk/ads/cross_promo_interstitial.h"
#include "sdk/consent.h"

using platform::ads::AdKind;
using platform::ads::AdNetwork;
using platform::ads::AdOutcome;

namespace {
// Picks which networks get the identifiers they need to fill. A network switched off here stays in
// the placement's list, so the walk still reaches it and has to move on by itself.
struct Ready {
  bool admob = true;
  bool unity = true;
};

// A configuration with one placement per list; identifiers decide which networks can fill.
std::string config(const std::string& interstitial, const std::string& rewarded, Ready ready,
                   const std::string& extraAdType = "") {
  // The AdMob app, banner and native identifiers are present in every configuration. With admob
  // false the network is therefore known but has no interstitial or rewarded unit, which is what
  // the "ID Empty" rows rely on. These entries also let the appended texts below start with a
  // comma.
  std::string ids = R"("AdmobAppID": "app", "AdmobBannerID": "banner", "AdmobNativeRectID": "native")";
  if (ready.admob) ids += R"(, "AdmobInterstitialID": "inter", "AdmobRewardedID": "rewarded")";
  if (ready.unity) ids += R"(, "UnityAppID": "game")";
  // The two network lists are pasted in as raw JSON arrays, so callers pass text such as ["Admob"]
  // with its brackets. extraAdType lands directly before the "Interstitial" key, so a non-empty
  // value must end with a comma.
  return R"({"OrinLogs": true, "AllEnabled": true, "AdIDs": {)" + ids + R"(}, "AdType": {)" + extraAdType +
         R"("Interstitial": {"placeholder": {"GamePlayFail": {"Network": )" + interstitial + R"(}}},
            "Rewarded": {"placeholder": {"MainMenuRewarded": {"Network": )" + rewarded + R"(}}}}})";
}

std::string shownUnit() {
  auto s = platform::ads::shownAd();
  return s ? s->unit : std::string("<none>");
}

const std::string kAlert = "Alert: Rewarded video not available, Try again later.";
}  // namespace

// The tests share one pattern: configure an SDK, make a request, end the ad through the sandbox
// (closeShownAd for interstitials, finishShownAd with an outcome for rewarded videos), then step
// frames or seconds before checking what was reported or reloaded.
class AdsWalks : public AdsFixture {
 protected:
  // A live cross-promotion interstitial with one app, as after its catalogue arrived.
  CrossPromoInterstitial* crossPromo(bool loaded) {
    // The component lives on a node of its own, not under the SDK's node, so a test that calls
    // this must destroy that node itself.
    auto* n = platform::Node::create("CrossPromoInterstitial");
    auto* c = n->addComponent<CrossPromoInterstitial>();
    c->_isLoaded = loaded;
    c->_crossPromoAppsData = {AppDetails("market://details?id=com.orin.other", nullptr, "com.orin.other")};
    c->maxCount = 2;
    c->currentPackage = "com.orin.other";
    return c;
  }
};

// Being found in the list does not end the walk; showing an ad does. In the first row Facebook is
// logged as found but puts nothing on screen, so the walk goes on to AdMob and "inter" appears. A
// list that runs out leaves the screen empty.
TEST_F(AdsWalks, InterstitialWalkTable) {
  const struct {
    const char* name;
    std::string list;
    Ready ready;
    std::string shown;  // unit or placement on screen afterwards
    std::vector<std::string> logged;
    std::vector<std::string> notLogged;
  } cases[] = {
      {"Facebook first, AdMob ready", R"(["Facebook", "Admob"])", {true, true}, "inter",
       {"ShowInterstitial(): PlaceholderName GamePlayFail Found", "ShowInterstitial(): Adnetwork FACEBOOK Found",
        "ShowInterstitial(): Adnetwork ADMOB Found"},
       {"Adnetwork UNITY"}},
      {"AdMob without unit, Unity ready", R"(["Admob", "Unity"])", {false, true}, "video",
       {"AdmobInterstitial ID Empty", "ShowInterstitial(): Adnetwork UNITY Found"}, {}},
      {"networks without code are passed over", R"(["Vungle", "Mopub", "Applovin", "IronSource", "Admob"])",
       {true, false}, "inter",
       {"ShowInterstitial(): Adnetwork NONE Not Found Write in Json Server File or in Code",
        "ShowInterstitial(): Adnetwork MOPUB Not Found Write in Json Server File or in Code"},
       {"Adnetwork APPLOVIN", "Adnetwork IRONSOURCE"}},
      {"nothing ready: nothing shown", R"(["Unity", "OrinAds"])", {true, false}, "<none>",
       {"Unity Ads ID Empty", "OrinAd Ad not available"}, {}},
      {"empty list", "[]", {true, true}, "<none>", {"ShowInterstitial(): PlaceholderName GamePlayFail Found"}, {"Adnetwork"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* m = configuredSdk(config(c.list, "[]", c.ready));
    // Drops the start-up entries, so both the expected and the forbidden lines speak about this
    // walk alone.
    logs.clear();
    m->ShowInterstitial(PlaceholderName::GamePlayFail);
    EXPECT_EQ(shownUnit(), c.shown);
    for (const auto& l : c.logged) EXPECT_TRUE(logs.contains(managerLine(l))) << l;
    // Searched as a bare fragment, without the manager's prefix, so the text is caught wherever it
    // appears in an entry.
    for (const auto& l : c.notLogged) EXPECT_FALSE(logs.contains(l)) << l;
    endCase();
  }
}

TEST_F(AdsWalks, ShownAdmobInterstitialIsReloadedOneSecondLater) {
  auto* m = configuredSdk(config(R"(["Admob"])", "[]", {true, false}));
  m->ShowInterstitial(PlaceholderName::GamePlayFail);
  ASSERT_EQ(shownUnit(), "inter");
  platform::ads::closeShownAd();
  // Three frames pass the close on to the manager but are far short of the reload delay, so the
  // interstitial must still be unloaded here. The 1.2 seconds that follow take it past the
  // one-second mark.
  engine->stepFrames(3);
  EXPECT_FALSE(m->AM_Interstitial.isLoaded());
  engine->stepSeconds(1.2);
  EXPECT_TRUE(manager->AM_Interstitial.isLoaded());
}

// Caps are off unless the configuration sets them; a capped request shows nothing and says why.
TEST_F(AdsWalks, InterstitialFrequencyCaps) {
  const struct {
    const char* name;
    std::string caps;
    // Even the shortest wait, 2 seconds, is longer than the one-second reload. A missing second ad
    // is therefore the cap's doing and not an unloaded unit.
    double wait;  // seconds between the first interstitial's close and the second request
    bool secondShown;
    std::string logged;
  } cases[] = {
      {"no caps", "", 2, true, ""},
      {"too soon", R"("InterstitialMinSecondsBetween": 10,)", 2, false,
       " s since the last interstitial, InterstitialMinSecondsBetween is 10 s"},
      {"long enough", R"("InterstitialMinSecondsBetween": 10,)", 10.5, true, ""},
      {"one per session", R"("InterstitialMaxPerSession": 1,)", 60, false,
       "capped: 1 interstitials shown this session, InterstitialMaxPerSession is 1"},
      {"a negative cap is no cap", R"("InterstitialMaxPerSession": -1,)", 2, true,
       "\"InterstitialMaxPerSession\" is a number, expected a number of at least 0; treated as missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string json = config(R"(["Admob"])", "[]", {true, false});
    // Position 1 is just after the opening brace, so the cap becomes a top-level key. This is why
    // each non-empty cap text ends with a comma.
    json.insert(1, c.caps);
    auto* m = configuredSdk(json);
    m->ShowInterstitial(PlaceholderName::GamePlayFail);
    ASSERT_EQ(shownUnit(), "inter");
    platform::ads::closeShownAd();
    engine->stepSeconds(c.wait);  // the AdMob interstitial reloads after one second
    // With a minimum of 10 seconds, a wait of 2 is refused and a wait of 10.5 passes. The session
    // cap of 1 still refuses after 60 seconds, because it counts ads and not time.
    manager->ShowInterstitial(PlaceholderName::GamePlayFail);
    EXPECT_EQ(shownUnit(), c.secondShown ? "inter" : "<none>");
    // The log is not cleared between the two requests, so in the uncapped rows this also proves
    // that the first request was not reported as capped. The complaint about a negative cap does
    // not contain this fragment.
    EXPECT_EQ(logs.contains(" capped: "), !c.secondShown);
    if (!c.logged.empty()) {
      EXPECT_TRUE(logs.contains(c.logged)) << c.logged;
    }
    endCase();
  }
}

// Each network hears the user's choice before it starts; only consent without the
// child-directed flag allows personalised ads.
TEST_F(AdsWalks, ConsentAndTheChildFlagReachBothNetworks) {
  const struct {
    ConsentState consent;
    bool child;
    bool personalised;
  } cases[] = {
      {ConsentState::Unknown, false, false},
      {ConsentState::Denied, false, false},
      {ConsentState::Granted, false, true},
      {ConsentState::Granted, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(consentName(c.consent)) + (c.child ? " child" : ""));
    // Both choices are made before the SDK is configured, because the networks must receive them
    // when they start and not as a later correction.
    sdk::setConsent(c.consent);
    sdk::setChildDirected(c.child);
    platform::ads::internal::resetSandbox();  // forget what the calls above told the networks
    resetSandbox();
    configuredSdk(config(R"(["Admob"])", "[]", {true, true}));
    // The configuration gives both networks their identifiers, so both start and must have heard
    // the same answer. Granted consent with the child flag set still yields no personalised ads.
    for (auto privacy : {platform::ads::admob::privacy(), platform::ads::unityads::privacy()}) {
      EXPECT_EQ(privacy.personalisedAds, c.personalised);
      EXPECT_EQ(privacy.childDirected, c.child);
    }
    EXPECT_TRUE(logs.contains(managerLine(std::string("Consent ") + consentName(c.consent))));
    endCase();
  }
}

TEST_F(AdsWalks, UnknownPlacementAndDisabledAdsShowNothing) {
  auto* m = configuredSdk(config(R"(["Admob"])", R"(["Admob"])", {true, true}));
  // The configuration places only GamePlayFail under interstitials, so this request fails at the
  // placement lookup even though AdMob is ready.
  m->ShowInterstitial(PlaceholderName::HomeBtn);
  EXPECT_TRUE(logs.contains(managerLine("ShowInterstitial(): PlaceholderName HomeBtn Not Found Write in Json Server File or in Code")));
  EXPECT_FALSE(platform::ads::shownAd().has_value());

  // Flips the switch on the running manager, so the same ready networks are now refused for this
  // reason alone.
  m->_AllEnabled = false;
  logs.clear();
  int called = 0;
  m->ShowInterstitial(PlaceholderName::GamePlayFail);
  m->ShowRewardedVideo(PlaceholderName::MainMenuRewarded, [&](const std::string&, const std::string&) { ++called; });
  m->showNativeRect();
  // One line for each of the three requests above: interstitial, rewarded video and native
  // rectangle. The log was cleared first, so the count is exact.
  EXPECT_EQ(logs.count(managerLine("Ads are disabled From Server")), 3u);
  EXPECT_FALSE(platform::ads::shownAd().has_value());
  EXPECT_FALSE(logs.contains(kAlert));
  // A refused request must not leave its callback behind, where a later completion could find it.
  EXPECT_FALSE(m->tmpOnRewardedComplete);
}

// Two list entries without a video behave differently here. Facebook lets the walk continue, and a
// walk that reaches the end of its list raises the alert. OrinAds stops the walk at once: with
// ["OrinAds", "Admob"] and AdMob ready, nothing is shown and no alert is raised.
TEST_F(AdsWalks, RewardedWalkTable) {
  const struct {
    const char* name;
    std::string list;
    Ready ready;
    AdOutcome outcome;
    std::string shown;
    int calls;  // completion callbacks after the ad ends
    bool alert;
    std::vector<std::string> logged;
  } cases[] = {
      {"AdMob without unit, Unity finished", R"(["Admob", "Unity"])", {false, true}, AdOutcome::Completed,
       "rewardedVideo", 1, false, {"AdmobRewarded ID Empty", "ShowRewardedVideo(): Adnetwork UNITY Found"}},
      {"Unity skipped", R"(["Unity"])", {false, true}, AdOutcome::Skipped, "rewardedVideo", 0, false, {}},
      {"AdMob earned", R"(["Admob", "Unity"])", {true, true}, AdOutcome::Completed, "rewarded", 1, false,
       {"HandleRewardedAdRewarded event received for 10 coins"}},
      {"OrinAds ends the walk", R"(["OrinAds", "Admob"])", {true, true}, AdOutcome::Completed, "<none>", 0, false,
       {"ShowRewardedVideo(): Adnetwork ORINADS Not Found Write in Json Server File or in Code"}},
      {"Facebook then nothing ready: alert", R"(["Facebook", "Unity"])", {true, false}, AdOutcome::Completed, "<none>",
       0, true, {"ShowRewardedVideo(): Adnetwork FACEBOOK Found", "Unity Ads ID Empty"}},
      {"empty list: alert", "[]", {true, true}, AdOutcome::Completed, "<none>", 0, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* m = configuredSdk(config("[]", c.list, c.ready));
    logs.clear();
    int calls = 0;
    std::string state, tag;
    m->ShowRewardedVideo(PlaceholderName::MainMenuRewarded, [&](const std::string& s, const std::string& t) {
      ++calls;
      state = s;
      tag = t;
    });
    EXPECT_EQ(shownUnit(), c.shown);
    // This runs in every row, including those with nothing on screen, where the expected number of
    // callbacks is 0.
    platform::ads::finishShownAd(c.outcome);
    // The end of a video is reported over the following frames, so the callback count is read only
    // after stepping.
    engine->stepFrames(3);
    EXPECT_EQ(calls, c.calls);
    // The state and tag are the same whichever network played the video, so game code can compare
    // them without knowing the network.
    if (c.calls) {
      EXPECT_EQ(state, "incentivized_result_complete");
      EXPECT_EQ(tag, "Orin_rewardedReceiveReward");
    }
    EXPECT_EQ(logs.contains(kAlert), c.alert);
    for (const auto& l : c.logged) EXPECT_TRUE(logs.contains(managerLine(l))) << l;
    endCase();
  }
}

TEST_F(AdsWalks, OnlyTheLastRewardedCallbackIsCalled) {
  auto* m = configuredSdk(config("[]", R"(["Unity"])", {false, true}));
  int first = 0, second = 0;
  m->ShowRewardedVideo(PlaceholderName::MainMenuRewarded, [&](const std::string&, const std::string&) { ++first; });
  // A skipped video does not call its callback. The second request must replace that callback, or
  // the completion below would pay the first caller as well.
  platform::ads::finishShownAd(AdOutcome::Skipped);
  engine->stepSeconds(1.5);  // the placement is loaded again
  m->ShowRewardedVideo(PlaceholderName::MainMenuRewarded, [&](const std::string&, const std::string&) { ++second; });
  ASSERT_EQ(shownUnit(), "rewardedVideo");
  platform::ads::finishShownAd(AdOutcome::Completed);
  engine->stepFrames(3);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

namespace {
// A reward screen that pays when its video completes, as the game's panels do.
class RewardScreen final : public platform::Behaviour {
  BD_TYPE(RewardScreen)
 public:
  int paid = 0;
  void askForVideo() {
    // The callback holds a weak reference by value instead of the raw this pointer, because the
    // manager can keep the callback longer than the screen lives. Once the screen is destroyed,
    // get() returns null and nothing is paid.
    platform::Ref<RewardScreen> self(this);
    OrinAdsManager::Instance()->ShowRewardedVideo(PlaceholderName::MainMenuRewarded,
                                                  [self](const std::string& state, const std::string&) {
                                                    if (auto* s = self.get(); s && state == "incentivized_result_complete")
                                                      ++s->paid;
                                                  });
  }
};
}  // namespace

TEST_F(AdsWalks, CompletionAfterTheScreenIsGoneFindsItAbsent) {
  for (bool screenGone : {false, true}) {
    SCOPED_TRACE(screenGone ? "screen destroyed while the video plays" : "screen still there");
    configuredSdk(config("[]", R"(["Admob"])", {true, false}));
    auto* node = platform::Node::create("Panel");
    platform::Ref<RewardScreen> screen(node->addComponent<RewardScreen>());
    screen->askForVideo();
    ASSERT_EQ(shownUnit(), "rewarded");
    if (screenGone) {
      platform::destroy(node);
      // The reference is checked after a frame has run, so the destroyed panel is really gone
      // before the video ends.
      engine->step();
      ASSERT_FALSE(screen.get());
    }
    platform::ads::finishShownAd(AdOutcome::Completed);
    engine->stepFrames(3);
    // Expected in both passes. It shows that the reward did reach the manager, so with the screen
    // gone the payment stops in the callback and not because the event was lost.
    EXPECT_TRUE(logs.contains(managerLine("HandleRewardedAdRewarded event received for 10 coins")));
    if (!screenGone) {
      EXPECT_EQ(screen->paid, 1);
    }
    if (auto* s = screen.get()) platform::destroy(s->node());
    // The next pass configures a new SDK, and a manager created while another is alive stands
    // down, so this one has to go first.
    platform::destroy(sdkNode);
    engine->step();
    // Without this, the reward line of the first pass would satisfy the check in the second.
    logs.clear();
  }
}

// From the request to the game's callback, per network and per way a video can end: the audio
// is paused exactly while the video is on screen, the screen is paid at most once per watched
// video, nothing reaches the player as an alert, and the reload lets the next request show.
TEST_F(AdsWalks, RewardedCompletionPathPerNetworkAndOutcome) {
  const struct {
    const char* name;
    std::string list;
    Ready ready;
    bool failsToShow;  // the network takes the request and then cannot play
    AdOutcome outcome;
    int paid;
    std::string logged;
  } cases[] = {
      {"AdMob watched", R"(["Admob"])", {true, false}, false, AdOutcome::Completed, 1,
       "HandleRewardedAdRewarded event received for 10 coins"},
      {"AdMob skipped", R"(["Admob"])", {true, false}, false, AdOutcome::Skipped, 0,
       "HandleRewardedAdClosed event received"},
      {"AdMob broke while playing", R"(["Admob"])", {true, false}, false, AdOutcome::Failed, 0,
       "HandleRewardedAdFailedToShow event received with message: The ad failed while playing"},
      {"AdMob fails to show", R"(["Admob"])", {true, false}, true, AdOutcome::Failed, 0,
       "HandleRewardedAdFailedToShow event received with message: "},
      {"Unity watched", R"(["Unity"])", {false, true}, false, AdOutcome::Completed, 1,
       "Unity Ads: OnUnityAdsDidFinish() rewardedVideoFinished"},
      {"Unity skipped", R"(["Unity"])", {false, true}, false, AdOutcome::Skipped, 0,
       "Unity Ads: OnUnityAdsDidFinish() rewardedVideoSkipped"},
      {"Unity fails to show", R"(["Unity"])", {false, true}, true, AdOutcome::Failed, 0,
       "Unity Ads: OnUnityAdsDidFinish() rewardedVideoFailed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    configuredSdk(config("[]", c.list, c.ready));
    auto* node = platform::Node::create("Panel");
    platform::Ref<RewardScreen> screen(node->addComponent<RewardScreen>());
    // A Failed outcome set before the request makes the show itself fail. "AdMob broke while
    // playing" takes the other route: its video appears and then ends with Failed through
    // finishShownAd.
    if (c.failsToShow) {
      auto s = platform::ads::sandboxSettings();
      s.rewardedOutcome = AdOutcome::Failed;
      platform::ads::setSandboxSettings(s);
    }

    screen->askForVideo();
    const bool onScreen = !c.failsToShow;
    EXPECT_EQ(platform::ads::shownAd().has_value(), onScreen);
    // Checked before any frame is stepped: the pause must take hold within the request itself, and
    // a video that failed to show must not leave the audio paused.
    EXPECT_EQ(platform::AudioListener::pause(), onScreen);
    engine->stepFrames(3);  // the package's opening / start reports arrive
    EXPECT_EQ(platform::AudioListener::pause(), onScreen);
    if (onScreen) platform::ads::finishShownAd(c.outcome);
    engine->stepFrames(3);
    EXPECT_FALSE(platform::AudioListener::pause());
    EXPECT_EQ(screen->paid, c.paid);
    EXPECT_TRUE(logs.contains(managerLine(c.logged))) << c.logged;
    EXPECT_FALSE(logs.contains(kAlert));

    // A second request a moment later finds a reloaded video and pays once more, not twice.
    auto s = platform::ads::sandboxSettings();
    // Sandbox settings stay in force, so the rows that failed to show would fail again without
    // this.
    s.rewardedOutcome = AdOutcome::Completed;
    platform::ads::setSandboxSettings(s);
    engine->stepSeconds(1.5);
    screen->askForVideo();
    ASSERT_TRUE(platform::ads::shownAd().has_value());
    EXPECT_TRUE(platform::AudioListener::pause());
    platform::ads::finishShownAd(AdOutcome::Completed);
    engine->stepFrames(3);
    EXPECT_FALSE(platform::AudioListener::pause());
    // The total is cumulative: a watched first video gives 1 and then 2, a skipped or failed one
    // gives 0 and then 1. A callback left over from the first request would push it higher.
    EXPECT_EQ(screen->paid, c.paid + 1);

    platform::destroy(node);
    endCase();
  }
}

// The amount must appear without an exponent or padding: 1e21 is written out as a 1 and 21 zeros,
// 10 gets no ".0", and 2.5 keeps its fraction.
TEST_F(AdsWalks, RewardAmountIsWrittenInPlainDecimals) {
  const struct {
    double amount;
    const char* text;
  } cases[] = {{10, "10"}, {2.5, "2.5"}, {0.1, "0.1"}, {1e21, "1000000000000000000000"}, {-3, "-3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto* m = configuredSdk(config("[]", R"(["Admob"])", {true, false}));
    auto s = platform::ads::sandboxSettings();
    s.rewardAmount = c.amount;
    s.rewardType = "cash";
    platform::ads::setSandboxSettings(s);
    // A request without a callback is allowed, and the reward is still logged.
    m->ShowRewardedVideo(PlaceholderName::MainMenuRewarded, nullptr);
    platform::ads::finishShownAd(AdOutcome::Completed);
    engine->stepFrames(3);
    EXPECT_TRUE(logs.contains(managerLine(std::string("HandleRewardedAdRewarded event received for ") + c.text + " cash")));
    endCase();
  }
}

TEST_F(AdsWalks, SecondManagerStandsDownThroughTheGate) {
  auto* first = configuredSdk(config("[]", "[]", {true, true}));
  logs.clear();
  auto* other = platform::Node::create("OrinSDK (copy)");
  platform::Ref<OrinAdsManager> second(other->addComponent<OrinAdsManager>());
  engine->step();
  // The newcomer removes itself within one frame, and the first manager remains the instance.
  EXPECT_FALSE(second.get());
  EXPECT_EQ(OrinAdsManager::Instance(), first);
  size_t violations = 0;
  // Counts entries that begin with the message and have error level; exactly one is expected, so a
  // repeated report would fail too.
  for (const auto& e : logs.entries())
    if (e.text.rfind("OrinLogsManager: OrinAdsManager: Violation of Singelton pattern ", 0) == 0 &&
        e.level == platform::log::Level::Error)
      ++violations;
  EXPECT_EQ(violations, 1u);
}

TEST_F(AdsWalks, CompletionAfterTheManagerIsGoneIsDropped) {
  auto* m = configuredSdk(config("[]", R"(["Admob"])", {true, false}));
  int calls = 0;
  m->ShowRewardedVideo(PlaceholderName::MainMenuRewarded, [&](const std::string&, const std::string&) { ++calls; });
  ASSERT_EQ(shownUnit(), "rewarded");
  // The manager goes while its video is still on screen. The counter is still alive, so a count of
  // 0 means the callback was never called.
  platform::destroy(sdkNode);
  engine->step();
  platform::ads::finishShownAd(AdOutcome::Completed);
  engine->stepFrames(3);
  EXPECT_EQ(calls, 0);
}

TEST_F(AdsWalks, CrossPromotionHidesAndRestoresAdmobViewsUnlessTheGameHidThem) {
  // Ends with a comma because config() inserts it directly before the "Interstitial" key.
  const std::string views = R"("BanerAd": {"Enabled": true, "Position": "TopCentre", "Size": "Banner", "Network": ["Admob"]},
      "NativeRect": {"Enabled": true, "Position": "BottomLeft", "Size": "MediumRectangle", "Network": ["Admob"]},)";
  for (bool gameHidNative : {false, true}) {
    SCOPED_TRACE(gameHidNative ? "game hid the native rectangle" : "both views showing");
    // Created already loaded and before the SDK is configured, so OrinAds, first in the list, can
    // take the request ahead of a ready AdMob.
    auto* cross = crossPromo(true);
    platform::Ref<CrossPromoInterstitial> crossRef(cross);
    auto* m = configuredSdk(config(R"(["OrinAds", "Admob"])", "[]", {true, false}, views));
    ASSERT_TRUE(m->bannerView.isVisible());
    ASSERT_TRUE(m->nativeRectView.isVisible());
    if (gameHidNative) m->hideNativeRect();

    m->ShowInterstitial(PlaceholderName::GamePlayFail);
    EXPECT_TRUE(m->_isCrossInterVisible);
    EXPECT_FALSE(m->bannerView.isVisible());
    EXPECT_FALSE(m->nativeRectView.isVisible());
    EXPECT_FALSE(platform::ads::shownAd().has_value());  // no AdMob interstitial on top
    m->showNativeRect();  // while the cross-promotion is up, the rectangle stays off
    EXPECT_FALSE(m->nativeRectView.isVisible());
    // The show request just above came from the game too. Hiding again makes hiding its latest
    // wish, which the restore below has to respect.
    if (gameHidNative) m->hideNativeRect();

    crossRef->hideInterstitial();
    EXPECT_FALSE(m->_isCrossInterVisible);
    // No frame is stepped after the close, so the views must come back within that call. The
    // banner returns in both passes, the rectangle only if the game had not hidden it.
    EXPECT_TRUE(m->bannerView.isVisible());
    EXPECT_EQ(m->nativeRectView.isVisible(), !gameHidNative);

    platform::destroy(crossRef->node());
    platform::destroy(sdkNode);
    engine->step();
  }
}

TEST_F(AdsWalks, UnityFirstBannerIsShownOnlyOnceItsPlacementIsReady) {
  platform::ads::SandboxSettings s = platform::ads::sandboxSettings();
  // Set before the SDK is configured, so the first load of the Unity banner placement already
  // takes two seconds.
  s.latencySeconds = 2;
  platform::ads::setSandboxSettings(s);
  auto* m = configuredSdk(config("[]", "[]", {true, true},
                                 R"("BanerAd": {"Enabled": true, "Position": "BottomRight", "Network": ["Unity", "Admob"]},)"));
  EXPECT_TRUE(m->bannerView.isNull());
  EXPECT_EQ(m->_currentBannerNetwork, AdNetworkName::UNITY);
  EXPECT_TRUE(logs.contains(managerLine("Admob Banner Ad not at No.1 in list")));
  // Asked for too early on purpose. After 1 second nothing is visible; after 2.5 seconds the
  // banner appears without a second call, so the request is remembered until the placement is
  // ready.
  m->showBanner();
  engine->stepSeconds(1);
  EXPECT_FALSE(platform::ads::unityads::banner::isVisible());
  engine->stepSeconds(1.5);
  EXPECT_TRUE(platform::ads::unityads::banner::isVisible());
  m->hideBanner();
  EXPECT_FALSE(platform::ads::unityads::banner::isVisible());
}

TEST_F(AdsWalks, TestModeUsesTheSandboxTestUnits) {
  std::string text = config(R"(["Admob"])", "[]", {true, true});
  // 18 is the length of the text "AllEnabled": true with its quotes. The search needs the exact
  // spacing config() writes; if it finds nothing, replace throws std::out_of_range.
  text.replace(text.find(R"("AllEnabled": true)"), 18, R"("AllEnabled": true, "TestMode": true)");
  auto* m = configuredSdk(text);
  // The configuration also names its own app, interstitial and rewarded identifiers, so these
  // checks show that test mode overrides them. Unity is switched by a flag instead.
  EXPECT_EQ(m->_orinAdNetworkIDS._admobAppID, std::optional<std::string>(OrinConstants::ADMOB_TEST_APP_ID));
  EXPECT_EQ(m->AM_Interstitial.unitId(), OrinConstants::ADMOB_TEST_INTERSTITIAL_ID);
  EXPECT_EQ(m->AM_rewardedAd.unitId(), OrinConstants::ADMOB_TEST_REWARDED_ID);
  EXPECT_TRUE(platform::ads::unityads::isTestMode());
}
