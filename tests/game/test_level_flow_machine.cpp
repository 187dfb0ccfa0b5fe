// The level flow's state machine on its own: which moves and pauses it allows, the change it
// raises for each, and the one log line for each refusal.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "game/level/level_flow.h"
#include "platform/core/log.h"

namespace {

using P = LevelPhase;
// Puts fresh LevelFlow objects into a chosen phase and checks each request by three signs: its
// return value, the changes raised and the lines logged. pathTo() and reach() bring a flow to the
// phase, then a Recorder and a log capture are attached, so the setup moves are not counted. An
// accepted request gives one change and no log line, a refused one the reverse. The table test
// pairs every phase in this array with every other and with itself, so a new phase needs an entry
// here and a path in pathTo().
constexpr P kPhases[] = {P::Briefing, P::Playing, P::CutScene, P::EndCutScene, P::Won, P::Failed};

// The moves that bring a new flow from Briefing to `phase`.
std::vector<P> pathTo(P phase) {
  switch (phase) {
    case P::Briefing: return {};
    case P::Playing: return {P::Playing};
    case P::CutScene: return {P::Playing, P::CutScene};
    case P::EndCutScene: return {P::Playing, P::EndCutScene};
    // Won is reached through EndCutScene, because the move straight from Playing is refused.
    case P::Won: return {P::Playing, P::EndCutScene, P::Won};
    case P::Failed: return {P::Playing, P::Failed};
  }
  return {};
}

// Records every change the flow raises.
struct Recorder {
  // The recorder's own address is the key under which it listens, and the lambda writes through
  // it, so the object must stay where it was made.
  explicit Recorder(LevelFlow& flow) : flow_(flow) {
    flow_.changed.add(this, [this](LevelFlow::Change c) { seen.push_back(c); });
  }
  // Unsubscribing here uses the flow, so the flow must outlive the recorder. The tests declare the
  // flow first, and locals are destroyed in reverse order.
  ~Recorder() { flow_.changed.remove(this); }
  LevelFlow& flow_;
  std::vector<LevelFlow::Change> seen;
};

void reach(LevelFlow& flow, P phase) {
  // A failed ASSERT leaves this helper but not the calling test. For Briefing the path is empty
  // and just the starting phase is checked.
  for (P step : pathTo(phase)) ASSERT_TRUE(flow.enter(step)) << levelPhaseName(step);
  ASSERT_EQ(flow.phase(), phase);
}

TEST(LevelFlowMachine, EveryMoveIsAllowedOrRefusedByTheTable) {
  // These 8 pairs are allowed and the other 28 of the 36 are refused, moves to the same phase
  // included. Won and Failed have no way out, and EndCutScene cannot lead to Failed: once the
  // player has arrived, the level can no longer be lost.
  const std::set<std::pair<P, P>> allowed = {
      {P::Briefing, P::Playing},    {P::Playing, P::CutScene},  {P::Playing, P::EndCutScene},
      {P::Playing, P::Failed},      {P::CutScene, P::Playing},  {P::CutScene, P::EndCutScene},
      {P::CutScene, P::Failed},     {P::EndCutScene, P::Won},
  };
  for (P from : kPhases) {
    for (P to : kPhases) {
      const bool expect = allowed.count({from, to}) > 0;
      EXPECT_EQ(LevelFlow::allowed(from, to), expect) << levelPhaseName(from) << " -> " << levelPhaseName(to);

      // An accepted move changes the flow, so each pair needs a new one.
      LevelFlow flow("TestFlow");
      reach(flow, from);
      Recorder changes(flow);
      platform::log::Capture log;
      // The second argument must come back as fullScreen in the raised change.
      const bool done = flow.enter(to, true);
      EXPECT_EQ(done, expect) << levelPhaseName(from) << " -> " << levelPhaseName(to);
      if (expect) {
        EXPECT_EQ(flow.phase(), to);
        ASSERT_EQ(changes.seen.size(), 1u);
        EXPECT_EQ(changes.seen[0].from, from);
        EXPECT_EQ(changes.seen[0].to, to);
        EXPECT_TRUE(changes.seen[0].fullScreen);
        EXPECT_TRUE(log.entries().empty());
      } else {
        EXPECT_EQ(flow.phase(), from) << "a refused move changes nothing";
        EXPECT_TRUE(changes.seen.empty());
        ASSERT_EQ(log.entries().size(), 1u) << levelPhaseName(from) << " -> " << levelPhaseName(to);
        EXPECT_EQ(log.entries()[0].text, std::string("TestFlow: refused the move to ") + levelPhaseName(to) +
                                             " (level " + levelPhaseName(from) + ")");
      }
    }
  }
}

TEST(LevelFlowMachine, PauseSitsOnTopOfPlayAndTheCutScenesOnly) {
  struct Case {
    P phase;
    bool pausable;
  } cases[] = {{P::Briefing, false}, {P::Playing, true}, {P::CutScene, true},
               {P::EndCutScene, true}, {P::Won, false},  {P::Failed, false}};
  for (const auto& c : cases) {
    LevelFlow flow("TestFlow");
    reach(flow, c.phase);
    Recorder changes(flow);
    platform::log::Capture log;
    EXPECT_EQ(flow.pauseFor(LevelPause::PausePanel), c.pausable) << levelPhaseName(c.phase);
    EXPECT_EQ(flow.paused(), c.pausable);
    EXPECT_EQ(changes.seen.size(), c.pausable ? 1u : 0u);
    EXPECT_EQ(log.entries().size(), c.pausable ? 0u : 1u);
    // A refused pause raised no change, so seen[0] below would read past the end of an empty
    // vector.
    if (!c.pausable) continue;
    EXPECT_EQ(changes.seen[0].from, c.phase);
    // Pausing leaves the phase alone: from and to are equal, and just the pause fields differ.
    EXPECT_EQ(changes.seen[0].to, c.phase);
    EXPECT_EQ(changes.seen[0].pausedBefore, LevelPause::None);
    EXPECT_EQ(changes.seen[0].paused, LevelPause::PausePanel);
  }
}

TEST(LevelFlowMachine, OnePauseAtATimeAndOnlyItsOwnerEndsIt) {
  struct Step {
    enum { Pause, Resume } op;
    LevelPause why;
    bool accepted;
    LevelPause after;
  };
  // The steps build on each other, as each starts from the pause the one before left. None is
  // refused both as a reason to pause and as one to resume.
  const std::vector<Step> steps = {
      {Step::Pause, LevelPause::PausePanel, true, LevelPause::PausePanel},
      {Step::Pause, LevelPause::ObjectiveReview, false, LevelPause::PausePanel},  // OBJECTIVE under the panel
      {Step::Pause, LevelPause::PausePanel, false, LevelPause::PausePanel},       // a second PAUSE
      {Step::Resume, LevelPause::ObjectiveReview, false, LevelPause::PausePanel},  // the re-view's OK
      {Step::Resume, LevelPause::None, false, LevelPause::PausePanel},
      {Step::Resume, LevelPause::PausePanel, true, LevelPause::None},
      {Step::Resume, LevelPause::PausePanel, false, LevelPause::None},  // CONTINUE twice
      {Step::Pause, LevelPause::None, false, LevelPause::None},
      {Step::Pause, LevelPause::Tutorial, true, LevelPause::Tutorial},
  };
  LevelFlow flow("TestFlow");
  reach(flow, P::Playing);
  for (size_t i = 0; i < steps.size(); ++i) {
    const auto& s = steps[i];
    // A new capture for each step keeps the count at one line per refusal instead of a running
    // total.
    platform::log::Capture log;
    const bool done = s.op == Step::Pause ? flow.pauseFor(s.why) : flow.resume(s.why);
    EXPECT_EQ(done, s.accepted) << "step " << i;
    EXPECT_EQ(flow.pause(), s.after) << "step " << i;
    EXPECT_EQ(log.entries().size(), s.accepted ? 0u : 1u) << "step " << i;
  }
}

TEST(LevelFlowMachine, AResultEndsThePause) {
  LevelFlow flow("TestFlow");
  // EndCutScene can be paused and is the phase that leads to Won, so the pause is still on when
  // the win comes.
  reach(flow, P::EndCutScene);
  ASSERT_TRUE(flow.pauseFor(LevelPause::PausePanel));
  Recorder changes(flow);
  ASSERT_TRUE(flow.enter(P::Won));
  EXPECT_FALSE(flow.paused());
  // The win and the end of the pause arrive as one change; a listener gets no separate resume.
  ASSERT_EQ(changes.seen.size(), 1u);
  EXPECT_EQ(changes.seen[0].pausedBefore, LevelPause::PausePanel);
  EXPECT_EQ(changes.seen[0].paused, LevelPause::None);
  EXPECT_TRUE(flow.over());
}

}  // namespace
