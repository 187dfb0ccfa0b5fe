/*
 * Decides which phase and pause changes a level may make and announces those that happen. Requests
 * come in through enter, pauseFor and resume; each is tested against the current state, then
 * either handed to apply, which stores it and raises `changed`, or to refuse, which logs it and
 * leaves the state alone.
 */
#include "game/level/level_flow.h"

#include "platform/core/log.h"

const char* levelPhaseName(LevelPhase phase) {
  switch (phase) {
    case LevelPhase::Briefing: return "briefing";
    case LevelPhase::Playing: return "playing";
    case LevelPhase::CutScene: return "cut-scene";
    case LevelPhase::EndCutScene: return "end cut-scene";
    case LevelPhase::Won: return "won";
    case LevelPhase::Failed: return "failed";
  }
  return "?";
}

const char* levelPauseName(LevelPause pause) {
  switch (pause) {
    case LevelPause::None: return "none";
    case LevelPause::PausePanel: return "pause panel";
    case LevelPause::ObjectiveReview: return "objective re-view";
    case LevelPause::Tutorial: return "tutorial";
  }
  return "?";
}

bool LevelFlow::allowed(LevelPhase from, LevelPhase to) {
  using P = LevelPhase;
  switch (from) {
    case P::Briefing: return to == P::Playing;
    case P::Playing: return to == P::CutScene || to == P::EndCutScene || to == P::Failed;
    case P::CutScene: return to == P::Playing || to == P::EndCutScene || to == P::Failed;
    case P::EndCutScene: return to == P::Won;  // an arrived level never fails
    case P::Won:
    case P::Failed: return false;
  }
  return false;
}

bool LevelFlow::pausable(LevelPhase phase) {
  return phase == LevelPhase::Playing || phase == LevelPhase::CutScene || phase == LevelPhase::EndCutScene;
}

bool LevelFlow::refuse(const std::string& what) const {
  // Gives lines such as "level flow: refused a pause for the tutorial (level playing, paused for
  // the pause panel)". The result is always false, so callers can return it directly.
  platform::log::info(owner_ + ": refused " + what + " (level " + levelPhaseName(phase_) +
                      (paused() ? std::string(", paused for the ") + levelPauseName(pause_) : std::string()) + ")");
  return false;
}

void LevelFlow::apply(LevelPhase phase, LevelPause pause, bool fullScreen) {
  // The change is built before the fields are overwritten, to keep the old values, and raised
  // after, so a listener that reads the flow sees the new state.
  const Change change{phase_, phase, pause_, pause, fullScreen};
  phase_ = phase;
  pause_ = pause;
  fullScreen_ = fullScreen;
  changed.raise(change);
}

bool LevelFlow::mayEnter(LevelPhase next) const {
  return allowed(phase_, next) || refuse(std::string("the move to ") + levelPhaseName(next));
}

bool LevelFlow::enter(LevelPhase next, bool fullScreen) {
  if (!mayEnter(next)) return false;
  // A result ends any pause: the result panel is what the player sees now.
  const bool result = next == LevelPhase::Won || next == LevelPhase::Failed;
  // Between other phases a pause carries over: a level paused in Playing is still paused in
  // EndCutScene.
  apply(next, result ? LevelPause::None : pause_, fullScreen);
  return true;
}

bool LevelFlow::pauseFor(LevelPause why) {
  if (why == LevelPause::None || paused() || !pausable(phase_))
    return refuse(std::string("a pause for the ") + levelPauseName(why));
  apply(phase_, why, fullScreen_);
  return true;
}

bool LevelFlow::resume(LevelPause why) {
  // None needs its own test: on an unpaused level it would equal `pause_` and count as a valid
  // resume.
  if (why == LevelPause::None || pause_ != why)
    return refuse(std::string("the end of a pause for the ") + levelPauseName(why));
  apply(phase_, LevelPause::None, fullScreen_);
  return true;
}
