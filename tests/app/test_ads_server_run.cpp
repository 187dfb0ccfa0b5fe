// The game started at the splash against a local ads server holding ads-server/.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/core/assets.h"
#include "tests/support/http_server.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs the whole game binary for four seconds, then judges it by its output, its files and the
// server's request counts. The server and the temporary folder are locals of the test, so they
// outlast the run and the checks that read from them.
TEST(AdsServerRun, ConfigurationsComeFromTheServerAndTheLaunchEventsAreSent) {
  platform::test::HttpServer server;
  server.serveFolder(std::filesystem::path(BUSDUTY_SOURCE_DIR) / "ads-server");
  bdtest::TempDir dir;
  const auto log = dir / "log.txt";
  auto result = bdtest::runBusduty({"--headless", "--ads-base-url", server.baseUrl(), "--seconds", "4", "--data-dir",
                                    (dir / "data").string(), "--log-file", log.string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;

  // value_or turns an unreadable log into empty text, so the search below fails as an ordinary
  // expectation.
  const std::string logText = platform::assets::readFile(log.string()).value_or("");
  EXPECT_NE(logText.find("OrinLogsManager: OrinAdsManager: Ads are enabled From Server Side"), std::string::npos)
      << logText;
  EXPECT_GE(server.requestCount("/AdsMediation/com.orin.busduty.json"), 1u);
  EXPECT_GE(server.requestCount("/OrinAnalytics/com.orin.busduty.json"), 1u);

  const std::string events = platform::assets::readFile((dir / "data" / "analytics-events.jsonl").string()).value_or("");
  EXPECT_NE(events.find("\"event\":\"GameLaunch-com.orin.busduty\""), std::string::npos) << events;
  // Absence alone would also hold for an empty or missing file; the GameLaunch check above shows
  // that events were really written.
  EXPECT_EQ(events.find("SANDBOX-ANALYTICS-KEY"), std::string::npos) << "the analytics key is never stored in clear";
  EXPECT_NE(result.output.find("Scene loaded: Menus"), std::string::npos) << "the splash moved on after 2 s";
}

// Nothing is expected to listen on the unused port, so the downloads fail at the connection,
// without an HTTP answer. The launch event can then be written only if analytics were enabled by
// some other source than the server.
TEST(AdsServerRun, AnUnreachableServerFallsBackToThePackagedConfiguration) {
  bdtest::TempDir dir;
  const std::string base = "http://127.0.0.1:" + std::to_string(platform::test::HttpServer::unusedPort()) + "/";
  auto result = bdtest::runBusduty({"--headless", "--ads-base-url", base, "--seconds", "3", "--data-dir",
                                    (dir / "data").string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(result.output.find("Scene loaded: Menus"), std::string::npos) << result.output;
  const std::string events = platform::assets::readFile((dir / "data" / "analytics-events.jsonl").string()).value_or("");
  EXPECT_NE(events.find("GameLaunch-com.orin.busduty"), std::string::npos) << "the packaged analytics configuration is on";
}

}  // namespace
