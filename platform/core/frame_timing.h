// Where a frame's time goes: update (the modules' frame work, posted functions, starts and the
// behaviours' update, routines, late update and GUI pass), physics (the fixed steps: the
// behaviours' fixed updates, the modules' steps and the trigger reports) and render (the
// modules' render calls: drawing, swapping, reading the window's events). The pacing sleep of a
// windowed run and the deferred destroys and scene loads at the frame's end count in none.
// `interval` is the wall time from the previous frame's start to this one's, pacing included:
// what the frame rate is made of (0 for the first frame). A frame is a drawn one: a window that
// runs several fixed steps before it draws adds their work up in one sample, and `steps` says
// how many there were (1 headless, where every step is drawn).
//
// The engine adds one sample a drawn frame (Engine::frameTiming()); `average()` is over the last
// kWindow frames (fewer before that many have run). Seconds of wall time on the steady clock.
// A fixed ring: adding a sample allocates nothing and costs three clock reads a frame.
#pragma once

#include <array>

namespace platform {

struct FrameSplit {
  double update = 0, physics = 0, render = 0;
  double interval = 0;
  double steps = 0;  // steps run for this frame (an average: steps a frame)
  double total() const { return update + physics + render; }
  // Frames a second over the interval; 0 when unknown.
  double fps() const { return interval > 0 ? 1.0 / interval : 0.0; }
};

class FrameTiming {
 public:
  static constexpr int kWindow = 60;

  void add(const FrameSplit& sample) {
    ring_[static_cast<size_t>(next_)] = sample;
    next_ = (next_ + 1) % kWindow;
    if (count_ < kWindow) ++count_;
  }
  // The newest sample (zeros before the first frame).
  const FrameSplit& last() const { return ring_[static_cast<size_t>((next_ + kWindow - 1) % kWindow)]; }
  FrameSplit average() const {
    FrameSplit sum;
    for (int i = 0; i < count_; ++i) {
      const FrameSplit& s = ring_[static_cast<size_t>(i)];
      sum.update += s.update;
      sum.physics += s.physics;
      sum.render += s.render;
      sum.interval += s.interval;
      sum.steps += s.steps;
    }
    if (count_ == 0) return sum;
    return {sum.update / count_, sum.physics / count_, sum.render / count_, sum.interval / count_, sum.steps / count_};
  }
  int samples() const { return count_; }

 private:
  std::array<FrameSplit, kWindow> ring_{};
  int next_ = 0, count_ = 0;
};

}  // namespace platform
