// The global audio pause. While it is on, every audio source is silent and its clip position
// stands still; playing resumes where it was when the pause is lifted. Full-screen ads turn it on.
#pragma once

namespace platform::AudioListener {
void setPause(bool paused);
bool pause();
}  // namespace platform::AudioListener
