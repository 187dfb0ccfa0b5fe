// The analytics event manager: event names, which events are sent and which are dropped, the
// debug echo, the application events, and the instance rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/runtime/runtime.h"
#include "platform/analytics/analytics.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "sdk/ads/orin_ads_manager.h"
#include "sdk/analytics/orin_analytics_manager.h"
#include "sdk/consent.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using E = OrinAnalyticsEvent;

namespace {

// Runs the analytics manager inside a headless engine whose data directory is temporary, and
// judges it by two outputs: the events it writes and the messages it logs. Set-up resets the
// analytics state, grants consent and opens a session, so a test begins at the point where sending
// is allowed. Tests then build a manager, log events through it, and compare the list read back
// from analytics-events.jsonl or the captured log. Several tests change the shared instance
// pointer, the consent state or the ads manager's log flag, so the order of steps inside them
// matters.
class AnalyticsEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::log::setStderrEnabled(false);
    platform::analytics::internal::reset();
    sdk::setConsent(ConsentState::Granted);  // these cases are about what happens once allowed
    // The engine is a member of the fixture, so it already exists with its data directory when the
    // session is opened here.
    ASSERT_TRUE(platform::analytics::SessionBuilder().build("TEST-KEY"));
    log_.clear();
  }
  void TearDown() override {
    platform::analytics::internal::reset();
    platform::log::setStderrEnabled(true);
  }

  // A manager through its create step, without its start routine (no frame is stepped), set to
  // send: analytics on and a key known.
  OrinAnalyticsManager* makeManager(const char* name = "OrinSDK") {
    // The two settings below are written after addComponent, so they hold whatever the create step
    // left in them; LogEvent has to read them at the time of the call.
    auto* m = platform::Node::create(name)->addComponent<OrinAnalyticsManager>();
    m->_AnalyticsEnabled = true;
    m->_adAnalyticsIDS._FlurryID = "TEST-KEY";
    return m;
  }

  // Reads the file from the start on each call, so the result holds everything written so far in
  // the test, in file order. With no file yet, the first getline fails and the list is empty. A
  // line that is not JSON, or has no "event" text, throws and fails the test.
  std::vector<std::string> sent() const {
    std::vector<std::string> out;
    std::ifstream in(data_.path() / "analytics-events.jsonl");
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line).at("event"));
    return out;
  }

  // Declaration order matters: the engine takes its directory from data_, so data_ has to be
  // constructed first, and it is destroyed after the engine.
  bdtest::TempDir data_{"analytics-events"};
  platform::StandardEngine engine_{{.dataDir = data_.path(), .headless = true}};
  platform::log::Capture log_;
};

TEST_F(AnalyticsEventsTest, NothingLeavesTheDeviceUntilConsentIsGrantedThenTheKeptEventsGoInOrder) {
  auto* m = makeManager();
  // Set-up granted consent, so each round first takes it away. The two events are named
  // before_unknown and before_denied.
  for (ConsentState state : {ConsentState::Unknown, ConsentState::Denied}) {
    sdk::setConsent(state);
    m->LogEvent(std::string("before_") + consentName(state));
  }
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(m->recentEvents().back().outcome, "kept until consent");
  EXPECT_EQ(m->pendingEventCount(), 2u);

  // Kept events must be written ahead of the new one: had "after" gone out first, or the two kept
  // events been dropped, the exact list below would differ.
  sdk::setConsent(ConsentState::Granted);
  m->LogEvent("after");
  EXPECT_EQ(sent(), (std::vector<std::string>{"before_unknown", "before_denied", "after"}));
  EXPECT_EQ(sdk::consent(), ConsentState::Granted) << "kept in the prefs store";
}

// Needs no engine or manager because the name function is static. It keeps the sign of its number,
// unlike LogEvent, which drops it.
TEST(AnalyticsEventNames, EveryEventHasItsNameAndNumbersKeepTheirSign) {
  // The two texts are the names expected for the numbers 7 and -3; they are equal for events whose
  // name carries no number.
  struct Case {
    E event;
    const char* with7;
    const char* withMinus3;
  };
  // Names are compared letter for letter, so a changed spelling fails here. The named rows follow
  // the enumeration's order, and the last two cast values outside it, 99 and -1, which must both
  // give "unrecognized".
  const Case cases[] = {
      {E::DomainName, "DomainName", "DomainName"},
      {E::VersionNo, "VersionNo", "VersionNo"},
      {E::GameLaunch, "GameLaunch", "GameLaunch"},
      {E::PlayBtn, "play_btn_click", "play_btn_click"},
      {E::SettingsBtn, "settings_btn_click", "settings_btn_click"},
      {E::RateUsBtn, "rateus_btn_click", "rateus_btn_click"},
      {E::RateUsInGame, "rateus_in_game", "rateus_in_game"},
      {E::RateUsYes, "rateus_yes", "rateus_yes"},
      {E::RateUsNo, "rateus_no", "rateus_no"},
      {E::MoreGamesBtn, "moregames_btn_click", "moregames_btn_click"},
      {E::ExitBtn, "exit_btn_click", "exit_btn_click"},
      {E::HelpBtn, "help_ban_click", "help_ban_click"},
      {E::ShopOpen, "shop_open", "shop_open"},
      {E::WatchVideoUnlockLvl, "watch_video_UnlcokLVL", "watch_video_UnlcokLVL"},
      {E::WatchVideoEarnCoins, "watch_video_EarnCoins", "watch_video_EarnCoins"},
      {E::PlayerPurchased, "player_7_purchased", "player_-3_purchased"},
      {E::PlayerSelect, "player_7_selected", "player_-3_selected"},
      {E::VehiclePurchased, "vehicle_7_purchased", "vehicle_-3_purchased"},
      {E::VehicleSelect, "vehicle_7_selected", "vehicle_-3_selected"},
      {E::WeaponPurchased, "weapon_7_purchased", "weapon_-3_purchased"},
      {E::WeaponSelect, "weapon_7_selected", "weapon_-3_selected"},
      {E::ToolPurchased, "tool_7_purchased", "tool_-3_purchased"},
      {E::ToolSelect, "tool_7_selected", "tool_-3_selected"},
      {E::ItemPurchased, "item_7_purchased", "item_-3_purchased"},
      {E::ItemSelect, "item_7_selected", "item_-3_selected"},
      {E::LevelPlay, "level_7_play", "level_-3_play"},
      {E::LevelFailed, "level_7_failed", "level_-3_failed"},
      {E::LevelComplete, "level_7_complete", "level_-3_complete"},
      {E::GameModeSelected, "gamemode_7_selected", "gamemode_-3_selected"},
      {E::OnApplicationPause, "OnApplicationPause", "OnApplicationPause"},
      {E::OnApplicationResume, "OnApplicationResume", "OnApplicationResume"},
      {E::OnApplicationQuit, "OnApplicationQuit", "OnApplicationQuit"},
      {static_cast<E>(99), "unrecognized", "unrecognized"},
      {static_cast<E>(-1), "unrecognized", "unrecognized"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.event));
    EXPECT_EQ(OrinAnalyticsManager::getStringFromEventType(c.event, 7), c.with7);
    EXPECT_EQ(OrinAnalyticsManager::getStringFromEventType(c.event, -3), c.withMinus3);
  }
  // The enumeration's order is part of the contract (values are stored by callers).
  EXPECT_EQ(static_cast<int>(E::LevelPlay), 25);
  // These match the rows above counted from zero: LevelPlay is row 25 and OnApplicationQuit row
  // 31. An enumerator inserted earlier would shift both numbers.
  EXPECT_EQ(static_cast<int>(E::OnApplicationQuit), 31);
}

TEST_F(AnalyticsEventsTest, LogEventSendsTheMagnitudeOfItsNumber) {
  auto* m = makeManager();
  m->LogEvent(E::LevelFailed, 3);
  m->LogEvent(E::LevelFailed, -3);
  // The magnitude of INT_MIN is 2147483648, one more than an int can hold, so it cannot be found
  // by negating the int.
  m->LogEvent(E::VehicleSelect, INT_MIN);
  // A left-out number counts as 0, giving level_0_play, while GameLaunch below ignores the 7 it is
  // given. The plain string at the end is sent unchanged.
  m->LogEvent(E::LevelPlay);
  m->LogEvent(E::WatchVideoEarnCoins);
  m->LogEvent(E::GameLaunch, 7);
  m->LogEvent(std::string("ShowUnityInterstitial"));
  EXPECT_EQ(sent(), (std::vector<std::string>{"level_3_failed", "level_3_failed", "vehicle_2147483648_selected",
                                              "level_0_play", "watch_video_EarnCoins", "GameLaunch",
                                              "ShowUnityInterstitial"}));
}

TEST_F(AnalyticsEventsTest, EventsAreSentOnlyWhenEnabledKeyedAndCreated) {
  // One row per combination of the three conditions. A key can be absent or present but empty, and
  // both must stop the event with the same message.
  struct Case {
    bool enabled;
    const char* key;  // null: absent
    bool created;
    bool sentExpected;
    const char* logged;  // null: nothing expected
  };
  const Case cases[] = {
      {true, "TEST-KEY", true, true, nullptr},
      {true, "", true, false, "OrinLogsManager: OrinAnalyticsManager: Flurry Id empty"},
      {true, nullptr, true, false, "OrinLogsManager: OrinAnalyticsManager: Flurry Id empty"},
      {false, "TEST-KEY", true, false, "OrinLogsManager: OrinAnalyticsManager: Analytics are disabled From Server"},
      {false, "", true, false, "Analytics are disabled From Server"},
      {true, "TEST-KEY", false, false, "OrinLogsManager: OrinAnalyticsManager: LOAD SPLASH SCREEN ANALYTICS NOT WORKING..."},
      {false, "", false, false, "LOAD SPLASH SCREEN ANALYTICS NOT WORKING..."},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(i);
    // Without this, a message from an earlier row could satisfy the check for this one.
    log_.clear();
    // The counter moves on here, so the first row uses node Case0 but event gate_case_1. The event
    // file grows over all rows, and the distinct names tell them apart.
    auto* n = platform::Node::create("Case" + std::to_string(i++));
    if (!c.created) n->setActive(false);  // an inactive node's behaviours have not run their create step
    OrinAnalyticsManager::_instance.reset();  // each case is the only manager that ever ran
    auto* m = n->addComponent<OrinAnalyticsManager>();
    m->_AnalyticsEnabled = c.enabled;
    m->_adAnalyticsIDS._FlurryID = c.key ? std::optional<std::string>(c.key) : std::nullopt;
    const std::string name = "gate_case_" + std::to_string(i);
    m->LogEvent(name);
    const auto events = sent();
    EXPECT_EQ(std::find(events.begin(), events.end(), name) != events.end(), c.sentExpected);
    if (c.logged) {
      EXPECT_TRUE(log_.contains(c.logged)) << c.logged;
    }
    // In the last row analytics are off as well, so the missing "disabled" message shows that
    // creation is checked before the switch.
    if (!c.created) {
      EXPECT_FALSE(log_.contains("Analytics are disabled")) << "stops before the other checks";
    }
  }
}

TEST_F(AnalyticsEventsTest, DebugEchoPassesTheSdkLogGate) {
  // An ads manager with its log flag off closes the gate for every SDK message.
  auto* ads = platform::Node::create("Ads")->addComponent<OrinAdsManager>();
  auto* m = makeManager();
  m->_DebugMode = true;

  ads->_OrinLogs = true;
  m->LogEvent(E::ShopOpen);
  EXPECT_EQ(log_.count("OrinLogsManager: OrinAnalyticsManager: OrinAnalytics EVENT: shop_open"), 1u);

  log_.clear();
  // With the gate shut, the first event is still sent but not echoed; the second is dropped for
  // lack of a key, and its error stays silent too. Hence rateus_no is in the list below and
  // rateus_yes is not.
  ads->_OrinLogs = false;
  m->LogEvent(E::RateUsNo);
  m->_adAnalyticsIDS._FlurryID.reset();
  m->LogEvent(E::RateUsYes);
  EXPECT_FALSE(log_.contains("OrinLogsManager:")) << "the gate is shut, errors included";
  EXPECT_EQ(sent(), (std::vector<std::string>{"shop_open", "rateus_no"}));

  // Gate and key are both restored, so the debug flag is the one thing left that can silence the
  // echo.
  ads->_OrinLogs = true;
  m->_DebugMode = false;
  m->_adAnalyticsIDS._FlurryID = "TEST-KEY";
  log_.clear();
  m->LogEvent(E::RateUsYes);
  EXPECT_FALSE(log_.contains("OrinAnalytics EVENT:"));
}

// The engine passes its application events to the live manager. The list is compared whole, so a
// pause or resume event would fail the test even though both have names in the enumeration.
TEST_F(AnalyticsEventsTest, QuitIsSentAndPauseOrResumeAreNot) {
  makeManager();
  engine_.applicationPause(true);
  engine_.applicationPause(false);
  engine_.applicationQuit();
  EXPECT_EQ(sent(), std::vector<std::string>{"OnApplicationQuit"});
}

TEST_F(AnalyticsEventsTest, InstanceFindsTheLiveManagerAndASecondCopyStandsDown) {
  OrinAnalyticsManager::_instance.reset();
  EXPECT_EQ(OrinAnalyticsManager::Instance(), nullptr);

  auto* first = makeManager("First");
  OrinAnalyticsManager::_instance.reset();  // as after a process-wide reset: found by search
  EXPECT_EQ(OrinAnalyticsManager::Instance(), first);

  // The search above found the first manager again, so the second one meets an existing instance
  // as it is created, and logs the violation before any frame runs.
  auto* second = makeManager("Second");
  EXPECT_TRUE(log_.contains("Violation of Singelton pattern"));
  EXPECT_EQ(OrinAnalyticsManager::Instance(), first);
  // The handle is tested instead of the raw pointer, which must not be used once the component is
  // destroyed.
  platform::Ref<OrinAnalyticsManager> secondRef(second);
  engine_.step();
  EXPECT_FALSE(secondRef) << "the second copy destroyed itself";
  EXPECT_EQ(OrinAnalyticsManager::Instance(), first);
  // Only one start routine ran; with no host it logs its launch events once.
  engine_.stepFrames(3);
  // If the second copy had also run its start routine, this launch event would be counted twice.
  const auto events = sent();
  EXPECT_EQ(std::count(events.begin(), events.end(), "GameLaunch-com.orin.busduty"), 1);
}

}  // namespace
