// LevelFlow: the phases of one level and the pause on top of them, as a small state machine.
//
//     Briefing -> Playing -> EndCutScene -> Won
//                 Playing -> CutScene -> Playing (or EndCutScene, when the player arrives in it)
//                 Playing or CutScene -> Failed
//
// - Briefing: the story and objective screens; the countdown holds the level's time limit.
// - Playing: the countdown runs (or rests after an intermediate event without a cut-scene).
// - CutScene: the intermediate cut-scene that takes the player from foot to the wheel; play
//   resumes after it, or the level fails if its time ran out meanwhile.
// - EndCutScene: the player arrived; the level's end cut-scene plays (or one second passes). A
//   level in it can no longer fail.
// - Won, Failed: the result panel; nothing moves on from here (the panel's buttons leave the
//   scene).
// Pause sits on top of Playing, CutScene and EndCutScene: it freezes the level behind the pause
// panel, the objective re-view or a controls tutorial, and only one of them at a time. Reaching
// Won or Failed ends a pause.
//
// Every change (phase or pause) raises `changed` with the states before and after; a change the
// table does not allow, or a second pause, is refused: it logs one line naming the owner, the
// refused change and the current state, returns false, and nothing changes. The flow owns no engine objects: the level
// manager (GTGamePlayManager) owns it and acts on its changes (time scale, routines), the HUD
// observes it. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/event.h"

enum class LevelPhase : int32_t { Briefing, Playing, CutScene, EndCutScene, Won, Failed };

// What holds a paused level.
enum class LevelPause : int32_t { None, PausePanel, ObjectiveReview, Tutorial };

const char* levelPhaseName(LevelPhase phase);
const char* levelPauseName(LevelPause pause);

class LevelFlow {
 public:
  struct Change {
    LevelPhase from;
    LevelPhase to;
    LevelPause pausedBefore;
    LevelPause paused;
    bool fullScreen;  // the phase now entered is a cut-scene that takes the whole screen
  };

  // `owner` names the flow in its refusal lines ("GameManager (GTGamePlayManager)").
  explicit LevelFlow(std::string owner = "level flow") : owner_(std::move(owner)) {}

  LevelPhase phase() const { return phase_; }
  LevelPause pause() const { return pause_; }
  bool paused() const { return pause_ != LevelPause::None; }
  // Won or Failed: the level has ended.
  bool over() const { return phase_ == LevelPhase::Won || phase_ == LevelPhase::Failed; }

  // Whether the table lets a level go from `from` to `to` (never to the same phase).
  static bool allowed(LevelPhase from, LevelPhase to);
  // Whether a level in `phase` may be paused (when not paused already).
  static bool pausable(LevelPhase phase);

  // Whether the move to `next` is allowed now; when not, logs the refusal (one line).
  bool mayEnter(LevelPhase next) const;
  // Moves to `next` and raises `changed`; refused (one log line, false) when not allowed.
  // `fullScreen` marks a cut-scene whose own camera takes the whole screen.
  bool enter(LevelPhase next, bool fullScreen = false);
  bool fullScreen() const { return fullScreen_; }
  // Pauses for `why` (not None); refused while paused or in a phase that can't pause.
  bool pauseFor(LevelPause why);
  // Ends the pause held by `why`; refused when the level is not paused for that reason.
  bool resume(LevelPause why);

  void setOwner(std::string owner) { owner_ = std::move(owner); }

  platform::Event<Change> changed;

 private:
  bool refuse(const std::string& what) const;
  void apply(LevelPhase phase, LevelPause pause, bool fullScreen);

  std::string owner_;
  LevelPhase phase_ = LevelPhase::Briefing;
  LevelPause pause_ = LevelPause::None;
  bool fullScreen_ = false;
};
