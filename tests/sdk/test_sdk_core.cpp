// The SDK's engine-free core (sdk/core) run over a host of the test's own, and the installed
// package: the example host outside the tree built against it and run against a loopback server.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs_module.h"
#include "platform/runtime/runtime.h"
#include "sdk/core/config_answer.h"
#include "sdk/core/session.h"
#include "sdk/engine_host.h"
#include "tests/support/http_server.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

namespace {

// The addresses a session makes from the base address and game identifier in options(). They are
// the keys of TestHost::answers, so they must match without the query; an address that differs
// gets the "no connection" answer instead.
constexpr const char* kAdsPath = "http://ads.test/AdsMediation/com.studio.game.json";
constexpr const char* kAnalyticsPath = "http://ads.test/OrinAnalytics/com.studio.game.json";

// The tests lean on these values: Unity stands before AdMob, so the ad drawn tells which network
// the walk reached first, and the cap of 1 makes a second interstitial the refused one. AllEnabled
// is true here and false in the packaged text, so adsEnabled() tells which of the two was applied.
const std::string kAds = R"({"OrinLogs": true, "AllEnabled": true, "InterstitialMaxPerSession": 1,
  "AdIDs": {"AdmobAppID": "app", "AdmobInterstitialID": "inter", "AdmobRewardedID": "rew", "UnityAppID": "game"},
  "AdType": {"Interstitial": {"placeholder": {"PauseBtn": {"Network": ["OrinAds", "Unity", "Admob"]}}},
             "Rewarded": {"placeholder": {"RewardedLocation2": {"Network": ["Admob"]}}}}})";
const std::string kPackagedAds = R"({"OrinLogs": true, "AllEnabled": false})";
const std::string kAnalytics = R"({"AnalyticsEnabled": true, "AnalyticsIDs": {"FlurryID": "key"}})";

// A host with a hand-driven clock, a map for storage, and web answers the test gives per
// address; answers are delivered from tick(), never inside fetch, as the interface asks.
class TestHost final : public orin::Host {
 public:
  // Moved only by run(), so seconds of session time pass without any real waiting.
  double now = 0;
  // Outlives a session on the same host; tests fill it before making the session to stand for what
  // an earlier run left.
  std::map<std::string, std::string> stored;
  std::map<std::string, orin::HttpResponse> answers;  // by address without the query
  // Keeps the full address, query included, and the headers, in the order the session asked.
  std::vector<orin::HttpRequest> requests;
  std::vector<std::string> lines, drawn;

  // Takes the whole list out before calling anyone: a callback that fetches again adds to the
  // emptied pending_ and is answered by the next deliver(), instead of growing the vector this
  // loop is walking. An address without an entry in answers gets status 0 and an error text, as
  // when no server can be reached.
  void deliver() {
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [url, done] : pending) {
      // The session adds a random query to its requests, so the lookup has to leave it out.
      auto it = answers.find(orin::withoutQuery(url));
      done(it != answers.end() ? it->second : orin::HttpResponse{0, "", {}, "Couldn't connect to server"});
    }
  }
  // Searches every line since the host was made; nothing clears them, so a check that something
  // was not logged covers the whole life of the host.
  bool logged(const std::string& part) const {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }

  double monotonicSeconds() override { return now; }
  int64_t unixSeconds() override { return 1700000000; }
  // Runs the task at once inside the caller, since these tests do everything on one thread.
  void runOnMainThread(std::function<void()> task) override { task(); }
  // Only records and queues: `done` waits in pending_ until deliver(), so a test can look at the
  // requests, or end the session, before any answer comes.
  void fetch(const orin::HttpRequest& request, std::function<void(const orin::HttpResponse&)> done) override {
    requests.push_back(request);
    pending_.emplace_back(request.url, std::move(done));
  }
  // A key never stored gives nullopt, which differs from a key stored with an empty text.
  std::optional<std::string> load(const std::string& key) override {
    auto it = stored.find(key);
    return it == stored.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  void store(const std::string& key, const std::string& value) override { stored[key] = value; }
  void log(orin::LogLevel, const std::string& line) override { lines.push_back(line); }
  // Nothing is drawn; each call leaves a line of text, so `drawn` shows what came on screen and in
  // which order.
  void showStandIn(const orin::StandIn& ad) override { drawn.push_back("show " + ad.network + " " + ad.unit); }
  void hideStandIn(const orin::StandIn& ad) override { drawn.push_back("hide " + ad.network); }
  void openStorePage(const std::string&) override {}

 private:
  std::vector<std::pair<std::string, std::function<void(const orin::HttpResponse&)>>> pending_;
};

orin::SessionOptions options() {
  // The tests' waits depend on the last pair of numbers: ads are not available 0.1 s after the
  // start but are after 0.6 s, and a shown ad is still open after 0.5 s and closed after 1.1 s.
  // Changing the pair means changing those waits as well.
  return {"com.studio.game", "2.0", "http://ads.test", kPackagedAds, kAnalytics, {0.5, 1}};
}

// Steps the host's clock and the session for `seconds` in 1/60 s frames.
void run(TestHost& host, orin::Session& session, double seconds) {
  // Answers are delivered before the tick, so a frame's tick already sees them. The clock moves
  // after the tick, so no tick in this call sees a time at or past `end`; a wait for something due
  // after 1 s must therefore be longer than 1 s, as the 1.1 s ones are.
  for (double end = host.now + seconds; host.now < end; host.now += 1.0 / 60) {
    host.deliver();
    session.tick();
  }
}

}  // namespace

// The cases fix which text wins. A 200 with an object is used itself; a 304, a 503 or no
// connection falls back to the kept copy, and to the package if there is none. A 404 goes to the
// package even though a copy is kept, and a 200 that is no object leaves the source at "none",
// without trying the package.
TEST(SdkCoreSession, TheAdsConfigurationComesFromTheServerTheKeptCopyOrThePackage) {
  // Written with the SDK's own function, so the stored text has the form the session reads. It
  // carries the address it came from and the ETag that the request must send back.
  const std::string keptCopy = orin::keptCopyText(kAdsPath, {"\"v1\"", kAds});
  struct Case {
    const char* name;
    bool kept;
    orin::HttpResponse answer;
    const char* source;
    bool adsOn;
    const char* line;
  } cases[] = {
      {"a new body", false, {200, kAds, {{"ETag", "\"v2\""}}, ""}, "server", true, "Ads are enabled From Server Side"},
      {"not modified", true, {304, "", {}, ""}, "cached", true, "Not modified (HTTP 304): using the configuration downloaded before (ETag \"v1\")"},
      {"no server, a kept copy", true, {0, "", {}, "Couldn't connect"}, "cached", true, "Server not reachable: using the configuration"},
      {"a 5xx, a kept copy", true, {503, "", {}, ""}, "cached", true, "Server not reachable"},
      {"no server, no copy", false, {0, "", {}, "Couldn't connect"}, "packaged", false, "Ads are Disabled From Server Side"},
      {"no file for the game", true, {404, "", {}, ""}, "packaged", false, "com.studio.game.json not Found On Server"},
      {"304 without a copy", false, {304, "", {}, ""}, "packaged", false, "HTTP 304 without a kept copy"},
      {"an answer that is no object", false, {200, "[1]", {}, ""}, "none", false, "Error in json response format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHost host;
    // Has to be in place before start(), which already sends the ETag of the kept copy.
    if (c.kept) host.stored["orin.cache.AdsMediation"] = keptCopy;
    host.answers[kAdsPath] = c.answer;
    orin::Session session(host, options());
    session.start();
    // start() asks for both configurations at once, ads first, so index 0 below is the ads
    // request.
    ASSERT_EQ(host.requests.size(), 2u);
    const auto& headers = host.requests[0].headers;
    EXPECT_EQ(c.kept ? 1u : 0u, headers.size());
    if (c.kept) {
      EXPECT_EQ(headers[0], (std::pair<std::string, std::string>{"If-None-Match", "\"v1\""}));
    }
    // rfind() with position 0 tests for a prefix: the address must begin this way, and the random
    // value after it is left open.
    EXPECT_EQ(host.requests[0].url.rfind(std::string(kAdsPath) + "?random=", 0), 0u) << host.requests[0].url;
    run(host, session, 0.1);
    EXPECT_TRUE(session.adsSettled());
    EXPECT_EQ(session.adsSource(), c.source);
    EXPECT_EQ(session.adsEnabled(), c.adsOn);
    EXPECT_TRUE(host.logged(c.line));
  }
  // A body that arrived is kept with its ETag for the next start.
  TestHost host;
  // The header name is in lower case here and "ETag" in the table above; both must be recognised,
  // as header names do not depend on case.
  host.answers[kAdsPath] = {200, kAds, {{"etag", "\"v2\""}}, ""};
  orin::Session session(host, options());
  session.start();
  run(host, session, 0.1);
  const auto kept = orin::readKeptCopy(host.stored["orin.cache.AdsMediation"], kAdsPath);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->etag, "\"v2\"");
  EXPECT_EQ(kept->body, kAds);
  // A kept copy counts only for the address it was downloaded from, so changing the server does
  // not bring back the old server's configuration.
  EXPECT_FALSE(orin::readKeptCopy(host.stored["orin.cache.AdsMediation"], "http://other.test/AdsMediation/x.json"));
}

TEST(SdkCoreSession, PlacementsWalkTheirNetworksInOrderWithCapsAndRewards) {
  TestHost host;
  host.answers[kAdsPath] = {200, kAds, {}, ""};
  host.answers[kAnalyticsPath] = {200, kAnalytics, {}, ""};
  orin::Session session(host, options());
  // Asked before start(): the call must return false and log why, not wait or fail.
  EXPECT_FALSE(session.ShowInterstitial(PlaceholderName::PauseBtn));
  EXPECT_TRUE(host.logged("Ads configuration not applied yet"));
  session.start();
  run(host, session, 0.1);
  EXPECT_FALSE(session.ShowInterstitial(PlaceholderName::PauseBtn)) << "nothing loaded yet";
  // Together with the 0.1 s before, this passes the load time set in options().
  run(host, session, 0.5);
  // OrinAds has no core widget and is passed over; Unity comes before AdMob in this list.
  ASSERT_TRUE(session.ShowInterstitial(PlaceholderName::PauseBtn));
  EXPECT_TRUE(host.logged("OrinAd Ad not available"));
  // Compares the whole list, so it also shows that no other network drew anything.
  EXPECT_EQ(host.drawn, (std::vector<std::string>{"show UnityAds video"}));
  EXPECT_TRUE(session.fullScreenAdShowing());
  run(host, session, 1.1);
  EXPECT_FALSE(session.fullScreenAdShowing());
  EXPECT_EQ(host.drawn.back(), "hide UnityAds");
  // InterstitialMaxPerSession is 1.
  EXPECT_FALSE(session.ShowInterstitial(PlaceholderName::PauseBtn));
  EXPECT_TRUE(host.logged("ShowInterstitial(): PlaceholderName PauseBtn capped: 1 interstitials shown this session, "
                          "InterstitialMaxPerSession is 1"));
  // HomeBtn is in neither section of the configuration; the call is refused with a log line, and
  // the callback may be empty.
  EXPECT_FALSE(session.ShowRewardedVideo(PlaceholderName::HomeBtn, {}));
  EXPECT_TRUE(host.logged("ShowRewardedVideo(): PlaceholderName HomeBtn Not Found"));

  int rewards = 0;
  // Works although the interstitial cap has been reached, since that cap does not count rewarded
  // videos. The callback adds 1 only for the completed state, so any other state it may report
  // leaves the count alone.
  ASSERT_TRUE(session.ShowRewardedVideo(PlaceholderName::RewardedLocation2, [&](const std::string& state, const std::string&) {
    rewards += state == kRewardedCompleteState;
  }));
  run(host, session, 0.5);
  EXPECT_EQ(rewards, 0) << "the reward is due when the video closes";
  // 0.5 s and 0.6 s make 1.1 s, past the end of the video; the count must be exactly 1, so a
  // reward given twice would fail too.
  run(host, session, 0.6);
  EXPECT_EQ(rewards, 1);
}

// Networks the core has no code for are passed over as the engine's walk does: Facebook named,
// ironSource silently, an unknown name as not found, which ends a rewarded walk.
TEST(SdkCoreSession, NetworksWithoutCodeArePassedOverAsTheEngineWalkDoes) {
  struct Case {
    const char* name;
    const char* networks;
    bool rewarded, shown;
    const char* line;
  } cases[] = {
      {"Facebook before AdMob", R"(["Facebook", "IronSource", "Admob"])", false, true,
       "ShowInterstitial(): Adnetwork FACEBOOK Found"},
      {"an unknown name in an interstitial", R"(["Vungle", "Admob"])", false, true,
       "ShowInterstitial(): Adnetwork NONE Not Found"},
      {"an unknown name in a video", R"(["Vungle", "Admob"])", true, false, "ShowRewardedVideo(): Adnetwork NONE Not Found"},
      {"the cross-promotion in a video", R"(["OrinAds", "Admob"])", true, false,
       "ShowRewardedVideo(): Adnetwork ORINADS Not Found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same placement text goes under either "Rewarded" or "Interstitial", so the cases differ
    // only in the kind of ad and the list. AdMob is the one network with identifiers, so a
    // successful show means the walk got as far as AdMob, and a refused one means it stopped
    // earlier.
    const std::string section = std::string(R"({"placeholder": {"PauseBtn": {"Network": )") + c.networks + "}}}";
    const std::string ads = std::string(R"({"OrinLogs": true, "AllEnabled": true, "AdIDs": {"AdmobAppID": "app",
      "AdmobInterstitialID": "inter", "AdmobRewardedID": "rew"}, "AdType": {")") +
                            (c.rewarded ? "Rewarded" : "Interstitial") + "\": " + section + "}}";
    TestHost host;
    host.answers[kAdsPath] = {200, ads, {}, ""};
    orin::Session session(host, options());
    session.start();
    run(host, session, 0.6);
    const bool shown = c.rewarded ? session.ShowRewardedVideo(PlaceholderName::PauseBtn, {})
                                  : session.ShowInterstitial(PlaceholderName::PauseBtn);
    EXPECT_EQ(shown, c.shown);
    EXPECT_TRUE(host.logged(c.line));
    // Matters for the first case, whose list names IronSource: it is skipped without a line,
    // unlike Facebook.
    EXPECT_FALSE(host.logged("IRONSOURCE"));
  }
}

TEST(SdkCoreSession, AnalyticsEventsWaitForConsentAndLeaveInOrder) {
  TestHost host;
  host.answers[kAnalyticsPath] = {200, kAnalytics, {}, ""};
  orin::Session session(host, options());
  session.start();
  // Logged before the analytics configuration has arrived, so the event has to be held rather than
  // lost.
  session.LogEvent("Early");
  run(host, session, 0.1);
  EXPECT_TRUE(session.sentEvents().empty()) << "consent is unknown";
  EXPECT_TRUE(host.logged("Analytics wait for consent (unknown)"));
  // Sends the waiting events within this call; no tick runs before they are read below. The two
  // launch events go first, although "Early" was logged before the configuration was there.
  session.setConsent(ConsentState::Granted);
  EXPECT_EQ(host.stored["OrinConsent"], "1");
  std::vector<std::string> names;
  for (const auto& e : session.sentEvents()) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"GameLaunch-com.studio.game", "VersionNo-2.0", "Early"}));

  // A second run keeps the answer; with Denied, events wait and are dropped at quit.
  TestHost denied;
  // Stands for the choice of an earlier run: the session reads the same key that setConsent()
  // wrote above, where Granted was "1".
  denied.stored["OrinConsent"] = "2";
  denied.answers[kAnalyticsPath] = {200, kAnalytics, {}, ""};
  orin::Session second(denied, options());
  second.start();
  // 70 events are more than the 64 that may wait, so the oldest fall out with a log line and 64
  // are left for quit() to drop, whatever the launch events add.
  for (int i = 0; i < 70; ++i) second.LogEvent("E" + std::to_string(i));
  run(denied, second, 0.1);
  EXPECT_TRUE(second.sentEvents().empty());
  EXPECT_TRUE(denied.logged("more than 64 events waiting, the oldest are dropped"));
  second.quit();
  EXPECT_TRUE(denied.logged("Consent was not granted: 64 events kept on the device are dropped"));
}

// The session reads with the engine's readers: a mistyped value is named and treated as
// missing (an object is no "true"), and the analytics key never reaches the log.
TEST(SdkCoreSession, MistypedValuesAreNamedAndTheAnalyticsKeyIsNotLogged) {
  struct Case {
    const char* name;
    std::string ads, analytics;
    const char* line;
    bool adsOn;
    size_t eventsSent;  // the two launch events, when analytics is on
  } cases[] = {
      {"a container for a flag", R"({"OrinLogs": true, "AllEnabled": {}})", kAnalytics,
       "\"AllEnabled\" is an object, expected a boolean; treated as missing", false, 2},
      {"a number for an identifier", R"({"OrinLogs": true, "AllEnabled": true, "AdIDs": {"AdmobAppID": 5}})", kAnalytics,
       "\"AdIDs/AdmobAppID\" is a number, expected a string; treated as missing", true, 2},
      {"a negative cap", R"({"OrinLogs": true, "AllEnabled": true, "InterstitialMaxPerSession": -1})", kAnalytics,
       "\"InterstitialMaxPerSession\" is a number, expected a number of at least 0", true, 2},
      {"a list for the analytics flag", kAds, R"({"AnalyticsEnabled": [], "AnalyticsIDs": {"FlurryID": "key"}})",
       "\"AnalyticsEnabled\" is an array, expected a boolean; treated as missing", true, 0},
      {"a number for the analytics key", kAds, R"({"AnalyticsEnabled": true, "AnalyticsIDs": {"FlurryID": 7}})",
       "\"AnalyticsIDs/FlurryID\" is a number, expected a string; treated as missing", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHost host;
    // Consent is already granted when the session is made, so a count of 0 events can only come
    // from the analytics configuration of the case.
    host.stored["OrinConsent"] = "1";
    host.answers[kAdsPath] = {200, c.ads, {}, ""};
    host.answers[kAnalyticsPath] = {200, c.analytics, {}, ""};
    orin::Session session(host, options());
    session.start();
    run(host, session, 0.1);
    EXPECT_TRUE(host.logged(c.line));
    // Treating a value as missing touches only that value: without AllEnabled the ads are off,
    // while a bad identifier or cap leaves them on.
    EXPECT_EQ(session.adsEnabled(), c.adsOn);
    EXPECT_EQ(session.sentEvents().size(), c.eventsSent);
  }
  TestHost host;
  host.answers[kAnalyticsPath] = {200, R"({"AnalyticsEnabled": true, "AnalyticsIDs": {"FlurryID": "s3cr3t-key"}})", {}, ""};
  orin::Session session(host, options());
  session.start();
  run(host, session, 0.1);
  // The configuration is still logged, with the key's value replaced, so a reader can see that a
  // key was given.
  EXPECT_TRUE(host.logged(R"(AllJsonData: {"AnalyticsEnabled":true,"AnalyticsIDs":{"FlurryID":"***"}})"));
  // Looks for the beginning of the key only, so a shortened key in the log would fail as well.
  EXPECT_FALSE(host.logged("s3cr3t")) << "the key in the clear";
}

TEST(SdkCoreSession, AnAnswerAfterTheSessionIsGoneIsIgnored) {
  TestHost host;
  host.answers[kAdsPath] = {200, kAds, {}, ""};
  {
    orin::Session session(host, options());
    session.start();
  }
  host.deliver();  // under ASan a use of the dead session would fail here
  EXPECT_FALSE(host.logged("Ads are enabled"));
}

TEST(SdkCoreSession, ARefusedBaseAddressMakesNoRequestAndAppliesThePackage) {
  TestHost host;
  auto o = options();
  o.adsBaseUrl = "file:///etc/";
  orin::Session session(host, o);
  session.start();
  EXPECT_TRUE(host.requests.empty());
  // No tick has run, so a refused address is settled inside start() itself.
  EXPECT_EQ(session.adsSource(), "packaged");
  EXPECT_TRUE(host.logged("refused: use an absolute http:// or https:// address"));
}

// The package as a studio gets it: installed to a fresh prefix, found by the example's own
// CMake project, which links no engine library, built and run against the ads server's
// document root on loopback.
TEST(SdkPackage, TheInstalledPackageBuildsAndRunsTheExampleHost) {
  namespace fs = std::filesystem;
  const std::string cmake = BUSDUTY_CMAKE_COMMAND;
  if (!fs::exists(cmake)) GTEST_SKIP() << "cmake is not at " << cmake;
  bdtest::TempDir dir;
  const fs::path prefix = dir.path() / "prefix", build = dir.path() / "example", data = dir.path() / "data";
  // Uses EXPECT because gtest's fatal assertions cannot stand in a function that returns a value.
  // A failed step therefore does not stop the test by itself, and each call needs the HasFailure()
  // check after it.
  auto step = [&](const std::vector<std::string>& args) {
    const auto r = bdtest::runProgram(cmake, args);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return r;
  };
  const auto installed = step({"--install", BUSDUTY_BUILD_DIR, "--prefix", prefix.string()});
  if (HasFailure()) return;
  for (const char* part : {"lib/liborin_sdk.a", "lib/libbase_json.a", "include/OrinSDK/sdk/core/session.h",
                           "include/OrinSDK/base/json/json_node.h", "lib/cmake/OrinSDK/OrinSDKConfig.cmake",
                           "share/OrinSDK/resources/AdsData.json", "share/OrinSDK/prefabs/cross_promo/banner.prefab.json"})
    EXPECT_TRUE(fs::exists(prefix / part)) << part;
  // Nothing of the game or the engine: every file installed is one of the package's.
  std::istringstream lines(installed.output);
  // Reads the "Installing:" lines of the install output and cuts off the prefix and its slash, so
  // "<prefix>/lib/liborin_sdk.a" becomes "lib/liborin_sdk.a". Lines without both parts are
  // skipped. The check below is a list of what is allowed, so a new file in the package outside
  // these places must be added to it.
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find(prefix.string());
    if (line.find("Installing: ") == std::string::npos || at == std::string::npos) continue;
    const std::string path = line.substr(at + prefix.string().size() + 1);
    EXPECT_TRUE(path == "lib/liborin_sdk.a" || path == "lib/libbase_json.a" ||
                path.rfind("include/OrinSDK/sdk/core", 0) == 0 || path.rfind("include/OrinSDK/base/json", 0) == 0 ||
                path.rfind("lib/cmake/OrinSDK/", 0) == 0 || path.rfind("share/OrinSDK/", 0) == 0)
        << path;
  }

  // Uses the same generator and compiler as the build that made the library, and points CMake at
  // the fresh prefix, where find_package() looks for the installed config file.
  std::vector<std::string> configure{"-S", std::string(BUSDUTY_SOURCE_DIR) + "/examples/sdk_host", "-B", build.string(),
                                     "-G", BUSDUTY_CMAKE_GENERATOR, "-DCMAKE_PREFIX_PATH=" + prefix.string(),
                                     "-DCMAKE_CXX_COMPILER=" BUSDUTY_CXX_COMPILER, "-DCMAKE_BUILD_TYPE=Release"};
  if (std::string(BUSDUTY_MAKE_PROGRAM).size()) configure.push_back("-DCMAKE_MAKE_PROGRAM=" BUSDUTY_MAKE_PROGRAM);
  // A library built with the sanitizers needs their runtime in the program that links it.
  if (std::string(BUSDUTY_SANITIZE_FLAGS).size()) {
    configure.push_back("-DCMAKE_CXX_FLAGS=" BUSDUTY_SANITIZE_FLAGS);
    configure.push_back("-DCMAKE_EXE_LINKER_FLAGS=" BUSDUTY_SANITIZE_FLAGS);
  }
  step(configure);
  if (HasFailure()) return;
  step({"--build", build.string()});
  if (HasFailure()) return;
  // ldd lists the shared libraries the built program loads, with those they need in turn.
  const auto linked = bdtest::runProgram("/usr/bin/ldd", {(build / "sdk_host").string()});
  for (const char* engineLib : {"libSDL2", "libGL", "libepoxy", "libBullet", "libDetour", "libRecast"})
    EXPECT_EQ(linked.output.find(engineLib), std::string::npos) << engineLib << " in\n" << linked.output;

  platform::test::HttpServer server;
  server.serveFolder(fs::path(BUSDUTY_SOURCE_DIR) / "ads-server");
  // Runs long enough for one interstitial and one rewarded video to be watched to the end; the
  // lines below check the path from configuration to ad, reward and analytics events.
  const auto r = bdtest::runProgram((build / "sdk_host").string(),
                                    {"--seconds", "3.5", "--ads-base-url", server.baseUrl(), "--data-dir", data.string()});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  for (const char* line : {"OrinLogsManager: OrinAdsManager: Ads are enabled From Server Side",
                           "AdsSandbox: AdMob interstitial \"sandbox-admob-interstitial-busduty\": show",
                           "sdk_host: on screen: rewarded of AdMob",
                           "AdsSandbox: AdMob rewarded \"sandbox-admob-rewarded-busduty\": closed, watched to the end",
                           "AnalyticsSandbox: event {\"event\":\"GameLaunch-com.orin.busduty\"",
                           "AnalyticsSandbox: event {\"event\":\"RewardGranted\"",
                           "sdk_host: interstitial shown: yes, rewarded video watched: yes, analytics events sent: 5"})
    EXPECT_NE(r.output.find(line), std::string::npos) << line << " missing in\n" << r.output;
  EXPECT_EQ(server.requestCount("/AdsMediation/com.orin.busduty.json"), 1u);
  // The file has the name of the storage key, the one TestHost keeps in its map.
  EXPECT_TRUE(fs::exists(data / "store" / "orin.cache.AdsMediation")) << "the answer is kept for the next start";
}

// This engine's host: the same Session inside a headless engine, its web requests through the
// engine's web module and its kept copy in the data folder, revalidated on the next start.
TEST(SdkEngineHost, RunsTheCoreSessionAndRevalidatesItsKeptCopy) {
  platform::log::setStderrEnabled(false);
  bdtest::TempDir dir;
  auto engine = platform::makeEngine(platform::EngineConfig{.dataDir = dir.path(), .headless = true});
  platform::test::HttpServer server;
  server.setRoute("/AdsMediation/com.studio.game.json", {200, kAds, "application/json", {{"ETag", "\"e1\""}}});
  server.setRoute("/OrinAnalytics/com.studio.game.json", 200, kAnalytics, "application/json");
  sdk::EngineHost host;
  auto o = options();
  o.adsBaseUrl = server.baseUrl();
  // Each frame steps the engine first, which moves its web requests along, and then the session.
  // The limit of 600 frames lets a request that never ends fail the checks below instead of
  // hanging the test.
  auto runUntilSettled = [&](orin::Session& session) {
    session.start();
    for (int frame = 0; frame < 600 && !(session.adsSettled() && session.analyticsSettled()); ++frame) {
      engine->step();
      session.tick();
    }
  };
  {
    orin::Session session(host, o);
    // Given before the start, so the two launch events can leave as soon as analytics is settled.
    session.setConsent(ConsentState::Granted);
    runUntilSettled(session);
    EXPECT_EQ(session.adsSource(), "server");
    EXPECT_EQ(session.analyticsSource(), "server");
    EXPECT_EQ(session.sentEvents().size(), 2u);
  }
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "orin-cache" / "orin.cache.AdsMediation"));
  EXPECT_EQ(platform::PlayerPrefs::GetInt("OrinConsent"), 1) << "the consent is the prefs store's, as sdk/consent.h keeps it";

  // The server now answers with 304 and no body, so the second session can only get its
  // configuration from the kept copy.
  server.setRoute("/AdsMediation/com.studio.game.json", 304, "");
  orin::Session second(host, o);
  runUntilSettled(second);
  EXPECT_EQ(second.adsSource(), "cached");
  const auto requests = server.requests();
  // Two requests for each session; fatal because the next check indexes the last two.
  ASSERT_EQ(requests.size(), 4u);
  // The ads and analytics requests of the second session may arrive in either order, so both
  // headers are joined. The result is the ETag exactly once only if the ads request sent it and
  // the analytics one, whose answer had no ETag, sent none.
  EXPECT_EQ(requests[2].header("if-none-match") + requests[3].header("if-none-match"), "\"e1\"");
  // The second session never sets a consent; it reads the one the first left in the prefs store.
  EXPECT_EQ(second.consent(), ConsentState::Granted);
  platform::log::setStderrEnabled(true);
}
