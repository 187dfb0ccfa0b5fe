// Services that the frame loop offers to the layers beside the core (net, ads, analytics).
//
// - AsyncOperation: something a routine can wait for (`co_await WaitFor{op}`), such as a web
//   request or an asynchronous scene load.
// - Work that must run every frame is a module (module.h), not a hook here.
//
// All of it belongs to the current engine (engine.h): holds and posted functions go away with
// it, and without an engine these calls do nothing.
// - Real-time holds: while at least one hold is taken, the headless clock does not run ahead of
//   real time, so a timeout of N seconds lasts N seconds of wall time in every mode.
// - Main-thread dispatch: `postToMainThread` may be called from any thread; the function runs on
//   the main thread at the start of a later frame, never inside the frame that posted it. A
//   function that throws is logged and dropped; the frame goes on.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  virtual bool isDone() const = 0;
  virtual float progress() const { return isDone() ? 1.0f : 0.0f; }
};


void holdRealtime();
void releaseRealtime();
int realtimeHolds();

// RAII form of a real-time hold.
class RealtimeHold {
 public:
  RealtimeHold() { holdRealtime(); }
  ~RealtimeHold() { releaseRealtime(); }
  RealtimeHold(const RealtimeHold&) = delete;
  RealtimeHold& operator=(const RealtimeHold&) = delete;
};

void postToMainThread(std::function<void()> fn);

// Number of the frame being run (0 before the first one). Set by the engine.
uint64_t currentFrame();

}  // namespace platform
