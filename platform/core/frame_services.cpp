#include "platform/core/frame_services.h"

#include <algorithm>
#include <exception>

#include "engine_internal.h"
#include "platform/core/log.h"

namespace platform {

void holdRealtime() {
  if (hasState()) ++state().mainThread.holds;
}
void releaseRealtime() {
  if (hasState() && state().mainThread.holds > 0) --state().mainThread.holds;
}
int realtimeHolds() { return hasState() ? state().mainThread.holds.load() : 0; }

void postToMainThread(std::function<void()> fn) {
  if (Engine* e = Engine::current()) e->post(std::move(fn));
}

uint64_t currentFrame() { return hasState() ? state().mainThread.frame.load() : 0; }

void runMainThreadQueue(MainThreadQueue& q, uint64_t frame) {
  {
    std::lock_guard lock(q.mutex);
    auto split = std::stable_partition(q.posted.begin(), q.posted.end(),
                                       [frame](const MainThreadQueue::Posted& p) { return p.frame >= frame; });
    std::move(split, q.posted.end(), std::back_inserter(q.running));
    q.posted.erase(split, q.posted.end());
  }
  // A posted function may come from any layer; one that throws must neither escape the frame
  // nor stay queued to run again next frame (a reward delivered twice).
  for (auto& p : q.running) {
    try {
      p.fn();
    } catch (const std::exception& e) {
      log::error(std::string("Exception in a function posted to the main thread: ") + e.what());
    } catch (...) {
      log::error("Exception in a function posted to the main thread: unknown exception");
    }
  }
  q.running.clear();
}

}  // namespace platform
