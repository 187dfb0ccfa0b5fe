// The game started at the splash against a local ads server holding ads-server/.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/core/assets.h"
#include "tests/sdk/test_cross_promo_php.h"
#include "tests/support/http_server.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs the built game headless for a few seconds and judges it from outside: by its exit code, its
// output, its log and the analytics events left in its data folder. The server side differs from
// test to test: a small test server that counts requests, a port with no server behind it, and the
// production stack started by a script. Each test has its own temporary folder, so what one run
// keeps can't reach another test.
TEST(AdsServerRun, ConfigurationsComeFromTheServerAndTheLaunchEventsAreSent) {
  platform::test::HttpServer server;
  server.serveFolder(std::filesystem::path(BUSDUTY_SOURCE_DIR) / "ads-server");
  bdtest::TempDir dir;
  const auto log = dir / "log.txt";
  // The splash moves on after 2 s, so a run of 4 s leaves room for the menu to load.
  auto result = bdtest::runBusduty({"--headless", "--consent", "granted", "--ads-base-url", server.baseUrl(), "--seconds", "4", "--data-dir",
                                    (dir / "data").string(), "--log-file", log.string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;

  // A missing log reads as empty text, so the search below fails with a message and the later
  // checks still run.
  const std::string logText = platform::assets::readFile(log.string()).value_or("");
  EXPECT_NE(logText.find("OrinLogsManager: OrinAdsManager: Ads are enabled From Server Side"), std::string::npos)
      << logText;
  EXPECT_GE(server.requestCount("/AdsMediation/com.orin.busduty.json"), 1u);
  EXPECT_GE(server.requestCount("/OrinAnalytics/com.orin.busduty.json"), 1u);

  const std::string events = platform::assets::readFile((dir / "data" / "analytics-events.jsonl").string()).value_or("");
  EXPECT_NE(events.find("\"event\":\"GameLaunch-com.orin.busduty\""), std::string::npos) << events;
  // An empty file would pass this check too; the event required just above is what gives it
  // meaning.
  EXPECT_EQ(events.find("SANDBOX-ANALYTICS-KEY"), std::string::npos) << "the analytics key is never stored in clear";
  EXPECT_NE(result.output.find("Scene loaded: Menus"), std::string::npos) << "the splash moved on after 2 s";
}

TEST(AdsServerRun, AnUnreachableServerFallsBackToThePackagedConfiguration) {
  bdtest::TempDir dir;
  const std::string base = "http://127.0.0.1:" + std::to_string(platform::test::HttpServer::unusedPort()) + "/";
  auto result = bdtest::runBusduty({"--headless", "--consent", "granted", "--ads-base-url", base, "--seconds", "3", "--data-dir",
                                    (dir / "data").string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(result.output.find("Scene loaded: Menus"), std::string::npos) << result.output;
  const std::string events = platform::assets::readFile((dir / "data" / "analytics-events.jsonl").string()).value_or("");
  EXPECT_NE(events.find("GameLaunch-com.orin.busduty"), std::string::npos) << "the packaged analytics configuration is on";
}

}  // namespace

namespace {

// The production stack (nginx and php-fpm from ads-server/deploy) on loopback: the first run
// downloads and keeps the configurations, the second revalidates them and gets 304s.
TEST(AdsServerRun, DeployedServerRevalidatesTheKeptConfigurations) {
  // GTEST_SKIP returns from the test body, so the first missing tool ends the test before a folder
  // or a server is made.
  for (const char* tool : {"/usr/sbin/nginx", "/usr/sbin/php-fpm8.2"})
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << tool << " is missing (scripts/install-deps.sh installs it)";
  bdtest::TempDir dir;
  const std::string script = (std::filesystem::path(BUSDUTY_SOURCE_DIR) / "ads-server/deploy/run-local.sh").string();
  // The command line is built by a callback because it needs the port, which LocalServer hands
  // over.
  bdtest::LocalServer server([&](int port) { return std::vector<std::string>{script, std::to_string(port)}; },
                             dir / "server.log");
  ASSERT_TRUE(server.running()) << platform::assets::readFile((dir / "server.log").string()).value_or("");

  std::string logs[2];
  // Both runs share the data folder, which is how the second finds what the first downloaded. They
  // share the log path too, so each text is read before the next run starts.
  for (std::string& logText : logs) {
    const auto log = dir / "log.txt";
    auto result = bdtest::runBusduty({"--headless", "--ads-base-url", server.baseUrl(), "--seconds", "3",
                                      "--data-dir", (dir / "data").string(), "--log-file", log.string()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    logText = platform::assets::readFile(log.string()).value_or("");
  }
  const std::string notModified = "Not modified (HTTP 304): using the configuration downloaded before";
  EXPECT_EQ(logs[0].find(notModified), std::string::npos) << logs[0];
  EXPECT_NE(logs[0].find("OrinAdsManager: Ads are enabled From Server Side"), std::string::npos) << logs[0];
  // Each controller must report its own 304, so one of them downloading again fails the test even
  // if the other revalidated.
  for (const char* who : {"AdMediationServerController: ", "OrinAnalyticsServerController: "})
    EXPECT_NE(logs[1].find(who + notModified), std::string::npos) << who << "\n" << logs[1];
  EXPECT_NE(logs[1].find("OrinAdsManager: Ads are enabled From Server Side"), std::string::npos) << logs[1];
  // The controllers run under php-fpm: the game found its group and the switch on.
  EXPECT_EQ(logs[1].find("Package name missmatch"), std::string::npos) << logs[1];
  EXPECT_EQ(logs[1].find("Cross Promotion Is Disabled From Server Side"), std::string::npos) << logs[1];
}

}  // namespace
