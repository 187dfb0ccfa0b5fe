// dialouges_script: types a story message into a label, one character every 0.09 s of scaled
// time, with the typing tick, each time its node is enabled; then pauses the game (time scale
// 0) for the player to read it. The panel's own controls set the time scale back.
//
// TIMING
//   Typing forces the time scale to 1 first, so it runs even when the game was paused before.
//   Character i (from 0) appears at 0.09 x i seconds after the start, on the first frame at or
//   past it, so n characters take 0.09 x n seconds whatever the frame rate (a frame shows at
//   most one new character). A character is one code point of the label's UTF-8 text: a label
//   never shows half of one. After the last: the effects channel stops, `vImpTextFlowing`
//   clears, and 0.0001 s later the time scale becomes 0. An empty message does just that.
//   A time scale set to 0 by someone else while typing freezes the typing with the rest of the
//   game.
//   skipText() while typing puts the rest of the message on the label on the next frame, then
//   finishes as above (the pause included).
//
// LIFECYCLE
//   Disabling the node stops the typing where it is (the label keeps what it got, the time
//   scale stays 1); enabling it again starts over from an empty label. A missing label or sound
//   manager skips its part of a step; the timing is the same.
#pragma once

#include <string>

#include "game/state/game_session.h"
#include "platform/core/node.h"
#include "platform/ui/ui.h"

class dialouges_script final : public platform::Behaviour {
  BD_TYPE(dialouges_script)
 public:
  static constexpr double kCharSeconds = 0.09;
  static inline platform::Ref<dialouges_script> instance;
  // Whether the level's dialogue has started: the engine's game session (game/state/game_session.h).
  static bool& dialouge_runnin() { return game::session().dialogueRunning; }

  std::string storyMsg =
      "It\u2019s a midnight, you are the only brave one who is going to the scary forest to save your friend and "
      "save him from evil Nun who is hunting the innocents.There are wild animals in the jungle who think you as "
      "their prey so try to avoid them or they will kill you.";
  platform::Ref<platform::Text> storyText;
  platform::Ref<platform::Node> allDialougesActorObject;
  std::string text1 = "How are you ?";
  platform::Ref<platform::Text> dialT1;
  float typeSpeed = 0.01f;
  float typeDelay = 0.01f;
  float typeDelayPMain = 0.01f;
  bool vImpTextFlowing = false;
  platform::Ref<platform::Node> objectivePanel;

  void fields(platform::FieldVisitor& v) override;
  void inspect(platform::FieldVisitor& v) override;

  platform::Routine typeTextC(platform::Ref<platform::Text> dial, std::string msg);
  void startDialouges();
  void skipText();
  void initialize_for_next_level();
  void initText() {}

 protected:
  void awake() override { instance = this; }
  void start() override { initialize_for_next_level(); }
  void onEnable() override;

 private:
  static constexpr float kSkippedDelay = 0.0001f;
  platform::RoutineId typing_ = 0;
  bool skipping_ = false;
};
