// The remote analytics configuration against a real HTTP server on loopback: what is applied,
// what falls back to the packaged text, what a mistyped answer does, and that the launch events
// follow the configuration and never overtake it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/runtime.h"
#include "platform/analytics/analytics.h"
#include "platform/core/engine.h"
#include "platform/core/world_dump.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "sdk/ads/orin_all_plugins_donot_destroy.h"
#include "sdk/core/orin_constants.h"
#include "sdk/sdk_settings.h"
#include "sdk/analytics/orin_analytics_manager.h"
#include "sdk/consent.h"
#include "sdk/analytics/orin_analytics_server_controller.h"
#include "sdk/sdk_state.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using platform::test::HttpServer;

namespace {

// Used both to register the route and to check the path of the recorded request. The server keeps
// the query apart, so the random number the client appends is not part of this.
constexpr const char* kConfigPath = "/OrinAnalytics/com.orin.busduty.json";
// Tests look for this value as a plain substring in the log, the event file and the world dump, so
// it must not occur in other text they produce.
constexpr const char* kSecret = "FLURRY-SECRET-5d1e";
// The key shipped in assets/resources/AnalyticsData.json.
constexpr const char* kPackagedKey = "SANDBOX-ANALYTICS-KEY-BUSDUTY";
// Compared as a whole vector, so the order counts. The last entry goes with the default domain of
// AnalyticsStart.
const std::vector<std::string> kLaunchEvents = {"GameLaunch-com.orin.busduty", "VersionNo-1.0.0",
                                                "DomainName_TALVERA_DOT_COM"};

// Reads one JSON object per line. A missing file gives an empty vector, which is how the tests see
// that nothing was sent; a line that does not parse, or has no "event", throws and fails the test.
std::vector<std::string> sentEvents(const fs::path& dataDir) {
  std::vector<std::string> out;
  std::ifstream in(dataDir / "analytics-events.jsonl");
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line).at("event"));
  return out;
}

// A whole log entry, not a fragment of a longer one: integrators match these lines exactly.
bool loggedLine(const platform::log::Capture& log, std::string_view line) {
  for (const auto& e : log.entries())
    if (e.text == line) return true;
  return false;
}

// A file that cannot be opened reads as an empty string, so a caller that looks for the absence of
// a text needs another check that the file exists.
std::string fileText(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One game start: an engine, the SDK host pointing at `baseUrl`, and an analytics manager with
// editor values that the configuration may overwrite. No ads manager exists, so the log gate
// writes every entry.
class AnalyticsStart {
 public:
  explicit AnalyticsStart(const std::string& baseUrl, DomainName domain = DomainName::TALVERA_DOT_COM,
                          fs::path assetsDir = {})
      : engine_({.dataDir = data_.path(), .assetsDir = std::move(assetsDir), .headless = true}) {
    platform::analytics::internal::reset();
    sdk::addSdkStateToCurrentEngine();  // as the SDK's registration does in a run
    sdk::setConsent(ConsentState::Granted);  // consent has its own cases
    OrinAnalyticsServerController::requestTimeoutSeconds() = 10.0;
    EXPECT_TRUE(sdk::setAdsBaseUrlOverride(baseUrl));
    raised_ = 0;
    OrinAnalyticsServerController::onPopulateOrinAdsParmsCallback.add(this, [this] { ++raised_; });
    auto* n = platform::Node::create("OrinSDK");
    n->addComponent<OrinAllPluginsDonotDestroy>()->_domianNameURL = domain;
    manager_ = n->addComponent<OrinAnalyticsManager>();
    manager_->_AnalyticsEnabled = false;  // editor values: off, with an editor key
    manager_->_DebugMode = false;
    manager_->_adAnalyticsIDS = {std::string("EDITOR-KEY"), std::string("EDITOR-OS")};
  }
  ~AnalyticsStart() {
    OrinAnalyticsServerController::onPopulateOrinAdsParmsCallback.remove(this);
    OrinAnalyticsServerController::requestTimeoutSeconds() = 10.0;
    sdk::clearAdsBaseUrlOverride();
    platform::analytics::internal::reset();
  }

  // Steps frames until the start routine is through (or `wallSeconds` of real time passed).
  // Returns the number of frames stepped.
  int runStart(double wallSeconds = 8) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    int frames = 0;
    // The deadline is tested between frames: it ends a wait that would go on for ever but cannot
    // interrupt a step that blocks. Running out of time is not reported, hence the ASSERT on
    // configurationDone() in the callers.
    while (!manager()->configurationDone() && std::chrono::steady_clock::now() < until) {
      engine_.step();
      ++frames;
      // Looks at the event file after a frame that leaves the configuration open. The frame that
      // completes it is left out, because that one may rightly write the launch events. Once set,
      // the flag stays set.
      if (!manager()->configurationDone()) eventsDuringWait_ = eventsDuringWait_ || !events().empty();
    }
    return frames;
  }

  OrinAnalyticsManager* manager() const { return manager_.get(); }
  std::vector<std::string> events() const { return sentEvents(data_.path()); }
  const fs::path& dataDir() const { return data_.path(); }
  int raised() const { return raised_; }
  bool eventsDuringWait() const { return eventsDuringWait_; }
  platform::Engine& engine() { return engine_; }

 private:
  // Must stand before engine_: members are built in declaration order and the engine's initialiser
  // takes data_.path(). Destruction runs in reverse, so this object outlives the engine.
  bdtest::TempDir data_{"analytics-config"};
  platform::StandardEngine engine_;
  platform::Ref<OrinAnalyticsManager> manager_;
  int raised_ = 0;
  bool eventsDuringWait_ = false;
};

// One server and one log capture serve a whole test. Tests that loop over cases therefore clear
// the log in each round, and set or remove the route where the cases differ in it.
class AnalyticsConfigTest : public ::testing::Test {
 protected:
  // The switch is global, so TearDown turns it back on. The capture goes on recording while it is
  // off.
  void SetUp() override { platform::log::setStderrEnabled(false); }
  void TearDown() override { platform::log::setStderrEnabled(true); }
  HttpServer server_;
  platform::log::Capture log_;
};

TEST_F(AnalyticsConfigTest, ValidConfigurationIsAppliedBeforeTheLaunchEventsWhileFramesRun) {
  HttpServer::Route route;
  route.body = std::string(R"({"AnalyticsEnabled": true, "DebugMode": true, "AnalyticsIDs": {"FlurryID": ")") +
               kSecret + R"("}})";
  route.contentType = "application/json";
  // Keeps the download open over several frames. An immediate answer could arrive before the frame
  // count and the early-event flag had anything to show.
  route.delay = std::chrono::milliseconds(300);
  server_.setRoute(kConfigPath, route);

  AnalyticsStart game(server_.baseUrl());
  const int frames = game.runStart();
  auto* m = game.manager();
  ASSERT_TRUE(m->configurationDone());

  // A step that waited for the answer would use up the 300 ms in one or two frames.
  EXPECT_GT(frames, 3) << "the download must not hold the frame loop";
  EXPECT_FALSE(game.eventsDuringWait()) << "no event may be sent before the configuration is applied";
  EXPECT_TRUE(m->_AnalyticsEnabled);
  EXPECT_TRUE(m->_DebugMode);
  EXPECT_EQ(m->_adAnalyticsIDS._FlurryID, std::optional<std::string>(kSecret));
  // The answer has an AnalyticsIDs object without this id, so the field ends up absent.
  EXPECT_FALSE(m->_adAnalyticsIDS._OneSignalID.has_value());
  EXPECT_EQ(game.raised(), 1);
  EXPECT_TRUE(platform::analytics::isStarted());
  EXPECT_EQ(game.events(), kLaunchEvents);
  EXPECT_TRUE(log_.contains("OrinLogsManager: OrinAnalyticsManager: Analytics are enabled From Server Side"));
  // The editor values were off: an event tried before the configuration would have said so.
  EXPECT_FALSE(log_.contains("Analytics are disabled From Server"));
  EXPECT_TRUE(log_.contains("OrinLogsManager: OrinAnalyticsManager: OrinAnalytics EVENT: GameLaunch-com.orin.busduty"));

  // One request, to the documented address with a plain decimal cache breaker in [0, 100].
  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, kConfigPath);
  // Searching backwards from position 0 can match only at the front, so this is a prefix test. It
  // is an ASSERT because the next line cuts off the seven characters of the prefix: "random=42.5"
  // leaves "42.5".
  ASSERT_EQ(requests[0].query.rfind("random=", 0), 0u) << requests[0].target;
  const std::string number = requests[0].query.substr(7);
  // Rules out a sign, an exponent and a decimal comma. "1e-05" or "42,5" fails here, although stod
  // would read a number from either.
  EXPECT_EQ(number.find_first_not_of("0123456789."), std::string::npos) << number;
  const double value = std::stod(number);
  EXPECT_GE(value, 0.0);
  EXPECT_LE(value, 100.0);

  // The key is a secret: not in the log, the event file or the dump.
  EXPECT_TRUE(log_.contains("AllJsonData: "));
  for (const auto& e : log_.entries()) EXPECT_EQ(e.text.find(kSecret), std::string::npos) << e.text;
  // The comparison of events() above has already shown that this file exists and holds the launch
  // events.
  EXPECT_EQ(fileText(game.dataDir() / "analytics-events.jsonl").find(kSecret), std::string::npos);
  // Taken while the game is alive, so the world still contains the manager whose field holds the
  // key.
  EXPECT_EQ(platform::dumpWorld().dump().find(kSecret), std::string::npos);
}

// Every way of not getting a usable answer from the server, and where each one ends.
TEST_F(AnalyticsConfigTest, FailedDownloadsFallBackToThePackagedTextOnlyWhenTheServerFailed) {
  struct Case {
    const char* name;
    std::optional<HttpServer::Route> route;  // none: 404 from the server
    bool refused;                            // point at a port nothing listens on
    double timeout;
    bool fallback;  // the packaged configuration ends up applied
    const char* logged;
    bool wholeLine = false;  // `logged` is the entire entry
  };
  HttpServer::Route empty;
  empty.body = "";
  HttpServer::Route never;
  never.mode = HttpServer::Mode::NeverAnswer;
  const Case cases[] = {
      {"404", std::nullopt, false, 10, true,
       "OrinLogsManager: OrinAnalyticsManager: Package Name: com.orin.busduty.json not Found On Server"},
      {"refused", std::nullopt, true, 10, true, "OrinLogsManager: Node: Couldn't connect"},
      {"never answers (short timeout)", never, false, 0.5, true, "OrinLogsManager: Node: Timeout"},
      {"empty body", empty, false, 10, false, "OrinLogsManager: Node: Error in json response format", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    server_.removeRoute(kConfigPath);
    if (c.route) server_.setRoute(kConfigPath, *c.route);
    const std::string base =
        c.refused ? "http://127.0.0.1:" + std::to_string(HttpServer::unusedPort()) + "/" : server_.baseUrl();
    AnalyticsStart game(base);
    OrinAnalyticsServerController::requestTimeoutSeconds() = c.timeout;
    game.runStart();
    auto* m = game.manager();
    ASSERT_TRUE(m->configurationDone());
    EXPECT_TRUE(log_.contains(c.logged));
    if (c.wholeLine) {
      EXPECT_TRUE(loggedLine(log_, c.logged)) << c.logged;
    }
    if (c.fallback) {
      EXPECT_TRUE(log_.contains("OrinLogsManager: OrinAnalyticsManager: jsonString: "));
      EXPECT_TRUE(m->_AnalyticsEnabled);
      EXPECT_EQ(m->_adAnalyticsIDS._FlurryID, std::optional<std::string>(kPackagedKey));
      EXPECT_EQ(game.raised(), 1);
      EXPECT_EQ(game.events(), kLaunchEvents);
      for (const auto& e : log_.entries()) EXPECT_EQ(e.text.find(kPackagedKey), std::string::npos) << e.text;
    } else {
      EXPECT_FALSE(log_.contains("jsonString: "));
      EXPECT_FALSE(m->_AnalyticsEnabled);
      EXPECT_EQ(m->_adAnalyticsIDS._FlurryID, std::optional<std::string>("EDITOR-KEY"));
      EXPECT_EQ(game.raised(), 0);
      EXPECT_TRUE(game.events().empty());
    }
  }
}

TEST_F(AnalyticsConfigTest, NoDomainMakesNoRequestAndStillEndsTheStart) {
  AnalyticsStart game(server_.baseUrl(), DomainName::NONE);
  // With the switch on and an editor key present, neither of these two settings can be the reason
  // that no event is sent.
  game.manager()->_AnalyticsEnabled = true;  // editor values alone decide the launch events
  game.runStart();
  ASSERT_TRUE(game.manager()->configurationDone());
  EXPECT_TRUE(log_.contains("OrinLogsManager: OrinAnalyticsManager: Dear Developer Select Domain Name"));
  // The server is running and its address was passed in, so a request would have shown up here.
  EXPECT_EQ(server_.requests().size(), 0u);
  EXPECT_EQ(game.raised(), 0);
  // No session was started (the event never came), so nothing reaches the file.
  EXPECT_TRUE(game.events().empty());
  EXPECT_FALSE(platform::analytics::isStarted());
}

// Values of the wrong JSON type count as missing, each with an error that names its key.
TEST_F(AnalyticsConfigTest, MistypedSectionsAreTreatedAsMissingAndNamed) {
  struct Case {
    const char* body;
    bool enabled;
    bool debug;
    // The editor key here means the ids were left alone; nullopt means an AnalyticsIDs object was
    // taken but its FlurryID was unusable.
    std::optional<std::string> flurry;
    int raised;
    std::vector<const char*> logged;
    const char* wholeLine = nullptr;  // an entry that must stand exactly as written
  };
  const std::optional<std::string> editorKey = "EDITOR-KEY";
  // AnalyticsEnabled decides whether the rest counts. In the last row it is false, so DebugMode
  // true and the key "k3" are ignored and the callback stays silent. When it is true the other
  // sections stand alone: "AnalyticsIDs": "k" keeps the editor key, {"FlurryID": 42} clears it,
  // and both rows raise the callback once.
  const Case cases[] = {
      {R"([{"AnalyticsEnabled": true}])", false, false, editorKey, 0,
       {"Error in json response format: the analytics configuration is an array, expected a JSON object"}},
      {R"("AnalyticsEnabled")", false, false, editorKey, 0, {"is a string, expected a JSON object"}},
      {R"({"AnalyticsEnabled": {"on": true}, "AnalyticsIDs": {"FlurryID": "x"}})", false, false, editorKey, 0,
       {"\"AnalyticsEnabled\" is an object, expected a boolean", "Analytics are Disabled From Server Side"}},
      {R"({"AnalyticsEnabled": null})", false, false, editorKey, 0, {"\"AnalyticsEnabled\" is null"}},
      {R"({"AnalyticsEnabled": true, "AnalyticsIDs": "k"})", true, false, editorKey, 1,
       {"\"AnalyticsIDs\" is a string, expected an object"},
       "OrinLogsManager: OrinAnalyticsServerController: Error in json response format"},
      {R"({"AnalyticsEnabled": true, "DebugMode": false})", true, false, editorKey, 1, {},
       "OrinLogsManager: OrinAnalyticsServerController: Error in json response format"},
      {R"({"AnalyticsEnabled": true, "DebugMode": [true], "AnalyticsIDs": {"FlurryID": 42, "OneSignalID": []}})",
       true, false, std::nullopt, 1,
       {"\"DebugMode\" is an array", "\"AnalyticsIDs/FlurryID\" is a number, expected a string",
        "\"AnalyticsIDs/OneSignalID\" is an array"}},
      // Text booleans follow the reader's rule: not an error.
      {R"({"AnalyticsEnabled": "TRUE", "DebugMode": "yes", "AnalyticsIDs": {"FlurryID": "k2"}})", true, true,
       std::string("k2"), 1, {"Analytics are enabled From Server Side"}},
      {R"({"AnalyticsEnabled": false, "DebugMode": true, "AnalyticsIDs": {"FlurryID": "k3"}})", false, false,
       editorKey, 0, {"Analytics are Disabled From Server Side"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    log_.clear();
    server_.setRoute(kConfigPath, 200, c.body, "application/json");
    AnalyticsStart game(server_.baseUrl());
    game.runStart();
    auto* m = game.manager();
    ASSERT_TRUE(m->configurationDone());
    EXPECT_EQ(m->_AnalyticsEnabled, c.enabled);
    EXPECT_EQ(m->_DebugMode, c.debug);
    EXPECT_EQ(m->_adAnalyticsIDS._FlurryID, c.flurry);
    EXPECT_EQ(game.raised(), c.raised);
    for (const char* fragment : c.logged) EXPECT_TRUE(log_.contains(fragment)) << fragment;
    if (c.wholeLine) {
      EXPECT_TRUE(loggedLine(log_, c.wholeLine)) << c.wholeLine;
    }
    EXPECT_FALSE(log_.contains("jsonString: ")) << "a server answer never triggers the fallback";
  }
}

// The packaged text is the last resort; when it is broken or missing the start still ends.
TEST_F(AnalyticsConfigTest, BrokenOrMissingPackagedTextAfterA404) {
  struct Case {
    const char* name;
    std::optional<std::string> packaged;  // none: no AnalyticsData resource
    bool enabled;
    // An empty string means the key was overwritten with a present but empty value, which is not
    // the same as nullopt.
    std::optional<std::string> flurry;
    const char* logged;
  };
  // This test sets no route, so the server answers 404 and every row reaches the packaged text.
  // Text that is broken or no object switches analytics off and empties the key; a missing
  // resource leaves the editor values as they were.
  const Case cases[] = {
      {"unparsable", std::string("{\"AnalyticsEnabled\": true, \"AnalyticsIDs\": {\"FlurryID\": \"") + kSecret + "\"",
       false, std::string(), "jsonString: "},
      {"an array", std::string("[true]"), false, std::string(), "no JSON object; analytics are switched off"},
      {"missing", std::nullopt, true, std::string("EDITOR-KEY"),
       "OrinLogsManager: OrinAnalyticsManager: ReadJsonAdsDataFromFile() Analytics Json Data Not Found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    // New for each round, so no file is left from the one before, and declared ahead of the start
    // so that it outlives the engine reading from it.
    bdtest::TempDir assets("analytics-assets");
    fs::create_directories(assets.path() / "resources");
    if (c.packaged) bdtest::writeFile(assets / "resources/AnalyticsData.json", *c.packaged);
    AnalyticsStart game(server_.baseUrl(), DomainName::TALVERA_DOT_COM, assets.path());
    // The constructor turned both flags off. Switching them on makes "switched off by a broken
    // text" distinguishable from "left alone".
    game.manager()->_AnalyticsEnabled = true;
    game.manager()->_DebugMode = true;
    game.runStart();
    auto* m = game.manager();
    ASSERT_TRUE(m->configurationDone());
    EXPECT_EQ(m->_AnalyticsEnabled, c.enabled);
    EXPECT_EQ(m->_DebugMode, c.enabled);
    EXPECT_EQ(m->_adAnalyticsIDS._FlurryID, c.flurry);
    // Even the "missing" row, which ends with analytics enabled, raises nothing: the callback goes
    // with an applied configuration, not with the switch being on.
    EXPECT_EQ(game.raised(), 0);
    EXPECT_TRUE(log_.contains(c.logged)) << c.logged;
    // The unparsable row carries the key, so masking has to work on packaged text that a JSON
    // parser rejects.
    for (const auto& e : log_.entries()) EXPECT_EQ(e.text.find(kSecret), std::string::npos) << e.text;
  }
}

TEST_F(AnalyticsConfigTest, EventsLoggedWhileTheConfigurationDownloadsWaitForIt) {
  struct Case {
    const char* name;
    std::string body;
    int logged;                         // events "e0", "e1", ... logged during the wait
    std::vector<std::string> sent;      // after the launch events; empty: nothing at all sent
    const char* line;                   // one log line about the kept events, or null
  };
  std::vector<std::string> last64;
  // Of the 70 events e0 to e69 only 64 are kept: e0 to e5 are dropped, e6 to e69 remain.
  for (int i = 6; i < 70; ++i) last64.push_back("e" + std::to_string(i));
  const std::string enabled = std::string(R"({"AnalyticsEnabled":true,"AnalyticsIDs":{"FlurryID":")") + kSecret + "\"}}";
  const Case cases[] = {
      {"enabled: delivered in order", enabled, 2, {"e0", "e1"}, nullptr},
      {"enabled: the oldest dropped beyond 64", enabled, 70, last64, "events waiting, the oldest are dropped"},
      {"disabled: dropped", R"({"AnalyticsEnabled":false})", 2, {}, "2 events logged before the configuration are dropped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    // The 600 ms have to outlast the three frames and the LogEvent() calls below, so that those
    // fall inside the download.
    server_.setRoute(kConfigPath, {200, c.body, "application/json", {}, HttpServer::Mode::Answer,
                                   std::chrono::milliseconds(600)});
    AnalyticsStart start(server_.baseUrl());
    start.engine().stepFrames(3);
    // Were the configuration already done, the events below would not have to wait and the case
    // would show nothing.
    ASSERT_FALSE(start.manager()->configurationDone());
    for (int i = 0; i < c.logged; ++i) start.manager()->LogEvent("e" + std::to_string(i));
    start.runStart();
    ASSERT_TRUE(start.manager()->configurationDone());
    std::vector<std::string> expected;
    // Disabled analytics hold back the launch events as well, so an empty `sent` stands for an
    // empty file.
    if (!c.sent.empty()) {
      expected = kLaunchEvents;
      // The kept events follow the launch events in the file, although they were logged earlier.
      expected.insert(expected.end(), c.sent.begin(), c.sent.end());
    }
    EXPECT_EQ(start.events(), expected);
    EXPECT_EQ(start.manager()->pendingEventCount(), 0u);
    if (c.line) {
      // In the 70-event row six events are dropped, yet the warning appears once and not six
      // times.
      EXPECT_EQ(log_.count(c.line), 1u);
    }
  }
}

TEST_F(AnalyticsConfigTest, HugeBrokenAnswerIsMaskedAndLoggedCappedWithoutStallingTheStart) {
  // 1.29 million "FlurryID" keys in 16.7 MB that do not parse.
  std::string body;
  body.reserve(16'770'000);
  // Each round adds 13 bytes, so 1,290,000 rounds give the 16,770,000 bytes that the log entry
  // must report. A string followed by a colon outside an object is not valid JSON, so the text
  // cannot parse.
  for (int i = 0; i < 1'290'000; ++i) body += "\"FlurryID\":1,";
  server_.setRoute(kConfigPath, 200, body, "application/json");
  AnalyticsStart start(server_.baseUrl());
  // The limit is raised from 8 seconds to leave time for transferring and handling a body of this
  // size.
  start.runStart(60);
  ASSERT_TRUE(start.manager()->configurationDone());
  bool found = false;
  for (const auto& e : log_.entries()) {
    if (e.text.find("AllJsonData: ") == std::string::npos) continue;
    found = true;
    EXPECT_LT(e.text.size(), 6000u);
    EXPECT_NE(e.text.find("(16770000 bytes)"), std::string::npos) << e.text.substr(e.text.size() - 40);
    EXPECT_EQ(e.text.find("\"FlurryID\":1"), std::string::npos) << "a value was shown unmasked";
  }
  // Without this a log lacking the entry would pass, since none of the checks in the loop would
  // have run.
  EXPECT_TRUE(found);
  EXPECT_TRUE(loggedLine(log_, "OrinLogsManager: Node: Error in json response format"));
  EXPECT_EQ(start.events(), std::vector<std::string>{}) << "nothing enabled analytics";
}

TEST(AnalyticsConfigRedaction, KeyValuesAreMaskedInParsedAndBrokenTexts) {
  struct Case {
    std::string text;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {R"({"AnalyticsEnabled":true,"AnalyticsIDs":{"FlurryID":"S3CR3T","OneSignalID":"S3CR3T-OS"}})",
       {"AnalyticsEnabled", "FlurryID", "***"}},
      {R"({"AnalyticsIDs": {"FlurryID" : "S3CR3T\"still", "x": 1)", {"FlurryID", "***", "\"x\": 1"}},
      {R"({"AnalyticsIDs": {"FlurryID": S3CR3T, "x": 1)", {"FlurryID", "***", "\"x\": 1"}},
      {R"({"FlurryID": "S3CR3T)", {"FlurryID", "***"}},
      {R"([{"FlurryID": ["S3CR3T"]}])", {"FlurryID", "***"}},
      // Long texts: only the head is looked at and shown, and a key cut off at the end of it
      // is masked to the cut.
      {std::string(5000, ' ') + R"({"FlurryID":"S3CR3T"})", {"(5021 bytes)"}},
      {std::string(4080, ' ') + R"({"FlurryID":"S3CR3T)" + std::string(100, 'x') + "\"}", {"FlurryID", "***", "bytes)"}},
      {R"({"FlurryID":"a\nS3CR3T)" + std::string(5000, 'y'), {"***", "(5022 bytes)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string shown = orin::redactAnalyticsSecrets(c.text);
    EXPECT_EQ(shown.find("S3CR3T"), std::string::npos) << shown;
    for (const auto& k : c.kept) EXPECT_NE(shown.find(k), std::string::npos) << shown;
  }
}

}  // namespace
