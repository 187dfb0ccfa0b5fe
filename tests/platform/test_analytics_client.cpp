// The analytics client stand-in: what reaches analytics-events.jsonl, and what never does.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/analytics/analytics.h"
#include "platform/runtime/runtime.h"
#include "platform/core/application.h"
#include "platform/core/log.h"

namespace analytics = platform::analytics;
namespace fs = std::filesystem;

namespace {

// start() passes this key to the client, and the first test then looks for it in the events file
// and in the log. That test also searches for the key's tail as a separate literal, so a new key
// here needs a new tail there or that check can no longer fail.
constexpr const char* kKey = "FLURRY-SECRET-KEY-4f9a2c";

class AnalyticsClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::log::setStderrEnabled(false);
    char tmpl[] = "/tmp/analytics-test-XXXXXX";
    // mkdtemp overwrites the X's in place, which is why tmpl is a writable array and not a pointer
    // to a literal. If it fails, the assertion leaves SetUp early and the test body is skipped,
    // though TearDown still runs.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    engine_ = platform::makeEngine({.dataDir = dir_, .headless = true}, {.persistentPrefs = false});
    // 2024-05-01T12:00:00.250Z
    analytics::internal::setClock([] {
      // The count is in milliseconds: 1714564800 whole seconds plus 250 ms. The "time" field keeps
      // the .250 while "unixSeconds" drops it, so one instant covers both forms.
      return std::chrono::system_clock::time_point(std::chrono::milliseconds(1714564800250LL));
    });
  }
  void TearDown() override {
    // The engine goes first, while its data folder still exists. Left to the member destructor it
    // would outlive the folder, because members are destroyed after TearDown.
    engine_.reset();
    fs::remove_all(dir_);
    platform::log::setStderrEnabled(true);
  }

  // Reads the file afresh on each call. A missing file gives an empty vector just as an empty file
  // does, so a test that cares about the difference has to ask fs::exists.
  std::vector<std::string> lines() const {
    std::ifstream in(dir_ / "analytics-events.jsonl");
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  static bool start(bool logEnabled = false, analytics::LogLevel level = analytics::LogLevel::Verbose) {
    return analytics::SessionBuilder().withCrashReporting(true).withLogEnabled(logEnabled).withLogLevel(level).build(kKey);
  }

  fs::path dir_;
  std::unique_ptr<platform::Engine> engine_;
  // Built with the fixture, before SetUp runs, so lines logged while the engine starts can be in
  // it too. Tests that must see only their own lines call clear() first.
  platform::log::Capture capture_;
};

TEST_F(AnalyticsClientTest, SentEventsBecomeOneJsonLineEachWithTimeAndNoKey) {
  ASSERT_TRUE(start());
  // The names are picked to strain the one-line format: a raw newline in the third would split its
  // record and give five lines for four events. The last one carries a two-byte UTF-8 character.
  const std::vector<std::string> names = {"GameLaunch-com.orin.busduty", "level_3_failed",
                                          "quote \" and\nnewline", "caf\xc3\xa9"};
  for (const auto& n : names) EXPECT_EQ(analytics::logEvent(n), analytics::EventStatus::Recorded);

  const auto got = lines();
  // Must stop the test on a mismatch, since the loop uses got's indices to read names.
  ASSERT_EQ(got.size(), names.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(got[i]);
    const auto j = nlohmann::ordered_json::parse(got[i]);
    EXPECT_EQ(j.at("time"), "2024-05-01T12:00:00.250Z");
    EXPECT_EQ(j.at("unixSeconds"), 1714564800);
    EXPECT_EQ(j.at("event"), names[i]);
    EXPECT_EQ(j.at("keyed"), true);
    EXPECT_EQ(got[i].find(kKey), std::string::npos);
  }
  std::ifstream in(dir_ / "analytics-events.jsonl");
  const std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(all.find("4f9a2c"), std::string::npos) << "no part of the key is stored";
  for (const auto& e : capture_.entries()) EXPECT_EQ(e.text.find(kKey), std::string::npos) << e.text;
}

TEST_F(AnalyticsClientTest, InvalidUtf8NameIsStillOneParsableLine) {
  ASSERT_TRUE(start());
  // The bytes 0xff and 0xfe never occur in valid UTF-8, and nlohmann's default dump throws on such
  // input. The checks ask only for a parsable line with a string in it, leaving open what replaces
  // the bad bytes.
  EXPECT_EQ(analytics::logEvent("bad\xff\xfe" "name"), analytics::EventStatus::Recorded);
  const auto got = lines();
  ASSERT_EQ(got.size(), 1u);
  nlohmann::ordered_json parsed;
  EXPECT_NO_THROW(parsed = nlohmann::ordered_json::parse(got[0]));
  EXPECT_TRUE(parsed.at("event").is_string());
}

TEST_F(AnalyticsClientTest, EventsBeforeAStartedSessionAreDroppedWithALine) {
  EXPECT_EQ(analytics::logEvent("early"), analytics::EventStatus::NotStarted);
  EXPECT_TRUE(capture_.contains("event \"early\" dropped"));
  EXPECT_FALSE(analytics::SessionBuilder().build(""));
  EXPECT_FALSE(analytics::isStarted());
  EXPECT_EQ(analytics::logEvent("still early"), analytics::EventStatus::NotStarted);
  // Dropped events don't even create the file, which lines() alone could not show.
  EXPECT_FALSE(fs::exists(dir_ / "analytics-events.jsonl"));
}

TEST_F(AnalyticsClientTest, SessionStartsOnceAndKeepsItsFirstOptions) {
  ASSERT_TRUE(start(/*logEnabled=*/true));
  // The refused second start asks for the log to be off. The echo found below therefore proves
  // that the first session's options stayed in force.
  EXPECT_FALSE(start(/*logEnabled=*/false));
  capture_.clear();
  analytics::logEvent("e");
  EXPECT_TRUE(capture_.contains("AnalyticsSandbox: event \"e\" sent"));
}

TEST_F(AnalyticsClientTest, OwnLogFollowsItsSwitchAndLevel) {
  struct Case {
    bool enabled;
    analytics::LogLevel level;
    bool echoed;
  };
  for (const Case& c : {Case{true, analytics::LogLevel::Verbose, true}, Case{true, analytics::LogLevel::Info, true},
                        Case{true, analytics::LogLevel::Error, false}, Case{false, analytics::LogLevel::Verbose, false}}) {
    // Packs the case into one number for the failure message: the last digit is the switch, the
    // digits before it the level.
    SCOPED_TRACE(static_cast<int>(c.level) * 10 + c.enabled);
    // A session starts only once, so without this reset the second case would already fail at
    // start().
    analytics::internal::reset();
    ASSERT_TRUE(start(c.enabled, c.level));
    capture_.clear();
    EXPECT_EQ(analytics::logEvent("x"), analytics::EventStatus::Recorded);
    // Only the echo depends on the switch and level: the event itself is Recorded in all four
    // cases.
    EXPECT_EQ(capture_.contains("event \"x\" sent"), c.echoed);
  }
}

TEST_F(AnalyticsClientTest, WriteFailureLogsAnErrorAndLaterEventsAreStillWritten) {
  ASSERT_TRUE(start());
  // Opening a directory for appending fails whatever the user's rights are, so this also works
  // when the tests run as root.
  fs::create_directory(dir_ / "analytics-events.jsonl");  // a folder where the file should be
  EXPECT_EQ(analytics::logEvent("lost"), analytics::EventStatus::WriteFailed);
  ASSERT_EQ(capture_.entries().back().level, platform::log::Level::Error);
  EXPECT_TRUE(capture_.contains("could not append event \"lost\""));
  fs::remove(dir_ / "analytics-events.jsonl");
  EXPECT_EQ(analytics::logEvent("kept"), analytics::EventStatus::Recorded);
  const auto got = lines();
  // One line, not two: the failed event is neither queued nor retried once the path is free again.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(nlohmann::ordered_json::parse(got[0]).at("event"), "kept");
}

}  // namespace
