// How many fixed 60 Hz steps a window runs before it draws: a real-time accumulator.
//
// A window run keeps game time on wall time at any frame rate. Before each displayed frame it
// asks `due()`: the time since the last call, read from a monotonic clock, goes into an
// accumulator, and every whole step in it is a step to run now. Then the frame is drawn once,
// `lead()` seconds past the last step (what is left in the accumulator, less than one step),
// for interpolation. Game time stays fixed steps, so runs repeat; only how many of them fall
// into one drawn frame follows the clock.
//
// A frame that would need more than `cap` steps (a stall: a scene load, a paused process, a
// machine too slow for the game) runs `cap` and drops the rest of its time, so one long frame
// can't make the next ones longer in turn. Past the cap the game runs slower than wall time;
// `slowed()` says so and counts the seconds dropped, and the first time it happens `due()`
// returns with `firstSlowdown()` true, for one log line.
//
// A scene load is a stall the player expects: `restart()` after it starts the clock afresh, so
// the new scene neither rushes through the load's time nor has it counted as a slow machine.
//
// The clock is injectable: seconds from any fixed origin, never going back (a test drives it
// by hand). The default reads std::chrono::steady_clock.
#pragma once

#include <functional>

namespace platform {

class RealTimeSteps {
 public:
  using Clock = std::function<double()>;
  static constexpr double kStep = 1.0 / 60.0;
  static constexpr int kDefaultCap = 8;  // 133 ms of wall time: real time down to 7.5 fps

  explicit RealTimeSteps(Clock clock = steadySeconds, int cap = kDefaultCap);

  // The steps to run before the next draw (0..cap). The first call starts the clock and asks
  // for one step, so a run begins at once.
  int due();
  // Forgets the time since the last `due()`: the next call starts the clock again (one step).
  void restart() {
    started_ = false;
    accumulator_ = 0;
  }
  // Seconds of wall time past the last step due, 0 <= lead < kStep.
  double lead() const { return accumulator_; }
  // Seconds until the next step is due (a caller with nothing due may sleep that long).
  double untilNextStep() const { return kStep - accumulator_; }

  bool slowed() const { return droppedSeconds_ > 0; }
  double droppedSeconds() const { return droppedSeconds_; }
  // True once: on the call of `due()` that first had to drop time.
  bool firstSlowdown() const { return firstSlowdown_; }
  int cap() const { return cap_; }

  static double steadySeconds();

 private:
  Clock clock_;
  int cap_;
  bool started_ = false;
  double last_ = 0;
  double accumulator_ = 0;
  double droppedSeconds_ = 0;
  bool firstSlowdown_ = false;
};

}  // namespace platform
