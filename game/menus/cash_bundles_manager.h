// cashBundlesManager: the wallet. A balance of its own in the prefs store under `CASH_STR`
// ("PlayerCash" unless the scene chooses another key), kept apart from the game balance
// "kKEYTOTALCASH". After every wallet change it plays the coin sound, refreshes the registered
// cash displays (cashPlusButton) and runs the one refresh callback. It owns the wallet canvas:
// its first child is the more-cash panel; `rewarded_Dialogue` announces cash just received and
// hides itself 2.5 s (scaled) later.
//
// The balance is held by the cash owner (game/state/cash.h, the account CASH_STR): the wallet
// reads and credits it there, and a credit that belongs to a larger action (a video offer that
// pays the game balance too) joins that action's cash::Change. Every stored wallet change, alone
// or in such a commit, runs the refreshes once (cash::changed), while the wallet is enabled.
//
// Lifetime: the first wallet created becomes `instance` and keeps its node across scene loads.
// A later copy (the menu scene loaded again) logs "Violation of Singelton pattern ..." and stays,
// but is not `instance`. Every static operation works without a live wallet: the balance is
// stored and the refreshes are skipped. `Watch_One_Video` pays 100 into the game balance on a
// completed rewarded video only; its callback holds Refs and does nothing to what is gone.
//
// cashPlusButton: a cash display (`cashText`, written as the wallet balance followed by "$")
// with two buttons: zCashBundles opens the wallet canvas with its more-cash panel, zWatchVideo
// pays 100 into the wallet on a completed video. Displays register on create (unless
// `dontAddInRefreshList`) in a static list of Refs, so a display that is gone is skipped.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/state/cash.h"
#include "game/state/game_session.h"
#include "platform/audio/audio.h"
#include "platform/core/node.h"
#include "platform/ui/ui.h"

class cashBundlesManager final : public platform::Behaviour {
  BD_TYPE(cashBundlesManager)
 public:
  using noParDelegate = std::function<void()>;
  static constexpr const char* kDefaultKey = game::GameSession::kDefaultCashKey;

  static inline noParDelegate refreshDelegate;
  static inline platform::Ref<cashBundlesManager> instance;
  // The wallet's prefs key for this run: the engine's game session (game/state/game_session.h).
  static std::string& CASH_STR() { return game::session().cashKey; }

  platform::Ref<platform::Node> canvasGameobject;
  platform::Ref<platform::Node> rewarded_Dialogue;
  platform::Ref<platform::Text> rewarded_Cash_Text;
  std::vector<int32_t> cashRewards_Videos{100, 1000};
  platform::Ref<platform::AudioSource> coinRefreshSound;
  std::string CASH_STR_ASSIGN = kDefaultKey;

  void fields(platform::FieldVisitor& v) override;

  void showHideCashBundle(bool booleanV);
  static void showCashBundle();
  void hideCashBundle();
  static void hideCashBundleS();
  // Hides the more-cash panel only (its close button): the canvas stays as it is, so the menu's
  // more-cash button, which shows the panel alone, can open it again.
  void closeMoreCash();
  static void setRefreshDelegate(noParDelegate methodName);
  void allRefreshes();
  static void setCash(int32_t cashi);
  static void addCash(int32_t cashi);
  // The same credit as part of a larger commit; refreshed once `change` is committed.
  static void addCash(cash::Change& change, int32_t cashi);
  static int32_t getCash();
  // Hides the more-cash panel, writes `text` into the dialog, shows it and hides it 2.5 s later.
  // Only while a menu scene is live: the canvas outlives the menus, and a reward paid elsewhere
  // (a late video callback in Gameplay) must not put the dialog over another scene.
  void showRewardDialog(const std::string& text);
  // Hides the more-cash panel and the reward dialog: the menu manager calls it as its scene goes,
  // so neither rides the canvas into the next scene.
  void closeMenuDialogs();
  void Invoke_Disable_Rewarded_Dialogue();
  void Disable_Rewarded_Dialogue();
  void Watch_One_Video();

  // The completion callback of Watch_One_Video.
  static std::function<void(const std::string&, const std::string&)> oneVideoCallback();

 protected:
  void awake() override;
  void start() override;
  void onEnable() override;
  void onDisable() override;

 private:
  platform::Connection cashLink_;
  void onCashChanged(std::string_view account, int32_t balance);
};

class cashPlusButton final : public platform::Behaviour {
  BD_TYPE(cashPlusButton)
 public:
  static inline std::vector<platform::Ref<cashPlusButton>> instances;

  bool dontAddInRefreshList = false;
  platform::Ref<platform::Text> cashText;

  void fields(platform::FieldVisitor& v) override {
    v("dontAddInRefreshList", dontAddInRefreshList);
    v("cashText", cashText);
  }

  static void addInList(cashPlusButton* obj);
  static void refreshSt(bool val);
  void refreshCash(bool val);
  void zCashBundles();
  void zWatchVideo();
  void giveReward();
  // Counts the display from prevCash to newCash in 20 steps of 0.025 s, then holds 1 s.
  platform::Routine incWithAnim(int32_t prevCash, int32_t newCash);

 protected:
  void awake() override;
  void onApplicationQuit() override;
};
