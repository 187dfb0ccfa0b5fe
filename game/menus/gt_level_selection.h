// GTLevelSelection: the level selection panel. Child i of `_lvlsBtnsParent` is the button of
// the level with index i (tag "i", label i + 1). Every time the panel is shown it first applies
// an unlock earned by video and still pending ("kKEYUNLOCKONELEVEL" = 1, while
// "kKEYMaxUnlockedLvl" is 13 or less; the new count and the cleared flag are one commit), then
// marks the buttons below "kKEYMaxUnlockedLvl" as playable (interactable, `lvlButton` sprite,
// number label, its "Lock" child hidden, and of its children "Star1", "Star2", ... the first k
// shown, k from the key "<i>_Star_"); buttons above keep their locked look from the scene
// (padlock shown, stars hidden).
//
// A click on a playable button stores its tag in GTSessionManager::_selectedLvl() and raises
// OnLvlClicked (the menu manager loads "Gameplay"). A tag that is not a level index 0..14 is
// refused with an error. UnlockOneLevelByRewardedVideo asks for a video whose completion
// ("incentivized_result_complete" only) sets the pending flag; the callback holds no panel, and
// when the live panel is showing it applies the unlock there and then (UpdateLevelsUI).
// A stored level count below 1 or above 15 is clamped when read and logged.
// Main thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/core/event.h"
#include "platform/core/node.h"
#include "platform/ui/ui.h"

class GTLevelSelection final : public platform::Behaviour {
  BD_TYPE(GTLevelSelection)
 public:
  static inline platform::Ref<GTLevelSelection> instance;
  static inline platform::Event<> OnLvlClicked;

  platform::Ref<platform::Node> _lvlsBtnsParent;
  platform::Ref<platform::Node> _VideoSuccessScreen;
  platform::Ref<platform::Node> _VideoFailureScreen;
  platform::Sprite lvlButton;

  void fields(platform::FieldVisitor& v) override {
    v("_lvlsBtnsParent", _lvlsBtnsParent);
    v("_VideoSuccessScreen", _VideoSuccessScreen);
    v("_VideoFailureScreen", _VideoFailureScreen);
    v("lvlButton", lvlButton);
  }

  void UpdateLevelsUI();
  void LvlButtonClick(platform::Node* btn);
  void UnlockOneLevelByRewardedVideo();

  // The completion callback of the unlock video.
  static std::function<void(const std::string&, const std::string&)> unlockCallback();
  // "kKEYMaxUnlockedLvl" clamped to 1..15 (logged when it was outside).
  static int32_t unlockedLevels();

 protected:
  void awake() override { instance = this; }
  void onEnable() override { UpdateLevelsUI(); }
};
