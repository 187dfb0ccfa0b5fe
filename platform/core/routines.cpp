// The routine scheduler.
#include <algorithm>

#include "engine_internal.h"
#include "platform/core/log.h"

namespace platform {

// The frame held so far is destroyed before the new one is taken over, and other is emptied so
// that one Routine owns each frame.
Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = other.handle_;
    other.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

namespace routine_internal {
double scaledNow() { return hasState() ? state().clock.time : 0.0; }
double realNow() { return hasState() ? state().clock.unscaledTime : 0.0; }
}  // namespace routine_internal

namespace {
// Small tolerance: 60 frames of 1/60 s must count as one second.
constexpr double kTimeEpsilon = 1e-9;

// The frame test comes before the kind is looked at, so even a wait of zero seconds lasts until a
// later frame, and a predicate isn't called in the frame where its wait began.
bool ready(const RoutineWait& w, const Clock& clock) {
  if (w.kind == RoutineWait::Kind::Ready) return true;
  if (currentFrame() <= w.frame) return false;
  switch (w.kind) {
    case RoutineWait::Kind::Ready:
    case RoutineWait::Kind::NextFrame: return true;
    case RoutineWait::Kind::Scaled: return clock.time + kTimeEpsilon >= w.until;
    case RoutineWait::Kind::Realtime: return clock.unscaledTime + kTimeEpsilon >= w.until;
    case RoutineWait::Kind::Until: return !w.predicate || w.predicate();
    case RoutineWait::Kind::Operation: return !w.operation || w.operation->isDone();
  }
  return true;
}

// Resumes slot i once. Returns false when the routine has ended.
bool resume(size_t i) {
  EngineState& s = state();
  Routine::Handle h = s.routines[i].handle;
  // Clears the finished wait, including its predicate, before the routine runs on and its next
  // co_await fills in a new one.
  h.promise().wait = {};
  // While this is set, stop calls only leave a request, because a coroutine frame must not be
  // destroyed while it is executing.
  s.routines[i].running = true;
  h.resume();
  // The slot vector may have grown during the resume: index again.
  RoutineSlot& slot = s.routines[i];
  slot.running = false;
  // The final suspend keeps the frame alive after the body ends, so the promise and done() can
  // still be read here.
  if (h.promise().exception) {
    Object* owner = ObjectTable::resolve(slot.owner);
    try {
      std::rethrow_exception(h.promise().exception);
    } catch (const std::exception& e) {
      log::error(std::string("Exception in a routine of ") + (owner ? owner->describe() : "?") + ": " + e.what());
    } catch (...) {
      log::error(std::string("Exception in a routine of ") + (owner ? owner->describe() : "?"));
    }
    return false;
  }
  return !h.done() && !slot.stopRequested;
}

// Destroys the frame but leaves the slot in the vector, marked stopped, so indexes held by callers
// stay valid until runRoutines() erases it. The owner is resolved by handle because it may already
// be gone.
void finish(RoutineSlot& slot) {
  if (slot.handle) slot.handle.destroy();
  slot.handle = {};
  slot.stopped = true;
  slot.stopRequested = false;
  if (auto* b = static_cast<Behaviour*>(ObjectTable::resolve(slot.owner)))
    if (b->routineCountForScheduler() > 0) b->routineCountForScheduler()--;
}
}  // namespace

// Takes the frame over from the Routine and runs it to its first wait before returning. An empty
// routine or inactive node gives 0; a routine that ends during that first run still gives its
// nonzero id, though isRoutineRunning() is then false for it.
RoutineId Behaviour::startRoutine(Routine routine) {
  Routine::Handle h = routine.release();
  if (!h) return 0;
  if (!node() || !node()->activeInHierarchy()) {
    log::error("Coroutine couldn't be started because the node " + describe() +
               " is inactive; activate it first or start the routine from a live behaviour");
    h.destroy();
    return 0;
  }
  EngineState& s = state();
  const RoutineId id = s.nextRoutineId++;
  // The slot must exist before the first resume, which finds it by index and lets the routine be
  // stopped from inside its own body.
  s.routines.push_back({id, h, handle(), false, false, false});
  ++routineCount_;
  const size_t index = s.routines.size() - 1;
  if (!resume(index)) {
    finish(s.routines[index]);
    return id;
  }
  return id;
}

uint32_t& Behaviour::routineCountForScheduler() { return routineCount_; }

void Behaviour::stopRoutine(RoutineId id) {
  if (id == 0 || !hasState()) return;
  for (auto& slot : state().routines) {
    if (slot.id != id || slot.stopped) continue;
    if (slot.running)
      slot.stopRequested = true;  // destroyed once its resume returns
    else
      finish(slot);
  }
}

void Behaviour::stopAllRoutines() { Lifecycle::stopRoutinesOf(this); }

bool Behaviour::isRoutineRunning(RoutineId id) const {
  if (id == 0 || !hasState()) return false;
  for (const auto& slot : state().routines)
    if (slot.id == id) return !slot.stopped && !slot.stopRequested;
  // An id with no slot belongs to a routine that ended and was erased, or never started.
  return false;
}

void Lifecycle::stopRoutinesOf(Behaviour* b) {
  if (b->routineCount_ == 0 || !hasState()) return;
  const Handle owner = b->handle();
  for (auto& slot : state().routines) {
    if (slot.owner != owner || slot.stopped) continue;
    if (slot.running)
      slot.stopRequested = true;
    else
      finish(slot);
  }
}

void Lifecycle::runRoutines() {
  EngineState& s = state();
  // Slots are reached by index, not iterator, since a resumed routine may start others and make
  // the vector reallocate.
  const size_t count = s.routines.size();  // routines started now first resume next frame
  for (size_t i = 0; i < count; ++i) {
    if (s.routines[i].stopped) continue;
    if (!ready(s.routines[i].handle.promise().wait, s.clock)) continue;
    if (!resume(i)) finish(s.routines[i]);
  }
  // Drop ended slots, keeping the order of the rest.
  std::erase_if(s.routines, [](const RoutineSlot& slot) { return slot.stopped; });
}

// Bypasses finish(), so owners are not looked up and their routine counts stay as they were.
void Lifecycle::destroyAllRoutines() {
  EngineState& s = state();
  for (auto& slot : s.routines)
    if (slot.handle) slot.handle.destroy();
  s.routines.clear();
}

namespace {
// The callback is a by-value parameter, so it lives in the coroutine frame and outlasts the caller
// during the wait.
Routine delayed(std::function<void()> fn, double seconds) {
  co_await WaitForSeconds{seconds};
  fn();
}
// Each interval counts from the frame that made the call, not from the ideal time. With first 1,
// interval 0.5 and frames of 0.4 s from time 0, calls come at 1.2, 2.0 and 2.8.
Routine repeating(std::function<void()> fn, double first, double interval) {
  co_await WaitForSeconds{first};
  for (;;) {
    fn();
    // An interval of zero or less means one call per frame; the wait also keeps the endless loop
    // from blocking the frame.
    if (interval <= 0) co_await NextFrame{};
    else co_await WaitForSeconds{interval};
  }
}
}  // namespace

RoutineId Behaviour::invoke(std::function<void()> fn, double seconds) {
  return startRoutine(delayed(std::move(fn), seconds));
}

RoutineId Behaviour::invokeRepeating(std::function<void()> fn, double first, double interval) {
  return startRoutine(repeating(std::move(fn), first, interval));
}

}  // namespace platform
