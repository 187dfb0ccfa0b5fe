// rewardsByVideos: the cash offers of the wallet's more-cash panel.
//   offer 0, the free claim (once per installation, no video): game balance + 100, marker
//            "claimer1", dialog "100 Cash";
//   offer 1, a video counter starting at 3 ("ppVids1"): each completed video counts down, the
//            third pays 1000 into the game balance, shows "1000 Cash" and starts again at 3;
//   offer 2, a counter ("ppVids2") that pays when it is 0 or below and restarts at 6.
// Each paying offer also credits the wallet with `cashRewards_Videos[i]` (an offer beyond that
// table pays nothing at all) and counts the menu's cash display up. Labels: texts_[0] CLAIM /
// CLAIMED (the claim button then not interactable), texts_[1] "WATCH n VIDEOS". The counters and
// markers live in the prefs store; the first refresh writes "first_time_198452" and ppVids1 = 3.
// Videos come from the ads manager at MainMenuRewarded; only "incentivized_result_complete"
// pays, through a callback holding a Ref to the panel. A reward's counter, markers, game-balance
// credit and wallet credit are one cash::Change, committed together. Main thread only.
//
// IN_APP_GameCont: the panel's video button; a completed video pays 100 into the wallet.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/node.h"
#include "platform/ui/ui.h"

class rewardsByVideos final : public platform::Behaviour {
  BD_TYPE(rewardsByVideos)
 public:
  static constexpr const char* kFirstTimeKey = "first_time_198452";
  static constexpr const char* kClaimedKey = "claimer1";

  std::array<int32_t, 3> arrayIntVids{1, 0, 0};
  std::vector<platform::Ref<platform::Node>> buttons;
  std::string ppVids = "ppVids";
  std::vector<platform::Ref<platform::Text>> texts_;

  void fields(platform::FieldVisitor& v) override {
    v("buttons", buttons);
    v("ppVids", ppVids);
    v("texts_", texts_);
  }
  void inspect(platform::FieldVisitor& v) override;

  void Start();
  void oneTimeOnly();
  void functionVideo(int32_t i);
  void watchVideoTime(int32_t i);
  void resumeFromVideo(int32_t i);

  std::string counterKey(int32_t i) const { return ppVids + std::to_string(i); }
  static std::function<void(const std::string&, const std::string&)> videoCallback(
      platform::Ref<rewardsByVideos> panel, int32_t i);

 protected:
  void start() override { Start(); }

 private:
  // The reward dialog and the menu's count-up for `amount` just paid into the game balance.
  void announce(int32_t amount);
};

class IN_APP_GameCont final : public platform::Behaviour {
  BD_TYPE(IN_APP_GameCont)
 public:
  void watchVideo();
  void giveReward_ofVideo();
  static std::function<void(const std::string&, const std::string&)> videoCallback();
};
