// The menus as a player goes through them in the real binary: from the splash into a level, the
// garage's purchase refused and made, and the more-cash panel's offers paid by sandbox videos
// (headless sandbox videos close themselves after 1 s, watched to the end).
#include <gtest/gtest.h>

#include <string>

#include "binary_run.h"

namespace {

using gametest::BinaryRun;

TEST(MenuRun, FromTheSplashThroughBothSelectionsIntoTheFirstLevel) {
  BinaryRun run({"--seconds", "9"},
                "2.5 click text=PLAY\n"   // main menu -> vehicle selection
                "3.5 click text=PLAY\n"   // vehicle selection -> level selection (an interstitial shows)
                "5.5 click text=1\n");    // level 1 -> loading -> Gameplay
  ASSERT_EQ(run.result.exitCode, 0) << run.result.output;
  EXPECT_EQ(run.dump["scene"], "Gameplay");
  EXPECT_EQ(run.components("/Session")["GTSessionState"]["_selectedLvl"], 0);
  bool storyShown = false;
  for (const auto& n : run.dump["nodes"])
    if (n["path"] == "/Canvas/Story") storyShown = n["active"];
  EXPECT_TRUE(storyShown) << "level index 0 opens with its story screen";
  EXPECT_EQ(run.pref("kKEYUNLOCKEDVEHICAL0"), 1);
  EXPECT_EQ(run.pref("kKEYSELECTEDVEHICAL"), -1) << "nothing else was chosen, so nothing is stored";
  const std::string events =
      platform::assets::readFile((run.dir / "data" / "analytics-events.jsonl").string()).value_or("");
  for (const char* name : {"play_btn_click", "vehicle_0_selected", "level_1_play"})
    EXPECT_NE(events.find(name), std::string::npos) << name << " in\n" << events;
}

// The red bus costs 500. Without cash the confirmation turns into the video offer; after the
// free claim (100) and three offer videos (1000) the same buttons buy it.
TEST(MenuRun, TheGarageRefusesABusWithoutCashAndSellsItWithEnough) {
  const std::string toTheRedBus = "2.5 click text=PLAY\n3 click text=>\n";
  const std::string refused = "3.5 click text=BUY\n4 click text=YES\n";
  const std::string earn = "4.5 click text=CLOSE\n5 click text=+\n5.5 click text=CLAIM\n8.5 click text=+\n"
                           "9 click text=WATCH 3 VIDEOS\n12 click text=WATCH 2 VIDEOS\n15 click text=WATCH 1 VIDEOS\n";
  const std::string bought = "18.5 click text=BUY\n19 click text=YES\n";
  struct Case {
    const char* name;
    std::string script;
    int cash, owned, selected;
    bool videoOfferShown;
  } cases[] = {{"NoCash", toTheRedBus + refused, 0, -1, -1, true},
               {"AfterEarning", toTheRedBus + refused + earn + bought, 600, 1, 1, false}};
  for (const auto& c : cases) {
    BinaryRun run({"--seconds", "21"}, c.script);
    ASSERT_EQ(run.result.exitCode, 0) << c.name << "\n" << run.result.output;
    EXPECT_EQ(run.pref("kKEYTOTALCASH", 0), c.cash) << c.name;
    EXPECT_EQ(run.pref("kKEYUNLOCKEDVEHICAL1"), c.owned) << c.name;
    EXPECT_EQ(run.pref("kKEYSELECTEDVEHICAL"), c.selected) << c.name;
    EXPECT_EQ(run.text("/Canvas/VehicleSelection/WatchVideoPanel/Price"), "500") << c.name;
    bool offer = false, lockShown = true;
    for (const auto& n : run.dump["nodes"]) {
      if (n["path"] == "/Canvas/VehicleSelection/WatchVideoPanel") offer = n["active"];
      if (n["path"] == "/Canvas/VehicleSelection/Vehicles/CityBusRed/Locked") lockShown = n["active"];
    }
    EXPECT_EQ(offer, c.videoOfferShown) << c.name;
    EXPECT_EQ(lockShown, c.owned != 1) << c.name;
  }
}

TEST(MenuRun, TheMoreCashPanelPaysItsClaimAndItsVideos) {
  BinaryRun run({"--seconds", "24"},
                "2.5 click text=MORE CASH\n3 click text=CLAIM\n"
                "6 click text=MORE CASH\n6.5 click text=WATCH 3 VIDEOS\n9.5 click text=WATCH 2 VIDEOS\n"
                "12.5 click text=WALLET +100\n15.5 click text=WATCH 1 VIDEOS\n"
                "19 click text=FREE CASH\n");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.output;
  // Game balance: claim 100 + offer 1000 + the menu's single video 100. Wallet: the offers'
  // table amounts (100 and 1000) + the wallet video 100.
  EXPECT_EQ(run.pref("kKEYTOTALCASH"), 1200);
  EXPECT_EQ(run.pref("PlayerCash"), 1200);
  EXPECT_EQ(run.pref("claimer1"), 10);
  EXPECT_EQ(run.pref("first_time_198452"), 10);
  EXPECT_EQ(run.pref("ppVids1"), 3) << "the third video paid and the offer starts again";
  EXPECT_EQ(run.text("/Wallet/Canvas/MoreCash/Claim/Label"), "CLAIMED");
  EXPECT_EQ(run.text("/Wallet/Canvas/MoreCash/Offer1/Label"), "WATCH 3 VIDEOS");
  EXPECT_EQ(run.text("/Wallet/Canvas/RewardDialog/Text"), "100 Cash") << "the last reward announced";
}

// HOME from the pause panel leaves the level at time scale 0; the menus it opens run their
// timers all the same: the CLAIM dialog closes after 2.5 s and uncovers PLAY, and the cash
// display counts up to the new balance.
TEST(MenuRun, AfterHomeFromThePauseTheMenusTimersRun) {
  BinaryRun run({"--level", "4", "--seconds", "14", "--ads-sandbox", "autoCloseSeconds=never"},
                "0.5 click text=OK\n2 click text=PAUSE\n3 click /Overlay/Ad/Close\n4 click text=HOME\n"
                "7 click text=MORE CASH\n7.5 click text=CLAIM\n"
                "10.5 click text=PLAY\n");  // reaches PLAY only once the dialog is gone
  ASSERT_EQ(run.result.exitCode, 0) << run.result.output;
  EXPECT_EQ(run.dump["timeScale"], 1.0);
  EXPECT_EQ(run.pref("kKEYTOTALCASH"), 100);
  EXPECT_EQ(run.text("/Canvas/MainMenu/Cash"), "100") << "the count-up ran to the stored balance";
  bool dialog = true, garage = false;
  for (const auto& n : run.dump["nodes"]) {
    if (n["path"] == "/Wallet/Canvas/RewardDialog") dialog = n["active"];
    if (n["path"] == "/Canvas/VehicleSelection") garage = n["active"];
  }
  EXPECT_FALSE(dialog);
  EXPECT_TRUE(garage);
}

}  // namespace
