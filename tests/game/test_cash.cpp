// The cash owner: one set of balance rules for every caller, one commit per user action, and
// the cash labels of the menus following every stored change at once.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "game/menus/cash_bundles_manager.h"
#include "game/menus/gt_menus_manager.h"
#include "game/menus/rewards_by_videos.h"
#include "game/menus/vehical_selection_controller.h"
#include "game/state/cash.h"
#include "game/state/gt_constants.h"
#include "game_fixture.h"

using namespace gametest;

namespace {

// The ceiling of every balance in these tests. Cases that start at or near it check that a credit
// stops there instead of wrapping to a negative number: kMax - 100 plus 300 must give kMax.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr const char* kWallet = "PlayerCash";
constexpr const char* kComplete = "incentivized_result_complete";

// Every notification, in order: (account, balance it said).
struct ChangeLog {
  std::vector<std::pair<std::string, int32_t>> seen;
  // `seen` is declared before `link`, so it exists before the handler can run and outlives the
  // connection. The handler captures `this`, so a log must stay where it was built.
  platform::Connection link = cash::changed.connect(this, [this](std::string_view account, int32_t balance) {
    // The account arrives as a view; the pair stores it as a std::string, so entries stay valid
    // after the notification returns.
    seen.emplace_back(account, balance);
  });
};

class CashTest : public EngineTest {};

TEST_F(CashTest, EveryCreditAndSpendStaysBetweenZeroAndTheLimit) {
  enum class Op { Credit, Spend, SpendPrice, CreditReward };
  struct Case {
    const char* name;
    int32_t stored;
    Op op;
    // One double serves all four operations and is cast to the type each one takes. NaN appears
    // only with SpendPrice, because casting it to an integer would be undefined.
    double amount;
    // The balance the change reads before the commit and cash::balance() reads after it. A price
    // of 99.5 from 1000 leaves 900.5, stored as 900. A stored -200 counts as 0 even though the
    // spend of 1 is refused.
    int32_t after;
    // Also decides whether a notification is expected, see `moved` below.
    bool accepted;
  } cases[] = {
      {"Credit", 1000, Op::Credit, 300, 1300, true},
      {"CreditOnATamperedNegativeBalance", -5000, Op::Credit, 300, 300, true},
      {"CreditStopsAtTheLimit", kMax - 100, Op::Credit, 300, kMax, true},
      {"NegativeCreditStopsAtZero", 200, Op::Credit, -500, 0, true},
      {"SpendAll", 500, Op::Spend, 500, 0, true},
      {"SpendAboveTheBalanceIsRefused", 500, Op::Spend, 501, 500, false},
      {"NegativeSpendIsRefused", 500, Op::Spend, -1, 500, false},
      {"SpendOnATamperedBalanceIsRefused", -200, Op::Spend, 1, 0, false},
      {"PriceInFloatArithmetic", 1000, Op::SpendPrice, 99.5, 900, true},
      {"PriceAboveTheBalanceIsRefused", 499, Op::SpendPrice, 500, 499, false},
      {"PriceNotANumberIsRefused", 499, Op::SpendPrice, std::numeric_limits<double>::quiet_NaN(), 499, false},
      {"FloatReward", 499, Op::CreditReward, 50, 549, true},
      {"FloatRewardStopsAtTheLimit", kMax, Op::CreditReward, 1000, kMax, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written before the log connects and before the change is built, so the log holds only what
    // this case's commit tells.
    platform::PlayerPrefs::SetInt(cash::kGame, c.stored);
    ChangeLog log;
    cash::Change change;
    // Only the two spends report a refusal. Credits leave this at true, which is why every credit
    // row expects acceptance.
    bool accepted = true;
    switch (c.op) {
      case Op::Credit: change.credit(static_cast<int64_t>(c.amount)); break;
      case Op::Spend: accepted = change.spend(static_cast<int64_t>(c.amount)); break;
      case Op::SpendPrice: accepted = change.spendPrice(static_cast<float>(c.amount)); break;
      case Op::CreditReward: change.creditReward(static_cast<float>(c.amount)); break;
    }
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(change.balance(), c.after) << "the change reads its own balance";
    // Reads the raw stored number, so for a tampered row it is still the negative value here,
    // while the change already works from 0.
    EXPECT_EQ(pref(cash::kGame), c.stored) << "nothing is stored before the commit";
    // A commit succeeds even when the only spend in it was refused.
    EXPECT_TRUE(change.commit());
    EXPECT_EQ(cash::balance(), c.after);
    // Acceptance decides this, not a numeric difference: a reward on top of kMax ends at kMax and
    // is still told once, while the refused spend on -200 reads as 0 and tells nothing.
    const bool moved = c.accepted;
    EXPECT_EQ(log.seen.size(), moved ? 1u : 0u) << "told once per commit that moved the balance";
  }
}

TEST_F(CashTest, OneActionIsOneCommitAndEachAccountMovedIsToldOnce) {
  // The game account goes 5000 + 1000 + 5 = 6005 and the wallet 20 + 1000 = 1020, all within a
  // single commit.
  platform::PlayerPrefs::SetInt(cash::kGame, 5000);
  platform::PlayerPrefs::SetInt(kWallet, 20);
  ChangeLog log;
  cash::Change reward;
  reward.setInt("ppVids1", 3);
  reward.credit(1000);
  reward.credit(1000, kWallet);
  reward.credit(5);  // a second credit of the same account builds on the first
  // The change sees its own pending counter, while the stored key still gives the fallback -1 on
  // the next line.
  EXPECT_EQ(reward.getInt("ppVids1"), 3);
  EXPECT_EQ(pref("ppVids1", -1), -1);
  EXPECT_TRUE(log.seen.empty()) << "nothing is told before the commit";
  ASSERT_TRUE(reward.commit());
  EXPECT_EQ(pref(cash::kGame), 6005);
  EXPECT_EQ(pref(kWallet), 1020);
  EXPECT_EQ(pref("ppVids1"), 3);
  using Seen = std::vector<std::pair<std::string, int32_t>>;
  // Comparing whole vectors checks the order and the merging too: two credits of the game account
  // make one entry with the final 6005, ahead of the wallet's.
  EXPECT_EQ(log.seen, (Seen{{cash::kGame, 6005}, {kWallet, 1020}}));

  cash::Change counterOnly;
  counterOnly.setInt("ppVids1", 2);
  EXPECT_TRUE(counterOnly.commit());
  EXPECT_EQ(log.seen.size(), 2u) << "a commit that moves no balance tells nothing";
}

// ---- the labels -----------------------------------------------------------------------------

class CashLabelsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    loadScene("Menus");
    // One frame lets the loaded menus start before a test looks for buttons or reads labels.
    engine->step();
  }
  void click(std::string_view label) {
    auto* b = findButton(label);
    // A failed ASSERT leaves only this helper, so the calling test carries on after a missing
    // button.
    ASSERT_NE(b, nullptr) << "no active button labelled " << label;
    EXPECT_TRUE(b->click());
  }
  // The garage over `stored` cash, the red bus (500) in focus and its video offer open.
  VehicalSelectionController* garageOfferingAVideo(int32_t stored) {
    // Must be set to less than the bus's 500; otherwise YES would have enough cash to buy and the
    // video offer would not open.
    platform::PlayerPrefs::SetInt(cash::kGame, stored);
    click("PLAY");
    click(">");
    click("BUY");
    click("YES");
    EXPECT_TRUE(activeAt("/Canvas/VehicleSelection/WatchVideoPanel"));
    return platform::SceneManager::findObjectOfType<VehicalSelectionController>();
  }
};

TEST_F(CashLabelsTest, TheGarageShowsTheStoredBalanceTheMomentAVideoOrAClaimPays) {
  auto* garage = garageOfferingAVideo(499);
  ASSERT_NE(garage, nullptr);
  EXPECT_EQ(textAt("/Canvas/VehicleSelection/Cash"), "499");
  // Calls the callback directly, as if the video had finished: 499 + 50 = 549. No frame is stepped
  // before the label is read, so the label has to change within the call itself.
  VehicalSelectionController::videoCallback(garage, garage->watchVideoReward)(kComplete, "ItemSelectionRewarded");
  EXPECT_EQ(pref(cash::kGame), 549);
  EXPECT_EQ(textAt("/Canvas/VehicleSelection/Cash"), "549");

  click("+");  // the wallet's more-cash panel over the garage
  engine->step();
  click("CLAIM");  // 100 into the game balance and the wallet's amount
  EXPECT_EQ(pref(cash::kGame), 649);
  EXPECT_EQ(textAt("/Canvas/VehicleSelection/Cash"), "649");
  EXPECT_EQ(textAt("/Canvas/VehicleSelection/Wallet/Amount"), "100$") << "the wallet's own label";
  EXPECT_EQ(textAt("/Wallet/Canvas/MoreCash/WalletAmount"), "100$");

  click("BUY");  // the red bus is affordable now
  // 649 - 500 = 149, and the ownership key of vehicle 1 is set.
  click("YES");
  EXPECT_EQ(pref(VehicalSelectionController::ownedKey(1)), 1);
  EXPECT_EQ(textAt("/Canvas/VehicleSelection/Cash"), "149");
}

TEST_F(CashLabelsTest, TheMainMenuFollowsTheBalanceButLetsACountUpFinish) {
  auto* menus = GTMenusManager::live();
  ASSERT_NE(menus, nullptr);
  cash::credit(250);  // a change nobody announces: shown in the frame it happens
  engine->step();
  EXPECT_EQ(textAt("/Canvas/MainMenu/Cash"), "250");
  // Pays 100 on top of 250. The stored balance is 350 at once, but the label still reads 250
  // because the count-up has only begun.
  cashBundlesManager::oneVideoCallback()(kComplete, "MainMenuRewarded");
  engine->step();
  EXPECT_EQ(pref(cash::kGame), 350);
  EXPECT_EQ(textAt("/Canvas/MainMenu/Cash"), "250") << "the count-up it asked for owns the label";
  engine->stepSeconds(2.0);
  cash::credit(1, kWallet);  // another account leaves it alone
  cash::credit(1);           // a change while it climbs is caught by its end
  // The two credits land 2 seconds into the climb and 3 more seconds let it end. It must finish on
  // 350 + 1 = 351, so a target fixed at the start of the climb would fail here.
  engine->stepSeconds(3.0);
  EXPECT_EQ(textAt("/Canvas/MainMenu/Cash"), "351") << "and ends on the stored balance";
}

}  // namespace
