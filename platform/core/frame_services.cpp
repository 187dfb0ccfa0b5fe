#include "platform/core/frame_services.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <vector>

#include "platform/core/log.h"

namespace platform {
namespace {
struct Posted {
  uint64_t frame;
  std::function<void()> fn;
};
std::mutex g_mutex;
std::vector<Posted> g_posted;
std::vector<Posted> g_running;  // reused buffer: no allocation per frame once warm
std::vector<FramePoller> g_pollers;
std::atomic<int> g_holds{0};
std::atomic<uint64_t> g_frame{0};
}  // namespace

void addFramePoller(FramePoller poller) {
  if (std::find(g_pollers.begin(), g_pollers.end(), poller) == g_pollers.end()) g_pollers.push_back(poller);
}

void removeFramePoller(FramePoller poller) { std::erase(g_pollers, poller); }

void holdRealtime() { ++g_holds; }
void releaseRealtime() { --g_holds; }
int realtimeHolds() { return g_holds.load(); }

void postToMainThread(std::function<void()> fn) {
  std::lock_guard lock(g_mutex);
  g_posted.push_back({g_frame.load(), std::move(fn)});
}

uint64_t currentFrame() { return g_frame.load(); }

namespace internal {
void beginFrame(uint64_t frame) {
  g_frame = frame;
  for (size_t i = 0; i < g_pollers.size(); ++i) g_pollers[i]();
  {
    std::lock_guard lock(g_mutex);
    auto split = std::stable_partition(g_posted.begin(), g_posted.end(),
                                       [frame](const Posted& p) { return p.frame >= frame; });
    std::move(split, g_posted.end(), std::back_inserter(g_running));
    g_posted.erase(split, g_posted.end());
  }
  // A posted function may come from any layer; one that throws must neither escape the frame
  // nor stay queued to run again next frame (a reward delivered twice).
  for (auto& p : g_running) {
    try {
      p.fn();
    } catch (const std::exception& e) {
      log::error(std::string("Exception in a function posted to the main thread: ") + e.what());
    } catch (...) {
      log::error("Exception in a function posted to the main thread: unknown exception");
    }
  }
  g_running.clear();
}

void resetFrameServices() {
  std::lock_guard lock(g_mutex);
  g_frame = 0;
  g_posted.clear();  // pollers stay: they are process-wide pumps (web requests, ad sandbox)
}
}  // namespace internal

}  // namespace platform
