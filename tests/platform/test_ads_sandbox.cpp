// The ads sandbox behind the two ad-network packages: timing of loads, failure rates, the
// never-synchronous callback rule, the audio pause around full-screen ads, rewarded outcomes,
// banners, destroyed ads and the settings text.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/admob.h"
#include "platform/ads/sandbox.h"
#include "platform/ads/unityads.h"
#include "platform/audio/listener.h"
#include "platform/core/application.h"
#include "platform/core/frame_services.h"
#include "platform/runtime/runtime.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"

namespace ads = platform::ads;
namespace admob = platform::ads::admob;
namespace unityads = platform::ads::unityads;

namespace {

// Runs the ads sandbox against a clock that the test moves by hand, so loads and automatic closing
// fall due at exact moments. A frame first notices that something is due and posts its report, and
// the callback runs in a later frame. The watch helpers write callbacks into events_ as strings,
// and comparing that whole list checks order and number together. A new engine or a reset gives a
// fresh sandbox, after which the test clock has to be installed again and the networks initialised
// before they can load.
class AdsSandboxTest : public ::testing::Test {
 public:
  void SetUp() override {
    platform::log::setStderrEnabled(false);
    // The engine comes first because building it starts a fresh sandbox; the clock and settings
    // below must be given to that one.
    configureHeadless(true);
    ads::setSandboxClock([this] { return clock_; });
    ads::SandboxSettings s;
    s.autoCloseSeconds = -1.0;  // tests close ads themselves unless a case says otherwise
    ads::setSandboxSettings(s);
  }
  // A fresh sandbox inside one test (table rows): the reset also drops the test clock.
  void resetAll() {
    ads::internal::resetSandbox();
    ads::setSandboxClock([this] { return clock_; });
    // Restores the rule from SetUp that an ad stays until the test closes it.
    settings("autoCloseSeconds=never");
  }
  void TearDown() override {
    // The engine goes while log output is still off, so its shutdown messages stay out of the test
    // output.
    engine_.reset();
    platform::log::setStderrEnabled(true);
  }

  // A new run with a fresh sandbox, windowed or headless.
  void configureHeadless(bool headless) {
    // Destroying the old engine first keeps two from existing at once; the assignment alone would
    // build the new one before it freed the old.
    engine_.reset();
    engine_ = platform::makeEngine({.dataDir = std::filesystem::temp_directory_path() / "ads-sandbox-test",
                                    .headless = headless},
                                   {.persistentPrefs = false});
  }
  void step(int frames = 1) { engine_->stepFrames(frames); }
  // Lets `seconds` of sandbox time pass, then runs two frames: one for the pump to see the due
  // event, one for the posted callback.
  void pass(double seconds) {
    // With 0 the clock stands still and only the two frames run, which is all that a load without
    // latency needs.
    clock_ += seconds;
    step(2);
  }
  void settings(const std::string& text) {
    // Starting from the current settings means that keys missing from the text keep their values.
    ads::SandboxSettings s = ads::sandboxSettings();
    auto err = ads::parseSandboxSettings(text, s);
    // A failed assertion leaves only this helper, so the test goes on with its old settings.
    ASSERT_FALSE(err) << *err;
    ads::setSandboxSettings(s);
  }

  // Records events of ads as short strings.
  void watch(admob::InterstitialAd& ad) {
    ad.onAdLoaded().add([this](const admob::AdLoadedArgs&) { events_.push_back("loaded"); });
    ad.onAdFailedToLoad().add([this](const admob::AdErrorArgs&) { events_.push_back("failedToLoad"); });
    ad.onAdOpening().add([this] { events_.push_back("opening"); });
    ad.onAdClosed().add([this] { events_.push_back("closed"); });
  }
  // A rewarded ad reports two things more than an interstitial: a show that failed and the reward
  // earned.
  void watch(admob::RewardedAd& ad) {
    ad.onAdLoaded().add([this](const admob::AdLoadedArgs&) { events_.push_back("loaded"); });
    ad.onAdFailedToLoad().add([this](const admob::AdErrorArgs&) { events_.push_back("failedToLoad"); });
    ad.onAdOpening().add([this] { events_.push_back("opening"); });
    ad.onAdFailedToShow().add([this](const admob::AdErrorArgs&) { events_.push_back("failedToShow"); });
    ad.onUserEarnedReward().add([this](const admob::Reward& r) {
      // The amount is cut to a whole number, so 7 gems read as "reward 7 gems".
      events_.push_back("reward " + std::to_string(static_cast<int>(r.amount)) + " " + r.type);
    });
    ad.onAdClosed().add([this] { events_.push_back("closed"); });
  }
  // The listener belongs to the whole network, not to one ad, so the strings name the placement.
  // It stays registered until a reset; calling this twice without one would record each report
  // twice.
  void watchUnity() {
    unityads::Listener l;
    l.onReady = [this](const std::string& p) { events_.push_back("ready " + p); };
    l.onDidError = [this](const std::string&) { events_.push_back("error"); };
    l.onDidStart = [this](const std::string& p) { events_.push_back("start " + p); };
    l.onDidFinish = [this](const std::string& p, unityads::ShowResult r) {
      events_.push_back("finish " + p + " " + std::string(unityads::showResultName(r)));
    };
    unityads::addListener(std::move(l));
  }

  // Sandbox time in seconds. The installed lambda reads it afresh on each call, so adding to it is
  // all it takes to let time pass.
  double clock_ = 1000.0;
  std::unique_ptr<platform::Engine> engine_;
  std::vector<std::string> events_;
  std::vector<std::shared_ptr<void>> keep_;  // ads a table row must keep alive
  // Log entries are collected here even though output to stderr is off, so tests can look for
  // messages.
  platform::log::Capture capture_;
};

using Events = std::vector<std::string>;

TEST_F(AdsSandboxTest, LoadCompletesAfterItsLatencyAndReportsInALaterFrame) {
  settings("latencySeconds=0.5");
  admob::initialize("app");
  admob::InterstitialAd ad("inter-unit");
  watch(ad);
  ad.load({});
  EXPECT_FALSE(ad.isLoaded());
  step(5);  // frames alone never complete a load
  EXPECT_FALSE(ad.isLoaded());
  // At 0.49 s the load of 0.5 s is not yet due; the 0.02 added below brings it to 0.51.
  clock_ += 0.49;
  step(3);
  EXPECT_FALSE(ad.isLoaded());
  EXPECT_TRUE(events_.empty());
  clock_ += 0.02;
  step();  // the pump sees the load done...
  EXPECT_TRUE(ad.isLoaded());
  EXPECT_TRUE(events_.empty());  // ...and its callback waits for the next frame
  step();
  EXPECT_EQ(events_, Events{"loaded"});
  step(3);
  EXPECT_EQ(events_, Events{"loaded"});  // once
  EXPECT_TRUE(capture_.contains("AdsSandbox: AdMob interstitial \"inter-unit\": load"));
}

TEST_F(AdsSandboxTest, FailRateDecidesLoadsDeterministicallyFromTheSeed) {
  admob::initialize("app");
  // Applying the settings again restarts the random sequence, which is why a second run with the
  // same seed can be compared letter by letter.
  auto runLoads = [&](const std::string& text) {
    settings(text);
    std::string pattern;
    for (int i = 0; i < 40; ++i) {
      admob::RewardedAd ad("r");
      ad.load({});
      // One second is longer than the default latency, so by now each load has either succeeded or
      // failed.
      pass(1.0);
      pattern += ad.isLoaded() ? 'L' : 'F';
    }
    return pattern;
  };
  struct Case {
    const char* text;
    char only;  // every load ends this way, or 0 for a mix
  };
  for (const Case& c : {Case{"failRate=0,seed=3", 'L'}, Case{"failRate=1.0,seed=3", 'F'}, Case{"failRate=0.5,seed=9", 0}}) {
    SCOPED_TRACE(c.text);
    const std::string first = runLoads(c.text);
    const std::string again = runLoads(c.text);
    EXPECT_EQ(first, again) << "the same seed must give the same sequence";
    if (c.only) {
      EXPECT_EQ(first, std::string(40, c.only));
    } else {
      // A rate of one half must give both outcomes within the 40 loads. The seed is fixed, so this
      // does not vary between runs.
      EXPECT_NE(first.find('L'), std::string::npos);
      EXPECT_NE(first.find('F'), std::string::npos);
    }
  }
}

TEST_F(AdsSandboxTest, FailedLoadsReportTheirFailureOnEveryNetwork) {
  settings("failRate=1,latencySeconds=0.2");
  admob::initialize("app");
  unityads::initialize("game", true);
  watchUnity();
  admob::InterstitialAd inter("i");
  admob::RewardedAd rewarded("r");
  admob::BannerView banner("b", admob::AdSize::Banner, admob::AdPosition::Bottom);
  watch(inter);
  watch(rewarded);
  inter.load({});
  rewarded.load({});
  banner.load({});
  unityads::load("video");
  pass(0.3);
  // The reports come in the order of the load calls. The banner is not watched, so its failure
  // shows only in the empty list of visible banners.
  EXPECT_EQ(events_, (Events{"failedToLoad", "failedToLoad", "error"}));
  EXPECT_FALSE(inter.isLoaded());
  EXPECT_FALSE(rewarded.isLoaded());
  EXPECT_FALSE(unityads::isReady("video"));
  EXPECT_TRUE(ads::visibleBanners().empty());
}

// Each action leads to exactly one report; none may arrive inside the call itself.
TEST_F(AdsSandboxTest, CallbacksNeverArriveInsideTheCallThatCausedThem) {
  struct Case {
    const char* name;
    std::function<void(AdsSandboxTest&)> act;
    const char* report;
  };
  // In each row the result is already known during the call, because the request is refused or has
  // no latency. These are the cases where a direct callback would be easiest to let slip in.
  const std::vector<Case> cases = {
      {"load before initialise", [](AdsSandboxTest& t) {
         auto ad = std::make_shared<admob::InterstitialAd>("i");
         t.watch(*ad);
         ad->load({});
         // Without this the last handle would go when the lambda returns, and a dropped ad gets no
         // callbacks, so the expected report would never come.
         t.keep_.push_back(ad);
       }, "failedToLoad"},
      {"rewarded show while unloaded", [](AdsSandboxTest& t) {
         admob::initialize("app");
         auto ad = std::make_shared<admob::RewardedAd>("r");
         t.watch(*ad);
         ad->show();
         t.keep_.push_back(ad);
       }, "failedToShow"},
      {"unity show while not ready", [](AdsSandboxTest& t) {
         unityads::initialize("g", false);
         t.watchUnity();
         unityads::show("rewardedVideo");
       }, "finish rewardedVideo Failed"},
      {"unity load before initialise", [](AdsSandboxTest& t) {
         t.watchUnity();
         unityads::load("video");
       }, "error"},
      {"zero latency load", [](AdsSandboxTest& t) {
         t.settings("latencySeconds=0");
         admob::initialize("app");
         auto ad = std::make_shared<admob::InterstitialAd>("i");
         t.watch(*ad);
         ad->load({});
         t.keep_.push_back(ad);
       }, "loaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Besides the settings, the reset removes the Unity listener and initialisation of earlier
    // rows; the rows that test a load before initialising depend on that.
    resetAll();
    events_.clear();
    keep_.clear();
    c.act(*this);
    // No frame has run since the action, so an event found here must have come from inside the
    // call.
    EXPECT_TRUE(events_.empty());
    step(3);
    EXPECT_EQ(events_, Events{c.report});
  }
}

TEST_F(AdsSandboxTest, FullScreenAdsPauseAudioWhileOnScreenOnly) {
  settings("latencySeconds=0");
  admob::initialize("app");
  unityads::initialize("g", false);
  struct Case {
    const char* name;
    // Returns the handle that keeps the ad alive for the row. Unity placements are addressed by
    // name and have none, hence the null pointer.
    std::function<std::shared_ptr<void>()> loadAndShow;
    ads::ShownAd expected;
  };
  const std::vector<Case> cases = {
      {"admob interstitial", [&]() -> std::shared_ptr<void> {
         auto ad = std::make_shared<admob::InterstitialAd>("inter");
         ad->load({});
         pass(0);
         ad->show();
         return ad;
       }, {ads::AdNetwork::AdMob, ads::AdKind::Interstitial, "inter"}},
      {"admob rewarded", [&]() -> std::shared_ptr<void> {
         auto ad = std::make_shared<admob::RewardedAd>("rew");
         ad->load({});
         pass(0);
         ad->show();
         return ad;
       }, {ads::AdNetwork::AdMob, ads::AdKind::Rewarded, "rew"}},
      {"unity placement", [&]() -> std::shared_ptr<void> {
         unityads::load("rewardedVideo");
         pass(0);
         unityads::show("rewardedVideo");
         return nullptr;
       }, {ads::AdNetwork::UnityAds, ads::AdKind::UnityPlacement, "rewardedVideo"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // From the second row on this also confirms that closing the previous ad let the audio resume.
    ASSERT_FALSE(platform::AudioListener::pause());
    auto keep = c.loadAndShow();
    // No frame lies between show and this check: the pause begins with the call itself.
    EXPECT_TRUE(platform::AudioListener::pause());
    auto shown = ads::shownAd();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->network, c.expected.network);
    EXPECT_EQ(shown->kind, c.expected.kind);
    EXPECT_EQ(shown->unit, c.expected.unit);
    // On screen it is a node of the overlay canvas too, naming the same ad.
    platform::Node* node = platform::SceneManager::findNode("/Overlay/Ad");
    ASSERT_NE(node, nullptr);
    auto* about = node->getComponent<ads::SandboxAdScreen>();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->network, ads::networkName(c.expected.network));
    EXPECT_EQ(about->kind, ads::kindName(c.expected.kind));
    EXPECT_EQ(about->unit, c.expected.unit);
    pass(60);  // stays until closed (auto-close is off here)
    EXPECT_TRUE(platform::AudioListener::pause());
    EXPECT_TRUE(ads::closeShownAd());
    EXPECT_FALSE(platform::AudioListener::pause());
    // Closing works at once and reports whether there was an ad to close, so a second call returns
    // false. Only the overlay node needs another frame to go.
    EXPECT_FALSE(ads::shownAd());
    EXPECT_FALSE(ads::closeShownAd());
    step();
    EXPECT_EQ(platform::SceneManager::findNode("/Overlay/Ad"), nullptr) << "the node leaves with the ad";
  }
}

// The ad covers the game: a press on a button below does not reach it, and the ad's own Close
// control, pressed as a person would, closes it.
// A keyboard or a pad reaches the ad's Close: it takes the focus from the game's buttons below,
// Esc (the pad's B) closes the ad, and the focus goes back to the game's button.
TEST_F(AdsSandboxTest, TheAdsCloseButtonTakesTheFocusAndEscClosesIt) {
  settings("latencySeconds=0");
  admob::initialize("app");
  platform::Node* canvas = platform::Node::create("Canvas");
  platform::addRectTransform(canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1920, 1080});
  platform::Node* play = platform::Node::create("Play", canvas);
  platform::addRectTransform(play, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 100});
  play->addComponent<platform::Image>();
  auto* playButton = play->addComponent<platform::Button>();
  // The button gets the focus only when a frame has run over the new nodes.
  step();
  auto& focus = engine_->module<platform::UiModule>()->focus();
  ASSERT_EQ(focus.focused(), playButton);

  admob::InterstitialAd ad("inter");
  ad.load({});
  pass(0);
  ad.show();
  // The ad counts as shown already, but its overlay nodes and the change of focus come with this
  // frame.
  step();
  const platform::Button* focused = focus.focused();
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused->node()->path(), "/Overlay/Ad/Close");
  ASSERT_EQ(focus.candidates().size(), 1u) << "only the Close button can be reached over the game";
  auto& input = *engine_->module<platform::InputModule>();
  // The key is held down over two frames and then let go, as a real press would be.
  input.setKey("escape", true);
  step(2);
  input.setKey("escape", false);
  EXPECT_FALSE(ads::shownAd());
  // The focus returns to the game's button one frame after the ad has gone.
  step();
  EXPECT_EQ(focus.focused(), playButton);
}

TEST_F(AdsSandboxTest, TheAdNodeCoversTheGameAndItsCloseControlClosesIt) {
  settings("latencySeconds=0");
  admob::initialize("app");
  platform::Node* canvas = platform::Node::create("Canvas");
  platform::addRectTransform(canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1920, 1080});
  platform::Node* play = platform::Node::create("Play", canvas);
  platform::addRectTransform(play, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 100});
  play->addComponent<platform::Image>();
  int plays = 0;
  play->addComponent<platform::Button>()->addListener([&plays] { ++plays; });

  admob::InterstitialAd ad("inter");
  watch(ad);
  ad.load({});
  pass(0);
  ad.show();
  step();
  auto& ui = *engine_->module<platform::UiModule>();
  // The tap is aimed at a node and gives back a number, under which its outcome can be fetched
  // after the next frame. The pointer press that follows tests the same cover by screen position.
  const uint64_t tap = ui.tap(play);
  // The canvas is 1920 by 1080 and the button is centred on it, so (960, 540) is the button's
  // middle.
  ui.pointerDown({960, 540});
  ui.pointerUp({960, 540});
  step();
  platform::TapOutcome outcome;
  ASSERT_TRUE(ui.takeTapOutcome(tap, outcome));
  // The outcome tells what lay on top, which must be part of the ad; finding the prefix at
  // position 0 means the path starts with it.
  EXPECT_EQ(outcome.result, platform::TapOutcome::Result::Covered);
  EXPECT_EQ(outcome.topPath.rfind("/Overlay/Ad", 0), 0u) << outcome.topPath;
  EXPECT_EQ(plays, 0);
  ASSERT_TRUE(ads::shownAd());

  platform::Rect close;
  ASSERT_TRUE(ui.rectOf(*platform::SceneManager::findNode("/Overlay/Ad/Close"), close));
  ui.pointerDown(close.center());
  ui.pointerUp(close.center());
  // One frame handles the press and closes the ad, and the next delivers the closed report.
  step(2);
  EXPECT_FALSE(ads::shownAd());
  EXPECT_EQ(events_, (Events{"loaded", "opening", "closed"}));
  EXPECT_EQ(platform::SceneManager::findNode("/Overlay/Ad"), nullptr);
  // The same press as before now counts, so it was the ad that stopped it and not the place
  // pressed.
  ui.pointerDown({960, 540});
  ui.pointerUp({960, 540});
  step();
  EXPECT_EQ(plays, 1) << "with the ad gone the button is reached";
}

// An ad that closes by itself counts its seconds down on screen; one the player must close
// shows no countdown.
TEST_F(AdsSandboxTest, ASelfClosingAdCountsDownItsSeconds) {
  // Looks the node up anew each time, since it may be missing or may have left with its ad.
  const auto countdown = [] { return platform::SceneManager::findNode("/Overlay/Ad/Countdown"); };
  settings("latencySeconds=0,autoCloseSeconds=3");
  admob::initialize("app");
  admob::InterstitialAd ad("inter");
  watch(ad);
  ad.load({});
  pass(0);
  ad.show();
  step();
  ASSERT_NE(countdown(), nullptr);
  EXPECT_EQ(countdown()->getComponent<platform::Text>()->text, "Closes in 3 s");
  pass(1.2);
  // 1.2 of the 3 seconds are gone; the 1.8 left are shown as 2.
  EXPECT_EQ(countdown()->getComponent<platform::Text>()->text, "Closes in 2 s");
  // This brings the total to 3.2 s, past the closing time.
  pass(2);
  EXPECT_FALSE(ads::shownAd());
  EXPECT_EQ(events_, (Events{"loaded", "opening", "closed"}));

  // The second half needs a fresh sandbox, including the call to initialize.
  resetAll();
  settings("latencySeconds=0,autoCloseSeconds=never");
  admob::initialize("app");
  admob::InterstitialAd held("inter");
  held.load({});
  pass(0);
  held.show();
  step();
  ASSERT_TRUE(ads::shownAd());
  EXPECT_EQ(countdown(), nullptr);
}

TEST_F(AdsSandboxTest, RewardedOutcomesMapToEachNetworksEvents) {
  struct Case {
    const char* outcome;
    Events admob;
    Events unity;
    // A show set to fail never reaches the screen, so it neither pauses the audio nor reports an
    // opening.
    bool everOnScreen;
  };
  const std::vector<Case> cases = {
      {"completed", {"opening", "reward 7 gems", "closed"}, {"start rewardedVideo", "finish rewardedVideo Finished"}, true},
      {"skipped", {"opening", "closed"}, {"start rewardedVideo", "finish rewardedVideo Skipped"}, true},
      {"failed", {"failedToShow"}, {"finish rewardedVideo Failed"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    resetAll();
    settings(std::string("latencySeconds=0,autoCloseSeconds=2,rewardAmount=7,rewardType=gems,rewardedOutcome=") +
             c.outcome);
    admob::initialize("app");
    unityads::initialize("g", true);
    watchUnity();

    admob::RewardedAd ad("r");
    watch(ad);
    ad.load({});
    pass(0);
    // Forgets the loaded report, so that the lists contain only what the show itself caused.
    events_.clear();
    ad.show();
    step(2);
    EXPECT_EQ(ads::shownAd().has_value(), c.everOnScreen);
    EXPECT_EQ(platform::AudioListener::pause(), c.everOnScreen);
    // Exactly the configured two seconds: an ad closes when its time is reached, not only when it
    // is exceeded.
    pass(2.0);  // auto-close
    step(2);
    EXPECT_EQ(events_, c.admob);
    EXPECT_FALSE(platform::AudioListener::pause());

    // The Unity half starts after the AdMob ad has gone, because only one full-screen ad can be up
    // at a time.
    unityads::load("rewardedVideo");
    pass(0);
    events_.clear();
    unityads::show("rewardedVideo");
    step(2);
    EXPECT_EQ(ads::shownAd().has_value(), c.everOnScreen);
    pass(2.0);
    step(2);
    // Unity reports the outcome in a single finish event, where AdMob sends a reward and a closed
    // event separately.
    EXPECT_EQ(events_, c.unity);
    EXPECT_FALSE(ads::shownAd());
    // This holds for the failed row too: a show that fails still uses up the Unity placement.
    EXPECT_FALSE(unityads::isReady("rewardedVideo")) << "one load serves one show";
  }
}

TEST_F(AdsSandboxTest, PersonDrivesTheAdInAWindowAndAutoCloseFollowsTheMode) {
  // A window: the ad waits for the person, who skips it.
  configureHeadless(false);
  // The new engine brought a fresh sandbox, so the test clock must be set once more before
  // anything is loaded.
  ads::setSandboxClock([this] { return clock_; });
  // With auto the mode decides: a window waits for the person, a headless run closes the ad after
  // a second.
  settings("latencySeconds=0,autoCloseSeconds=auto");
  admob::initialize("app");
  {
    // The inner block ends this ad's life before the engine it belongs to is replaced.
    admob::RewardedAd ad("r");
    watch(ad);
    ad.load({});
    pass(0);
    ad.show();
    pass(30);
    ASSERT_TRUE(ads::shownAd());
    // Ends the ad as a person skipping it would, so closed arrives without a reward.
    EXPECT_TRUE(ads::finishShownAd(ads::AdOutcome::Skipped));
    step(2);
    EXPECT_EQ(events_, (Events{"loaded", "opening", "closed"}));
  }

  // Headless: closed after one second, with the configured outcome.
  configureHeadless(true);
  ads::setSandboxClock([this] { return clock_; });
  settings("latencySeconds=0,autoCloseSeconds=auto");
  admob::initialize("app");
  events_.clear();
  admob::RewardedAd ad("r");
  watch(ad);
  ad.load({});
  pass(0);
  ad.show();
  pass(0.9);
  EXPECT_TRUE(ads::shownAd());
  // 0.9 s was too early; 1.1 s is past the one second.
  pass(0.2);
  step();
  EXPECT_FALSE(ads::shownAd());
  // No outcome or reward was configured here, so the defaults apply: a completed view worth 10
  // coins.
  EXPECT_EQ(events_, (Events{"loaded", "opening", "reward 10 coins", "closed"}));
}

TEST_F(AdsSandboxTest, OnlyOneFullScreenAdIsOnScreenAtATime) {
  settings("latencySeconds=0");
  admob::initialize("app");
  admob::InterstitialAd inter("i");
  admob::RewardedAd rewarded("r");
  // Only the rewarded ad is watched, so the single event expected below must come from its refused
  // show.
  watch(rewarded);
  inter.load({});
  rewarded.load({});
  pass(0);
  events_.clear();
  inter.show();
  rewarded.show();
  step(2);
  EXPECT_EQ(ads::shownAd()->unit, "i");
  EXPECT_EQ(events_, Events{"failedToShow"});
  EXPECT_TRUE(rewarded.isLoaded()) << "a refused show must not use up the loaded ad";
}

TEST_F(AdsSandboxTest, BannersShowHideAndDestroy) {
  settings("latencySeconds=0.5");
  admob::initialize("app");
  admob::BannerView top("top-unit", admob::AdSize::SmartBanner, admob::AdPosition::Top);
  admob::BannerView rect("rect-unit", admob::AdSize::MediumRectangle, admob::AdPosition::BottomRight);
  rect.hide();  // hidden before it loads: stays hidden once loaded
  top.load({});
  rect.load({});
  EXPECT_TRUE(ads::visibleBanners().empty());
  // 0.6 s is past the latency of 0.5 s, so both banners are loaded, but only the one not hidden
  // counts as visible.
  pass(0.6);
  auto visible = ads::visibleBanners();
  ASSERT_EQ(visible.size(), 1u);
  EXPECT_EQ(visible[0].unit, "top-unit");
  // A smart banner takes the full width, so the test checks its height and this flag instead of a
  // fixed width.
  EXPECT_TRUE(visible[0].fullWidth);
  EXPECT_EQ(visible[0].height, 50);
  EXPECT_EQ(visible[0].position, ads::ScreenPosition::Top);

  rect.show();
  top.hide();
  // The list is read again without a frame in between, since show and hide take effect at once.
  visible = ads::visibleBanners();
  ASSERT_EQ(visible.size(), 1u);
  EXPECT_EQ(visible[0].unit, "rect-unit");
  EXPECT_EQ(visible[0].width, 300);
  EXPECT_EQ(visible[0].height, 250);
  EXPECT_EQ(visible[0].position, ads::ScreenPosition::BottomRight);

  rect.destroy();
  rect.show();  // a destroyed view stays gone
  EXPECT_TRUE(ads::visibleBanners().empty());
  // This banner was only hidden, not destroyed, so it comes back without a new load.
  top.show();
  EXPECT_EQ(ads::visibleBanners().size(), 1u);
  {
    admob::BannerView dropped("dropped", admob::AdSize::Banner, admob::AdPosition::Bottom);
    dropped.load({});
    pass(0.6);
    // The banner shown again above is the first of the two, the new one the second. Only the new
    // one goes at the end of the block.
    EXPECT_EQ(ads::visibleBanners().size(), 2u);
  }
  EXPECT_EQ(ads::visibleBanners().size(), 1u) << "a view whose last handle is gone is off screen";
}

// In a window the visible banners are drawn where their position puts them; hidden ones go.
TEST_F(AdsSandboxTest, VisibleBannersAreDrawnAtTheirPositionInAWindow) {
  configureHeadless(false);
  ads::setSandboxClock([this] { return clock_; });
  settings("latencySeconds=0,autoCloseSeconds=never");
  admob::initialize("app");
  admob::BannerView rect("rect-unit", admob::AdSize::MediumRectangle, admob::AdPosition::BottomLeft);
  rect.load({});
  pass(0);
  // Loading is done after pass; this further frame draws the banner's nodes.
  step();
  auto* box = platform::SceneManager::findNode("/Overlay/Banners/Banner0");
  ASSERT_NE(box, nullptr);
  auto& ui = *engine_->module<platform::UiModule>();
  platform::Rect r;
  ASSERT_TRUE(ui.rectOf(*box, r));
  EXPECT_NEAR(r.min.x, 0, 0.5);
  EXPECT_NEAR(r.min.y, 0, 0.5) << "at the bottom (screen y grows upwards)";
  // The size on screen may be scaled, so only the proportion of 300 to 250, or 1.2, is checked.
  EXPECT_NEAR(r.size().x / r.size().y, 300.0 / 250.0, 0.01);
  auto* label = platform::SceneManager::findNode("/Overlay/Banners/Banner0/Label");
  ASSERT_NE(label, nullptr);
  EXPECT_NE(label->getComponent<platform::Text>()->text.find("rect-unit"), std::string::npos);

  admob::InterstitialAd ad("inter");
  ad.load({});
  pass(0);
  ad.show();
  step();
  // The parent node of the banners is absent as long as the ad covers the screen, and it returns
  // in the frame after the ad closes.
  EXPECT_EQ(platform::SceneManager::findNode("/Overlay/Banners"), nullptr) << "under the full-screen ad";
  ads::closeShownAd();
  step();
  EXPECT_NE(platform::SceneManager::findNode("/Overlay/Banners/Banner0"), nullptr);

  rect.hide();
  step();
  // With no visible banner left, the parent node goes too and does not stay behind empty.
  EXPECT_EQ(platform::SceneManager::findNode("/Overlay/Banners"), nullptr);
}

TEST_F(AdsSandboxTest, UnityBannerNeedsAReadyPlacement) {
  settings("latencySeconds=0.5");
  unityads::initialize("g", false);
  // The position is set before there is a banner and is kept for the later show, which appears top
  // left.
  unityads::banner::setPosition(unityads::BannerPosition::TopLeft);
  unityads::banner::show("Banner");  // not loaded yet: nothing
  EXPECT_FALSE(unityads::banner::isVisible());
  unityads::load("Banner");
  pass(0.6);
  ASSERT_TRUE(unityads::isReady("Banner"));
  // The banner has to be asked for again now that its placement is ready.
  unityads::banner::show("Banner");
  auto visible = ads::visibleBanners();
  ASSERT_EQ(visible.size(), 1u);
  EXPECT_EQ(visible[0].network, ads::AdNetwork::UnityAds);
  EXPECT_EQ(visible[0].position, ads::ScreenPosition::TopLeft);
  unityads::banner::hide();
  EXPECT_TRUE(ads::visibleBanners().empty());
}

TEST_F(AdsSandboxTest, DestroyedOrDroppedAdsAreNeverCalledBack) {
  settings("latencySeconds=0.5");
  admob::initialize("app");
  struct Case {
    const char* name;
    // The handle is passed by reference so that a row can destroy the ad or let go of it
    // altogether.
    std::function<void(AdsSandboxTest&, std::unique_ptr<admob::RewardedAd>&)> between;
  };
  const std::vector<Case> cases = {
      {"destroyed while loading", [](AdsSandboxTest&, auto& ad) { ad->destroy(); }},
      {"last handle dropped while loading", [](AdsSandboxTest&, auto& ad) { ad.reset(); }},
      {"destroyed after load, before the report", [](AdsSandboxTest& t, auto& ad) {
         t.clock_ += 1;
         t.step();  // loaded now, report posted
         // The load has succeeded and its report is already waiting, so the check for a living ad
         // must also be made at delivery.
         ad->destroy();
       }},
      {"sandbox reset before the report", [](AdsSandboxTest& t, auto&) {
         t.clock_ += 1;
         t.step();
         // Here the test still holds its handle, yet the ad must count as not loaded. This row has
         // to stay last, since the reset wipes the sandbox the rows share.
         t.resetAll();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_.clear();
    auto ad = std::make_unique<admob::RewardedAd>("r");
    watch(*ad);
    ad->load({});
    c.between(*this, ad);
    // One second is well past the latency, so a report that was going to come would have come by
    // now.
    pass(1);
    step(2);
    EXPECT_TRUE(events_.empty());
    // The row that dropped its handle has no ad left to ask.
    if (ad) {
      EXPECT_FALSE(ad->isLoaded());
    }
  }
}

TEST_F(AdsSandboxTest, DestroyWhileOnScreenClosesSilentlyButAReplacedHandleStillGetsItsReward) {
  settings("latencySeconds=0");
  admob::initialize("app");
  {
    admob::RewardedAd ad("r1");
    watch(ad);
    ad.load({});
    pass(0);
    ad.show();
    // Lets the opening report arrive before the list is cleared, so that anything found later was
    // caused by destroy.
    step(2);
    events_.clear();
    // Destroying the ad on screen takes it down and lets the audio resume at once, but sends no
    // closed event.
    ad.destroy();
    EXPECT_FALSE(ads::shownAd());
    EXPECT_FALSE(platform::AudioListener::pause());
    EXPECT_FALSE(ads::closeShownAd());
    step(2);
    EXPECT_TRUE(events_.empty());
  }
  // The caller replaces its handle with a fresh ad while the video plays: the show's own events
  // must still arrive, or the player would lose the reward.
  auto ad = std::make_unique<admob::RewardedAd>("r2");
  watch(*ad);
  ad->load({});
  pass(0);
  ad->show();
  // This drops the last handle to the ad on screen. The new ad is not watched, so the events below
  // can only be those of the first one.
  ad = std::make_unique<admob::RewardedAd>("r3");
  step(2);
  events_.clear();
  // Closing the ad this way counts as a completed view, so the reward is paid before the closed
  // event.
  ads::closeShownAd();
  step(2);
  EXPECT_EQ(events_, (Events{"reward 10 coins", "closed"}));
}

TEST_F(AdsSandboxTest, RemovedUnityListenerHearsNothingPostedBefore) {
  settings("latencySeconds=0");
  unityads::initialize("g", false);
  int calls = 0;
  unityads::Listener l;
  l.onReady = [&](const std::string&) { ++calls; };
  const uint64_t id = unityads::addListener(l);
  unityads::load("video");
  // A single frame is run on purpose: the placement is ready and its report posted, but not yet
  // delivered when the listener is removed.
  clock_ += 1;
  step();  // ready, report posted
  unityads::removeListener(id);
  step(2);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(unityads::isReady());  // the default placement is "video"
}

TEST_F(AdsSandboxTest, SettingsTextParsesKnownKeysAndRejectsBadOnesWhole) {
  ads::SandboxSettings s;
  // The parser returns an error text or nothing, so false means success. Spaces around an item and
  // an empty item after the last comma are accepted.
  ASSERT_FALSE(ads::parseSandboxSettings(
      " latencySeconds=1.5, failRate=0.25,seed=42,autoCloseSeconds=3,rewardedOutcome=skipped,"
      "rewardAmount=2.5,rewardType=cash,unityDefaultPlacement=inter ,",
      s));
  EXPECT_DOUBLE_EQ(s.latencySeconds, 1.5);
  EXPECT_DOUBLE_EQ(s.failRate, 0.25);
  EXPECT_EQ(s.seed, 42u);
  EXPECT_EQ(s.autoCloseSeconds, 3.0);
  EXPECT_EQ(s.rewardedOutcome, ads::AdOutcome::Skipped);
  EXPECT_DOUBLE_EQ(s.rewardAmount, 2.5);
  EXPECT_EQ(s.rewardType, "cash");
  EXPECT_EQ(s.unityDefaultPlacement, "inter");
  ASSERT_FALSE(ads::parseSandboxSettings("autoCloseSeconds=never", s));
  // The word never is stored as a negative number, the same value SetUp uses, while auto leaves
  // the field empty so that the mode decides.
  EXPECT_LT(*s.autoCloseSeconds, 0);
  ASSERT_FALSE(ads::parseSandboxSettings("autoCloseSeconds=auto", s));
  EXPECT_FALSE(s.autoCloseSeconds);
  // An empty text is valid.
  ASSERT_FALSE(ads::parseSandboxSettings("", s));

  struct Bad {
    const char* text;
    const char* mentions;
  };
  // The rows cover an unknown key, values out of range, text that is no number, an unknown word
  // and a missing equals sign. NaN needs its own check, because a comparison such as below zero is
  // false for it.
  for (const Bad& b : {Bad{"latency=1", "latency"}, Bad{"failRate=1.5", "failRate"}, Bad{"failRate=abc", "failRate"},
                       Bad{"latencySeconds=-1", "latencySeconds"}, Bad{"seed=-3", "seed"},
                       Bad{"rewardedOutcome=maybe", "rewardedOutcome"}, Bad{"latencySeconds", "key=value"},
                       Bad{"latencySeconds=nan", "latencySeconds"}, Bad{"autoCloseSeconds=soon", "autoCloseSeconds"}}) {
    SCOPED_TRACE(b.text);
    ads::SandboxSettings before;
    before.latencySeconds = 9;
    ads::SandboxSettings t = before;
    // A good key comes before each bad one. A parser that wrote values as it read them would leave
    // failRate at 0.5, and the checks below would notice.
    auto err = ads::parseSandboxSettings(std::string("failRate=0.5,") + b.text, t);
    ASSERT_TRUE(err);
    EXPECT_NE(err->find(b.mentions), std::string::npos) << *err;
    EXPECT_DOUBLE_EQ(t.failRate, before.failRate) << "a bad text changes nothing";
    EXPECT_DOUBLE_EQ(t.latencySeconds, 9);
  }

  // Clears earlier log entries so that only errors from the next call are counted.
  capture_.clear();
  const double latency = ads::sandboxSettings().latencySeconds;
  // Unlike the parser, this call works on the sandbox's live settings and returns true for
  // success. The good latency before the unknown key must not be taken over either.
  EXPECT_FALSE(ads::applySandboxSettings("latencySeconds=2,colour=blue"));
  EXPECT_EQ(ads::sandboxSettings().latencySeconds, latency);
  size_t errors = 0;
  // Each comparison adds 1 or 0, so the sum is the number of error entries.
  for (const auto& e : capture_.entries()) errors += e.level == platform::log::Level::Error;
  EXPECT_EQ(errors, 1u);
  EXPECT_TRUE(capture_.contains("unknown key \"colour\""));
  EXPECT_TRUE(ads::applySandboxSettings("latencySeconds=2"));
  EXPECT_EQ(ads::sandboxSettings().latencySeconds, 2);
}

}  // namespace
