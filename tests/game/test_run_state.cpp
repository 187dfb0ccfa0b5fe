// The game's and the SDK's run state belong to the engine: two engines made one after the other
// in one process (as the runner and these tests make them) never share it.
#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>

#include "game/menus/cash_bundles_manager.h"
#include "game/level/gt_game_play_manager.h"
#include "game/register_types.h"
#include "game/state/gt_session_manager.h"
#include "game/state/ve_level_parameters.h"
#include "game/story/dialouges_script.h"
#include "platform/runtime/runtime.h"
#include "sdk/ads/ad_mediation_server_controller.h"
#include "sdk/analytics/orin_analytics_server_controller.h"
#include "sdk/register_types.h"
#include "tests/support/temp_dir.h"

namespace {

// One piece of run state: `write` changes it from its default, `fresh` says it has the default.
struct RunStateCase {
  const char* name;
  std::function<void()> write;
  std::function<bool()> fresh;
};

const RunStateCase kCases[] = {
    {"the level index",
     [] { GTSessionManager::_selectedLvl() = 9; },
     [] { return GTSessionManager::_selectedLvl() == 1; }},
    {"the dialogue flag",
     [] { dialouges_script::dialouge_runnin() = true; },
     [] { return !dialouges_script::dialouge_runnin(); }},
    {"the wallet key",
     [] { cashBundlesManager::CASH_STR() = "OtherWallet"; },
     [] { return cashBundlesManager::CASH_STR() == cashBundlesManager::kDefaultKey; }},
    {"the analytics request timeout",
     [] { OrinAnalyticsServerController::requestTimeoutSeconds() = 0.25; },
     [] { return OrinAnalyticsServerController::requestTimeoutSeconds() == 10.0; }},
    {"the ad configuration controller",
     [] { AdMediationServerController::Instance()->baseURL = "http://first-run.invalid/"; },
     [] { return AdMediationServerController::Instance()->baseURL.empty(); }},
    {"the analytics configuration controller",
     [] { OrinAnalyticsServerController::Instance().packagesURL = "first.run.package"; },
     [] { return OrinAnalyticsServerController::Instance().packagesURL.empty(); }},
};

// Statics that stay static but are cleared when the engine goes (game/run_statics.h,
// sdk/sdk_state.h): a keyed handler or a remembered handle would otherwise cross to the next run.
const int kSubscriber = 0;
const RunStateCase kClearedCases[] = {
    {"a game event's keyed subscription",
     [] { GTGamePlayManager::OnStartGame.add(&kSubscriber, [] {}); },
     [] { return GTGamePlayManager::OnStartGame.empty(); }},
    {"an SDK event's keyed subscription",
     [] { AdMediationServerController::onPopulateOrinAdsParmsCallback.add(&kSubscriber, [] {}); },
     [] { return AdMediationServerController::onPopulateOrinAdsParmsCallback.empty(); }},
    {"the wallet's refresh delegate",
     [] { cashBundlesManager::setRefreshDelegate([] {}); },
     [] { return !cashBundlesManager::refreshDelegate; }},
    {"a static instance",
     [] { VELevelParameters::instance = platform::Node::create("Level")->addComponent<VELevelParameters>(); },
     [] { return !VELevelParameters::instance.isSet(); }},
};

std::unique_ptr<platform::Engine> gameEngine(const bdtest::TempDir& data) {
  auto engine = platform::makeEngine({.dataDir = data.path(), .headless = true}, {.persistentPrefs = false});
  game::registerTypes();
  sdk::registerTypes();
  return engine;
}

TEST(RunState, NothingOfOneEngineReachesTheNext) {
  bdtest::TempDir data;
  {
    auto first = gameEngine(data);
    for (const auto& cases : {std::span<const RunStateCase>(kCases), std::span<const RunStateCase>(kClearedCases)})
      for (const auto& c : cases) {
        EXPECT_TRUE(c.fresh()) << c.name << " starts at its default";
        c.write();
        EXPECT_FALSE(c.fresh()) << c.name << " is kept for the run";
      }
  }
  auto second = gameEngine(data);
  for (const auto& cases : {std::span<const RunStateCase>(kCases), std::span<const RunStateCase>(kClearedCases)})
    for (const auto& c : cases) EXPECT_TRUE(c.fresh()) << c.name << " came over from the first engine";
}

TEST(RunState, WithoutAnEngineWritesAreLostAndReadsSeeTheDefaults) {
  for (const auto& c : kCases) {
    c.write();
    EXPECT_TRUE(c.fresh()) << c.name;
  }
}

}  // namespace
