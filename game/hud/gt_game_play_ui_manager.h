// GTGamePlayUIManager: the screens of the Gameplay scene.
//
// It shows the story screen (level index 0) or the objective screen before play, raises the
// static `OnStartGame` when the objective's OK button is pressed, keeps the HUD's countdown and
// cash (and their copies on the driving UI, which it writes in the same step), and drives the
// one shared panel that serves as pause (index 0), level complete (1) and level failed (2):
// `ChangeSpriteAndText` fills it and rebinds its three buttons. The panel's
// video button asks the ads manager for a rewarded video and pays when the completion arrives.
//
// It observes the level manager's flow (level_flow.h) for its whole life, from create to
// destroy: the countdown's ticks fill `_timerText`; a full-screen cut-scene hides this HUD's own
// node and the next phase shows it again; a won or failed level shows the shared panel; the
// manager's controls-tutorial event shows the player controls tutorial. Its
// pauses (the pause panel, the objective re-view, the controls tutorials) are asked of the
// manager, which refuses them while another one holds the level or once it has ended: then the
// button does nothing. It never writes the manager's fields, nor the manager its fields.
//
// Its cash labels (`_totalCashText` and the driving UI's copy) follow every stored change of the
// game balance (cash::changed) for its whole life; the double-reward video pays through the
// cash owner (game/state/cash.h).
//
// From start it also follows the switchboard's hand-overs: when the player takes the wheel the
// HUD's `_mainUI` gives way to the driving UI (the switchboard's vehicle canvas, which carries
// its own countdown, cash, PAUSE and OBJECTIVE), and when the player leaves the vehicle during
// play `_mainUI` shows again, so one PAUSE is visible at a time and never none.
//
// Lifetime: one per Gameplay scene, on the node hidden during full-screen cut-scenes (which
// unsubscribes and resubscribes its handlers of the dialogs' events). Work that arrives later
// (button listeners, flow changes, the rewarded-video completion) holds a Ref to this HUD and
// does nothing once it is gone.
// The ads manager, the cross-promotion banner, the analytics manager and the sound manager are
// reached through their static instances; each call is skipped while that instance is absent.
// Main thread only.
#pragma once

#include <array>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "game/level/gt_game_play_manager.h"
#include "game/level/level_flow.h"
#include "game/world/switch_state.h"
#include "platform/core/event.h"
#include "platform/core/node.h"
#include "platform/ui/ui.h"

class GTGamePlayUIManager final : public platform::Behaviour {
  BD_TYPE(GTGamePlayUIManager)
 public:
  // Panel uses, the `index` of ChangeSpriteAndText.
  static constexpr int32_t kPanelPause = 0;
  static constexpr int32_t kPanelComplete = 1;
  static constexpr int32_t kPanelFailed = 2;
  // The ad state that makes a rewarded video pay.

  // Start of play: raised when the pre-play objective's OK button was pressed. The level
  // manager owns the event (it listens); the HUD raises it under this name.
  static inline platform::Event<>& OnStartGame = GTGamePlayManager::OnStartGame;

  platform::Ref<GTGamePlayManager> playManager;
  platform::Ref<platform::Node> mainpanel;
  platform::Ref<platform::Node> _ObjectiveScreen;
  platform::Ref<platform::Node> _RateUsScreen;
  platform::Ref<platform::Node> _LoadingScreen;
  platform::Ref<platform::Node> _mainUI;
  platform::Ref<platform::Node> _ObjectivesBtnScreen;
  platform::Ref<platform::Node> _StoryScreen;
  platform::Ref<platform::Node> _PlayerControlsTutorialScreen;
  platform::Ref<platform::Node> _CarControlsTutorialScreen;
  platform::Ref<platform::Text> _timerText;
  platform::Ref<platform::Text> _totalCashText;
  platform::Ref<platform::Text> titleText;
  platform::Ref<platform::Text> objectiveReward;
  platform::Ref<platform::Text> totalTimeText;
  platform::Ref<platform::Text> totalCash;
  platform::Ref<platform::Text> msgText;
  platform::Ref<platform::Text> doubleRewardText;
  platform::Ref<platform::Button> commonBtn;
  platform::Ref<platform::Button> homeBtn;
  platform::Ref<platform::Button> watchVideoBtn;
  platform::Ref<platform::Button> pauseBtn;  // the HUD's PAUSE: Esc and the gamepad's start press it
  // The driving UI's copies (the switchboard's vehicle canvas): the countdown and cash written
  // to the HUD are written here too, and Esc presses this PAUSE while only the driving UI shows.
  platform::Ref<platform::Text> _vehicleTimerText;
  platform::Ref<platform::Text> _vehicleCashText;
  platform::Ref<platform::Button> vehiclePauseBtn;
  platform::Sprite nextBtnSprite;
  platform::Sprite resumeBtnSprite;
  platform::Sprite retryBtnSprite;
  // Run-time state, not scene data.
  int32_t rewardValue = 0;   // cash earned by videos since the panel was last configured
  int32_t totalReward = 0;   // the level reward the panel shows

  void fields(platform::FieldVisitor& v) override;
  void inspect(platform::FieldVisitor& v) override;

  void updateTimeUI(int32_t timeValue);
  void ChangeSpriteAndText(const std::string& title, const std::string& msg, const platform::Sprite& sprite,
                           int32_t index, int32_t cash);

  void PlayerControlsTutorialEnable();
  void PlayerControlsTutorialDisable();
  void CarControlsTutorialEnable();
  void CarControlsTutorialDisable();
  void PauseBtnClicked();
  void ObjectivesScreenBtnClicked();
  void StoryScreenNextBtn();
  void MainPanelStatus(bool state);

  void GTObjectiveControl_OnOKClicked();
  void GTObjectiveControl_OnReviewClosed();
  void GTRateUS_OnBtnClicked(platform::Node* button);
  void GTPause_OnBtnClicked(int32_t id);
  void GTLevelComplete_OnBtnClicked(int32_t id);
  void GTLevelFail_OnBtnClicked(int32_t id);

  void WatchVideoForDoubleReward(int32_t index);
  void ShowAds();
  void HideAds();

  // The completion callback WatchVideoForDoubleReward hands to the ads manager for the panel
  // use `index`. It holds only `hud`, so a completion arriving after the scene is gone does
  // nothing.
  static std::function<void(const std::string& adState, const std::string& adTag)> doubleRewardCallback(
      platform::Ref<GTGamePlayUIManager> hud, int32_t index);

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void start() override;
  // Esc (and the gamepad's start, which input gives as Esc) presses the visible PAUSE during
  // play (the driving UI's when it shows, else the HUD's) and the pause panel's resume button
  // while it shows: the same buttons a person presses, so a key can do nothing a press could not.
  void update() override;

 private:
  std::array<platform::Connection, 3> flowLinks_;    // the level flow, countdown and tutorial, for life
  std::array<platform::Connection, 3> dialogLinks_;  // the dialogs' events, while enabled
  platform::Connection handoverLink_;                // the switchboard's hand-overs, from start
  platform::Connection cashLink_;                    // the cash labels follow the balance, for life
  void onCashChanged(std::string_view account, int32_t balance);
  void onHandover(SwitchState::Handover what);
  bool panelShown() const;
  void onLevelFlowChanged(const LevelFlow::Change& change);
  void showResult(LevelPhase result);
  // Pauses the level for `why` through the manager (without one, just the time scale);
  // false when the manager refuses.
  bool holdLevel(LevelPause why);
  bool releaseLevel(LevelPause why);
  void onDoubleRewardVideoEnded(int32_t index, const std::string& adState);
  void loadSceneBehindLoadingScreen(const char* sceneName);
  void bindButton(const platform::Ref<platform::Button>& button, void (GTGamePlayUIManager::*handler)(int32_t),
                  int32_t id);
};
