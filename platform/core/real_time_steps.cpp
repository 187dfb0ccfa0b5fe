#include "platform/core/real_time_steps.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace platform {

RealTimeSteps::RealTimeSteps(Clock clock, int cap) : clock_(std::move(clock)), cap_(std::max(1, cap)) {}

double RealTimeSteps::steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int RealTimeSteps::due() {
  firstSlowdown_ = false;
  const double now = clock_();
  if (!started_) {
    started_ = true;
    last_ = now;
    return 1;
  }
  // A clock that went back (it must not, but an injected one could) adds nothing.
  accumulator_ += std::max(0.0, now - last_);
  last_ = now;
  // A step is due when its whole length has passed; the tolerance keeps a clock that ticks in
  // exact steps from losing one to rounding.
  int steps = static_cast<int>((accumulator_ + 1e-9) / kStep);
  if (steps > cap_) {
    const double dropped = accumulator_ - cap_ * kStep;
    firstSlowdown_ = droppedSeconds_ == 0;
    droppedSeconds_ += dropped;
    steps = cap_;
    accumulator_ = 0;
    return steps;
  }
  accumulator_ = std::max(0.0, accumulator_ - steps * kStep);
  return steps;
}

}  // namespace platform
