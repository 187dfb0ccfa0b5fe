// Game time, read by behaviours through static accessors (the engine's clock).
//
// `deltaTime` and `time` are scaled by `timeScale`; the unscaled values are not. At time scale 0
// scaled time stands still: no fixed steps run and every scaled wait is frozen. `fixedDeltaTime`
// is 0.02 s of scaled time. `smoothDeltaTime` is an exponential average of deltaTime.
#pragma once

#include <cstdint>

namespace platform::Time {

double time();               // scaled seconds since the engine started
double unscaledTime();       // unscaled seconds since the engine started
double deltaTime();          // scaled seconds of this frame
double unscaledDeltaTime();  // unscaled seconds of this frame
double smoothDeltaTime();
double fixedDeltaTime();     // 0.02
double fixedTime();
double timeScale();
void setTimeScale(double scale);  // negative values are clamped to 0
uint64_t frameCount();       // frames run so far

}  // namespace platform::Time
