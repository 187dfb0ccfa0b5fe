// Timed routines: C++20 coroutines run by the frame loop.
//
// A routine is a member function returning `Routine`, started on a behaviour:
//
//     Routine GTSplash::loadFirstScene() {
//       co_await WaitForSeconds{2};     // scaled seconds: stands still at time scale 0
//       SceneManager::loadScene("Menus");
//     }
//     ... startRoutine(loadFirstScene());
//
// Waits: WaitForSeconds (scaled time), WaitForSecondsRealtime (unscaled time), WaitUntil
// (a predicate checked once per frame), NextFrame, WaitFor (an AsyncOperation such as a web
// request or a scene load). A routine runs at once up to its first wait; after that it is
// resumed in the routine phase of a later frame (never twice in one frame). It stops when its
// behaviour's node is deactivated or destroyed, or by stopRoutine/stopAllRoutines; stopping
// destroys the coroutine frame, running the destructors of its locals.
//
// An exception escaping a routine is logged with its behaviour's name and ends that routine.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>

#include "platform/core/frame_services.h"
#include "platform/core/object.h"

namespace platform {

struct RoutineWait {
  enum class Kind : uint8_t { Ready, NextFrame, Scaled, Realtime, Until, Operation };
  Kind kind = Kind::Ready;
  uint64_t frame = 0;  // the frame in which the wait began; resumes only in a later frame
  double until = 0;
  std::function<bool()> predicate;
  const AsyncOperation* operation = nullptr;
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { exception = std::current_exception(); }
    std::exception_ptr exception;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
  Routine& operator=(Routine&& other) noexcept;
  ~Routine();

  Handle release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  Handle handle_;
};

// Identifies one started routine; 0 is none.
using RoutineId = uint64_t;

namespace routine_internal {
double scaledNow();
double realNow();
template <RoutineWait::Kind K>
struct TimedWait {
  double seconds = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    auto& w = h.promise().wait;
    w.kind = K;
    w.frame = currentFrame();
    w.until = (K == RoutineWait::Kind::Scaled ? scaledNow() : realNow()) + seconds;
  }
  void await_resume() const noexcept {}
};
}  // namespace routine_internal

using WaitForSeconds = routine_internal::TimedWait<RoutineWait::Kind::Scaled>;
using WaitForSecondsRealtime = routine_internal::TimedWait<RoutineWait::Kind::Realtime>;

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait.kind = RoutineWait::Kind::NextFrame;
    h.promise().wait.frame = currentFrame();
  }
  void await_resume() const noexcept {}
};

struct WaitUntil {
  std::function<bool()> predicate;
  bool await_ready() const { return false; }
  void await_suspend(Routine::Handle h) {
    auto& w = h.promise().wait;
    w.kind = RoutineWait::Kind::Until;
    w.frame = currentFrame();
    w.predicate = std::move(predicate);
  }
  void await_resume() const noexcept {}
};

// Waits for an operation that outlives the wait (typically a local of the routine).
struct WaitFor {
  const AsyncOperation& operation;
  bool await_ready() const { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    auto& w = h.promise().wait;
    w.kind = RoutineWait::Kind::Operation;
    w.frame = currentFrame();
    w.operation = &operation;
  }
  void await_resume() const noexcept {}
};

}  // namespace platform
