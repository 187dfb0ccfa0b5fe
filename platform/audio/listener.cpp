/*
 * Keeps one process-wide flag, off at start, that outlives any Engine.
 */
#include "platform/audio/listener.h"

namespace platform::AudioListener {
namespace {
bool g_paused = false;
}
void setPause(bool paused) { g_paused = paused; }
bool pause() { return g_paused; }
}  // namespace platform::AudioListener
