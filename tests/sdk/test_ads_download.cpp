// The ad configuration download against a real HTTP server on loopback.
#include <chrono>
#include <fstream>

#include "tests/sdk/test_ads_fixture.h"

#include "platform/ads/admob.h"
#include "platform/ads/unityads.h"
#include "platform/core/assets.h"
#include "platform/core/time.h"
#include "tests/support/http_server.h"

using platform::test::HttpServer;

namespace {
// The server matches this route on the path alone, since the request also carries a query. The
// file name is the default package name plus ".json".
constexpr const char* kPath = "/AdsMediation/com.orin.busduty.json";

// Admob serves the interstitial and Unity the rewarded video, so applying this text has to start
// both networks. The "srv-" IDs show that a value came from the server.
const std::string kValid = R"({
  "OrinLogs": true, "AllEnabled": true, "TestMode": false,
  "AdIDs": {"AdmobAppID": "srv-app", "AdmobInterstitialID": "srv-inter", "AdmobRewardedID": "srv-rew",
            "UnityAppID": "srv-unity"},
  "AdType": {
    "BanerAd": {"Enabled": false},
    "Interstitial": {"placeholder": {"PauseBtn": {"Network": ["Admob"]}}},
    "Rewarded": {"placeholder": {"MainMenuRewarded": {"Network": ["Unity"]}}},
    "NativeRect": {"Enabled": false}
  }
})";

// Gives the position of the first entry containing the text. A miss gives the largest size_t,
// which compares as later than any real position, so order checks need a guard on their last
// element.
size_t indexOf(const platform::log::Capture& logs, const std::string& part) {
  const auto& e = logs.entries();
  for (size_t i = 0; i < e.size(); ++i)
    if (e[i].text.find(part) != std::string::npos) return i;
  return static_cast<size_t>(-1);
}
}  // namespace

class AdsDownload : public AdsFixture {
 protected:
  // The override and the event counter go in before the node exists, because the manager starts
  // its download on its first frame. No frame has run when this returns, so a test can still
  // change the manager first.
  OrinAdsManager* startAgainst(const std::string& base) {
    EXPECT_TRUE(sdk::setAdsBaseUrlOverride(base));
    countConfigurationEvents();
    return makeSdk(DomainName::TALVERA_DOT_COM);
  }
  // Settled means that the attempt is over, not that a configuration was applied: an unusable body
  // settles too, with no event. The limit is wall time because the answer comes over a real
  // socket.
  bool settle(double maxSeconds = 20) {
    return stepUntil([this] { return manager.get() && manager->isConfigurationSettled(); }, maxSeconds);
  }
  // As a member of the test object, the server is destroyed after TearDown, so it outlives the
  // engine that sends requests to it.
  HttpServer server;
};

TEST_F(AdsDownload, ValidConfigurationIsAppliedOnceAndNetworksStartInOrder) {
  server.setRoute(kPath, 200, kValid, "application/json");
  auto* m = startAgainst(server.baseUrl());
  ASSERT_TRUE(settle());
  m = manager.get();

  const auto targets = server.requestTargets();
  ASSERT_EQ(targets.size(), 1u);
  // rfind with position 0 is a starts-with check. The value after "?random=" is left out of the
  // comparison.
  EXPECT_EQ(targets[0].rfind(std::string(kPath) + "?random=", 0), 0u) << targets[0];
  EXPECT_EQ(configurationEvents, 1);
  EXPECT_TRUE(m->_AllEnabled);
  EXPECT_EQ(m->_orinAdNetworkIDS._admobInterstitialID, std::optional<std::string>("srv-inter"));
  EXPECT_TRUE(logs.contains(managerLine("Ads are enabled From Server Side")));
  EXPECT_TRUE(logs.contains("OrinLogsManager: Node: AllDataJson: {"));

  EXPECT_TRUE(platform::ads::admob::isInitialized());
  EXPECT_TRUE(platform::ads::unityads::isInitialized());
  const size_t admobInit = indexOf(logs, "AdMob initialize(");
  const size_t interstitial = indexOf(logs, "AdMob interstitial \"srv-inter\": create");
  const size_t unityInit = indexOf(logs, "UnityAds initialize(");
  // Guarding the last index is enough. Were either earlier line missing, its huge index would make
  // one of the two comparisons below fail.
  ASSERT_NE(unityInit, static_cast<size_t>(-1));
  EXPECT_LT(admobInit, interstitial);
  EXPECT_LT(interstitial, unityInit);

  // Nothing more arrives later: the event stays at one.
  engine->stepFrames(30);
  EXPECT_EQ(configurationEvents, 1);
}

// A 404 means that the server has no file for this package, so the manager logs that and applies
// the packaged text, which still counts as one configuration event.
TEST_F(AdsDownload, NotFoundFallsBackToThePackagedConfiguration) {
  server.setRoute(kPath, 404, "missing");
  auto* m = startAgainst(server.baseUrl());
  ASSERT_TRUE(settle());
  m = manager.get();
  EXPECT_TRUE(logs.contains("OrinLogsManager: Node: HTTP 404"));
  EXPECT_TRUE(logs.contains("Package Name: com.orin.busduty.json not Found On Server"));
  EXPECT_TRUE(logs.contains(managerLine("jsonString: ")));
  // The packaged text ships with ads on.
  ASSERT_TRUE(platform::assets::textResource("AdsData").has_value());
  EXPECT_TRUE(m->_AllEnabled);
  EXPECT_EQ(configurationEvents, 1);
  EXPECT_TRUE(platform::ads::admob::isInitialized());
}

TEST_F(AdsDownload, ConnectionRefusedFallsBackToThePackagedConfiguration) {
  // Nothing listens on this port, so the attempt fails without any HTTP status.
  auto* m = startAgainst("http://127.0.0.1:" + std::to_string(HttpServer::unusedPort()) + "/");
  ASSERT_TRUE(settle());
  m = manager.get();
  // This message belongs to the 404 answer. A failed connection reaches the same packaged text
  // without claiming that the file is absent.
  EXPECT_FALSE(logs.contains("not Found On Server"));
  EXPECT_TRUE(logs.contains(managerLine("jsonString: ")));
  EXPECT_TRUE(m->_AllEnabled);
  EXPECT_EQ(configurationEvents, 1);
}

// The copy kept from the last good answer: revalidated with its ETag, used on a 304 and while
// the server is down; a 4xx still means "no file for this game" and takes the packaged text.
TEST_F(AdsDownload, KeptCopyIsRevalidatedAndServesWhenTheServerCannot) {
  // The quotes are part of the ETag value, and the later requests must send it back with them.
  HttpServer::Route fresh{.status = 200, .body = kValid, .contentType = "application/json", .headers = {{"ETag", "\"v1\""}}};
  server.setRoute(kPath, fresh);
  startAgainst(server.baseUrl());
  ASSERT_TRUE(settle());
  EXPECT_EQ(manager->configurationSource(), ConfigSource::Server);
  EXPECT_EQ(server.requests().back().header("If-None-Match"), "") << "nothing kept yet";
  // This drops the node and the log but leaves the engine and its data directory, so the next
  // manager finds the copy kept by this one.
  endCase();

  // The order matters: the 404 comes last, and the offline step after the loop still gets the kept
  // copy, which shows that a 404 bypasses the copy without discarding it.
  const struct {
    const char* name;
    int status;
    ConfigSource source;
    const char* line;
  } cases[] = {
      {"not modified", 304, ConfigSource::Cached, "Not modified (HTTP 304): using the configuration downloaded before"},
      {"server error", 503, ConfigSource::Cached, "Server not reachable: using the configuration downloaded before"},
      {"no file for the game", 404, ConfigSource::Packaged, "not Found On Server"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // These answers carry no ETag, yet the next pass must still send "v1": neither a 304 nor a 503
    // replaces the stored validator.
    server.setRoute(kPath, c.status, "");
    startAgainst(server.baseUrl());
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.requests().back().header("If-None-Match"), "\"v1\"");
    EXPECT_EQ(manager->configurationSource(), c.source);
    EXPECT_TRUE(logs.contains(c.line));
    EXPECT_TRUE(manager->_AllEnabled);
    // Ads are on in the packaged text as well, so the flag above cannot tell the sources apart.
    // The "srv-inter" ID can.
    if (c.source == ConfigSource::Cached) {
      EXPECT_EQ(manager->_orinAdNetworkIDS._admobInterstitialID, std::optional<std::string>("srv-inter"));
    }
    endCase();
  }

  // Offline: the kept copy, not the packaged text.
  const std::string base = server.baseUrl();
  // The address was read before the stop and must stay the same, because a kept copy counts only
  // for the server it came from.
  server.stop();
  startAgainst(base);
  ASSERT_TRUE(settle());
  EXPECT_EQ(manager->configurationSource(), ConfigSource::Cached);
  endCase();

  // A copy kept for another server is not this one's; a 304 then has nothing to stand on.
  HttpServer other;
  other.setRoute(kPath, 304, "");
  startAgainst(other.baseUrl());
  ASSERT_TRUE(settle());
  EXPECT_EQ(other.requests().back().header("If-None-Match"), "");
  EXPECT_EQ(manager->configurationSource(), ConfigSource::Packaged);
  endCase();

  // A damaged copy reads as none: no validator is sent and the packaged text stands in.
  std::ofstream(dir.path() / "orin-cache" / "AdsMediation.json", std::ios::trunc) << "{\"url\": 7, \"body\"";
  // The temporary stream closed at the end of its statement, so the broken text is on disk before
  // this manager starts. It is an unclosed object whose "url" is a number.
  startAgainst(other.baseUrl());
  ASSERT_TRUE(settle());
  EXPECT_EQ(other.requests().back().header("If-None-Match"), "");
  EXPECT_EQ(manager->configurationSource(), ConfigSource::Packaged);
}

// The one slow test: a server that takes the request and never answers.
TEST_F(AdsDownload, SilentServerTimesOutAfterTenSecondsWhileFramesRun) {
  HttpServer::Route silent;
  silent.mode = HttpServer::Mode::NeverAnswer;
  server.setRoute(kPath, silent);
  auto* m = startAgainst(server.baseUrl());
  // Timing starts before the first frame sends the request, so the measured wait includes the
  // whole timeout.
  const auto begin = std::chrono::steady_clock::now();
  // Without this wait, the checks below could run before the request had reached the server.
  ASSERT_TRUE(stepUntil([&] { return server.requestCount(kPath) == 1; }, 5));

  // While the request is out, frames go on and the manager refuses to serve.
  const uint64_t frameBefore = platform::Time::frameCount();
  // Headless frames do not wait for real time, so sixty of them pass well inside the ten-second
  // timeout.
  engine->stepFrames(60);
  EXPECT_EQ(platform::Time::frameCount(), frameBefore + 60);
  m = manager.get();
  EXPECT_FALSE(m->isConfigurationSettled());
  EXPECT_FALSE(m->ShouldProceedForAds());

  // The cap lies above the 15 s bound below, so a timeout that comes somewhat late fails on the
  // measured time.
  ASSERT_TRUE(settle(20));
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  EXPECT_GE(waited, 9.5);
  EXPECT_LT(waited, 15.0);
  EXPECT_TRUE(logs.contains("Timeout"));
  EXPECT_TRUE(logs.contains(managerLine("jsonString: ")));
  EXPECT_TRUE(manager->_AllEnabled);
  EXPECT_EQ(configurationEvents, 1);
}

// A 200 whose body is not a JSON object is handled unlike a 404: an error is logged, no event
// fires and the packaged text is not taken.
TEST_F(AdsDownload, UnusableBodyIsAnErrorWithoutFallback) {
  const struct {
    const char* name;
    std::string body;
  } cases[] = {{"empty body", ""}, {"not JSON", "<html>oops</html>"}, {"a JSON array", R"([{"AllEnabled": true}])"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    logs.clear();
    configurationEvents = 0;
    server.setRoute(kPath, 200, c.body);
    auto* m = startAgainst(server.baseUrl());
    // The packaged text would turn this on, so a value still false at the end shows that neither
    // source was applied.
    m->_AllEnabled = false;  // editor-set value that must stay
    ASSERT_TRUE(settle());
    EXPECT_TRUE(logs.contains("OrinLogsManager: Node: Error in json response format"));
    EXPECT_FALSE(logs.contains("jsonString: "));
    EXPECT_FALSE(manager->_AllEnabled);
    EXPECT_EQ(configurationEvents, 0);
    // Each pass registers the counter again under the same key, so it is removed here before the
    // next one.
    AdMediationServerController::onPopulateOrinAdsParmsCallback.remove(this);
    platform::destroy(sdkNode);
    engine->step();
  }
}

TEST_F(AdsDownload, NoDomainMakesNoRequest) {
  server.setRoute(kPath, 200, kValid);
  ASSERT_TRUE(sdk::setAdsBaseUrlOverride(server.baseUrl()));
  countConfigurationEvents();
  makeSdk(DomainName::NONE);
  ASSERT_TRUE(settle());
  engine->stepFrames(10);
  // The override and a valid route are in place, so a request would have been answered and
  // counted. Zero therefore comes from the missing domain.
  EXPECT_EQ(server.requestCount(kPath), 0u);
  EXPECT_TRUE(logs.contains("OrinLogsManager: AdMediationServerController: Dear Developer Select Domain Name For Cross Promotion"));
  EXPECT_EQ(configurationEvents, 0);
}

TEST_F(AdsDownload, RequestsBeforeTheConfigurationAreRefusedOrKept) {
  HttpServer::Route slow;
  slow.status = 200;
  slow.body = R"({"OrinLogs": true, "AllEnabled": true,
    "AdIDs": {"AdmobAppID": "a", "AdmobNativeRectID": "native", "AdmobInterstitialID": "i"},
    "AdType": {"NativeRect": {"Enabled": true, "Size": "MediumRectangle", "Network": ["Admob"]},
               "Interstitial": {"placeholder": {"PauseBtn": {"Network": ["Admob"]}}},
               "Rewarded": {"placeholder": {"MainMenuRewarded": {"Network": ["Admob"]}}}}})";
  // The delay holds the answer back while the calls below are made against an unconfigured
  // manager.
  slow.delay = std::chrono::milliseconds(700);
  server.setRoute(kPath, slow);
  auto* m = startAgainst(server.baseUrl());
  engine->step();
  m = manager.get();
  ASSERT_FALSE(m->isConfigurationSettled());

  int rewarded = 0;
  m->ShowInterstitial(PlaceholderName::PauseBtn);
  m->ShowRewardedVideo(PlaceholderName::MainMenuRewarded, [&](const std::string&, const std::string&) { ++rewarded; });
  m->hideNativeRect();  // as the splash does before the menus
  EXPECT_TRUE(logs.contains(managerLine("Ads configuration not applied yet")));
  EXPECT_TRUE(logs.contains("Alert: Rewarded video not available, Try again later."));
  // The reward callback is not stored, so it cannot fire once the configuration arrives; the count
  // stays at 0 to the end.
  EXPECT_FALSE(m->tmpOnRewardedComplete);

  ASSERT_TRUE(settle());
  engine->stepFrames(5);
  m = manager.get();
  EXPECT_EQ(configurationEvents, 1);
  // Unlike the two show requests, the hide is remembered: the native ad loads when the
  // configuration comes but stays invisible.
  EXPECT_TRUE(m->_isDevNativeHide);
  ASSERT_FALSE(m->nativeRectView.isNull());
  EXPECT_TRUE(m->nativeRectView.isLoaded());
  EXPECT_FALSE(m->nativeRectView.isVisible());
  // The early interstitial request was dropped, not queued, so nothing opens by itself after
  // loading.
  EXPECT_FALSE(platform::ads::shownAd().has_value());
  EXPECT_EQ(rewarded, 0);
}
