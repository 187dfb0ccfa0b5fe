/*
 * Runs the game's frames and owns what they share: the state behind state(), the attached modules
 * and the pacing. step() waits for wall time if paced, runs modules and posted functions, advances
 * the clock, then runs starts, fixed steps, updates, rendering, destroys and pending scene loads
 * in that order. The constructor publishes the engine and its state through two globals, which the
 * Time functions below read, so one engine may live at a time.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <cassert>
#include <thread>

#include "engine_internal.h"
#include "platform/core/application.h"
#include "platform/core/collider.h"
#include "platform/core/frame_order.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/time.h"

namespace platform {

namespace {
// The newest live engine and its state: what free functions of the leaves act on.
Engine* g_current = nullptr;
EngineState* g_state = nullptr;
}  // namespace

// The assert goes away under NDEBUG, so code that may run without an engine asks hasState() first.
EngineState& state() {
  assert(g_state && "no Engine: create a platform::Engine before using nodes and scenes");
  return *g_state;
}
bool hasState() { return g_state != nullptr; }

Engine::Engine(EngineConfig config) : config_(std::move(config)), state_(std::make_unique<EngineState>()) {
  assert(!g_current && "only one Engine at a time");
  g_current = this;
  g_state = state_.get();
  state_->persistent = std::make_unique<Scene>("DontDestroyOnLoad");
  state_->app.dataDir = config_.dataDir;
  // Noted now because dataDir() later fills an empty path with the default, after which the path
  // no longer shows whether it was given.
  state_->app.dataDirGiven = !config_.dataDir.empty();
  state_->app.assetsDir = config_.assetsDir;
  state_->triggerReports.reserve(64);
}

Engine::~Engine() {
  // Scenes, destroys and routines go while the modules and globals are still in place, as
  // onDestroy code may use both.
  unloadAllScenes(true);
  Lifecycle::flushDestroys();
  Lifecycle::destroyAllRoutines();
  // Modules go last, newest first: behaviours' onDestroy above may still have used them.
  for (auto it = modules_.rbegin(); it != modules_.rend(); ++it) it->second->detach(*this);
  while (!modules_.empty()) modules_.pop_back();
  // Cleared last, so state() still works while modules detach and are destroyed.
  g_state = nullptr;
  g_current = nullptr;
}

Engine* Engine::current() { return g_current; }

// A missing key and an empty value look the same. The view points into the settings map, so
// setSetting on that key can invalidate it.
std::string_view Engine::setting(std::string_view key) const {
  auto it = config_.settings.find(key);
  return it == config_.settings.end() ? std::string_view{} : std::string_view(it->second);
}

void Engine::setSetting(std::string key, std::string value) { config_.settings[std::move(key)] = std::move(value); }

Module& Engine::attachModule(const void* key, std::unique_ptr<Module> module) {
  Module& m = *module;
  // The new module isn't in modules_ yet, so its name is passed apart from the attached ones. A
  // fault is logged and the module is attached all the same.
  if (std::string fault = frameOrderFault(frameOrder(), moduleNames(), m.name()); !fault.empty()) log::error(fault);
  modules_.emplace_back(key, std::move(module));
  m.attach(*this);
  // What is already live reaches a module attached late as if it had just joined, so a
  // module's lists do not depend on whether it or the components came first.
  std::vector<Node*> stack;
  const auto tellLive = [&](Scene* scene) {
    if (!scene) return;
    for (auto& root : Lifecycle::roots(*scene)) stack.push_back(root.get());
    while (!stack.empty()) {
      Node* n = stack.back();
      stack.pop_back();
      // Nodes below an inactive one are inactive in the hierarchy too, so the whole branch is
      // skipped.
      if (!n->activeInHierarchy()) continue;
      for (const auto& c : n->components()) m.componentAdded(*c);
      for (const auto& child : n->children()) stack.push_back(child.get());
    }
  };
  tellLive(state_->persistent.get());
  for (auto& scene : state_->scenes) tellLive(scene.get());
  return m;
}

std::vector<std::string_view> Engine::moduleNames() const {
  std::vector<std::string_view> names;
  names.reserve(modules_.size());
  for (const auto& entry : modules_) names.push_back(entry.second->name());
  return names;
}

Module* Engine::findModule(const void* key) const {
  for (const auto& [k, m] : modules_)
    if (k == key) return m.get();
  return nullptr;
}

void Engine::addDumpSection(std::string name, DumpSection write) {
  for (auto& [n, w] : dumpSections_)
    if (n == name) {
      // Replaced in place, so the section keeps its position.
      w = std::move(write);
      return;
    }
  dumpSections_.emplace_back(std::move(name), std::move(write));
}

void Engine::reportTrigger(TriggerPhase phase, Ref<Collider> trigger, Ref<Collider> other) {
  state_->triggerReports.push_back({phase, trigger.handle(), other.handle()});
}

void Engine::post(std::function<void()> fn) {
  MainThreadQueue& q = state_->mainThread;
  std::lock_guard lock(q.mutex);
  q.posted.push_back({q.frame.load(), std::move(fn)});
}

void Engine::pace() {
  const bool paced = !config_.headless || realtimeHolds() > 0;
  const double gameTime = state_->clock.unscaledTime;
  if (!paced) {
    // Forces a new anchor when pacing returns. With the old one, 100 game seconds run unpaced in 1
    // would cause a 99 s sleep.
    paced_ = false;
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (!paced_) {  // pacing starts now: tie wall time to game time
    paced_ = true;
    paceWall_ = now;
    paceGame_ = gameTime;
  }
  // Anchored at game time 10, a step that starts at 10.5 is due 0.5 s after paceWall_. A late step
  // doesn't wait, and as the anchor stays put, the following ones wait less until they catch up.
  const auto due = paceWall_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                   std::chrono::duration<double>(gameTime - paceGame_));
  if (due > now) std::this_thread::sleep_until(due);
}

uint64_t Engine::stepsRun() const { return state_->clock.frameCount; }
uint64_t Engine::hierarchyVersion() const { return state_->hierarchyVersion; }

// The step, in the order written in module.h.
void Engine::step(double unscaledDelta, Draw draw) {
  pace();
  using SteadyClock = std::chrono::steady_clock;
  const auto seconds = [](SteadyClock::duration d) { return std::chrono::duration<double>(d).count(); };
  // Taken after pace(), so the sleep isn't counted as update time.
  const SteadyClock::time_point frameStart = SteadyClock::now();
  SteadyClock::duration physics{};
  EngineState& s = *state_;
  Clock& c = s.clock;
  s.inFrame = true;
  ++c.frameCount;
  s.mainThread.frame = c.frameCount;  // what modules post now runs next frame
  // Modules and posted functions see the clock of the frame before: what lands now (input, web
  // answers, ad callbacks) is part of this frame.
  for (auto& [key, m] : modules_) m->frame(unscaledDelta);
  runMainThreadQueue(s.mainThread, c.frameCount);

  c.unscaledDeltaTime = unscaledDelta;
  c.unscaledTime += unscaledDelta;
  c.deltaTime = unscaledDelta * c.timeScale;
  c.time += c.deltaTime;
  // Each new frame weighs 20%: from 0.016, a frame of 0.036 gives 0.0128 + 0.0072 = 0.020. The
  // first frame has nothing to blend with.
  c.smoothDeltaTime = c.frameCount == 1 ? c.deltaTime : c.smoothDeltaTime * 0.8 + c.deltaTime * 0.2;

  Lifecycle::runStarts();
  if (c.timeScale > 0) {
    const SteadyClock::time_point physicsStart = SteadyClock::now();
    // Time short of a full step carries over. If the step were 0.02, a delta of 0.05 would run two
    // and leave 0.01.
    c.fixedAccumulator += c.deltaTime;
    int steps = 0;
    // At most 8 steps a frame, so a long hitch can't snowball into ever longer frames.
    while (c.fixedAccumulator + 1e-9 >= Clock::fixedDeltaTime && steps < 8) {
      // The 1e-9 allowance lets a step run when rounding leaves the sum a hair short; the tiny
      // negative rest this can leave is clamped out of alpha below.
      c.fixedAccumulator -= Clock::fixedDeltaTime;
      c.fixedTime += Clock::fixedDeltaTime;
      Lifecycle::runPhase(&Behaviour::fixedUpdate, Behaviour::kSkipFixed, "fixedUpdate");
      for (auto& [key, m] : modules_) m->fixedStep(Clock::fixedDeltaTime);
      // Runs after all modules have stepped, so contacts they reported in this step reach the
      // behaviours before afterFixedStep and the next step.
      Lifecycle::dispatchTriggerReports();
      for (auto& [key, m] : modules_) m->afterFixedStep();
      ++steps;
    }
    // Drops the backlog: if the step were 0.02, a delta of 0.5 would run 0.16 and give up 0.34, so
    // fixedTime falls behind time.
    if (steps == 8) c.fixedAccumulator = 0;
    physics = SteadyClock::now() - physicsStart;
  }
  Lifecycle::runPhase(&Behaviour::update, Behaviour::kSkipUpdate, "update");
  Lifecycle::runRoutines();
  Lifecycle::runPhase(&Behaviour::lateUpdate, Behaviour::kSkipLate, "lateUpdate");
  Lifecycle::runPhase(&Behaviour::onGUI, Behaviour::kSkipGUI, "onGUI");
  // The drawing stands `lead` past this step: the physics poses blend that much further on.
  const double alpha = std::clamp((c.fixedAccumulator + draw.lead * c.timeScale) / Clock::fixedDeltaTime, 0.0, 1.0);
  const SteadyClock::time_point renderStart = SteadyClock::now();
  // An undrawn step does the same game work and skips just the modules' render.
  if (draw.draw)
    for (auto& [key, m] : modules_) m->render(alpha);
  const SteadyClock::time_point renderEnd = SteadyClock::now();
  // One timing sample a drawn frame: the undrawn steps before it add their work to it.
  pendingSplit_.update += seconds(renderStart - frameStart - physics);
  pendingSplit_.physics += seconds(physics);
  pendingSplit_.render += seconds(renderEnd - renderStart);
  ++pendingSplit_.steps;
  if (draw.draw) {
    ++framesDrawn_;
    // A default time_point marks that no frame has been drawn yet, so the first interval is 0.
    pendingSplit_.interval = lastFrameStart_ == SteadyClock::time_point{} ? 0.0 : seconds(frameStart - lastFrameStart_);
    lastFrameStart_ = frameStart;
    timing_.add(pendingSplit_);
    pendingSplit_ = {};
  }
  Lifecycle::flushDestroys();
  Lifecycle::compactLive();
  s.inFrame = false;
  runPendingSceneLoads();
}

void Engine::stepFrames(int frames, double unscaledDelta) {
  for (int i = 0; i < frames; ++i) step(unscaledDelta);
}

// Counts unscaled time, so it ends even at a time scale of 0. The tolerance keeps rounding from
// adding a step: 0.5 s is 30 steps, not 31.
void Engine::stepSeconds(double seconds) {
  const double end = state_->clock.unscaledTime + seconds;
  while (state_->clock.unscaledTime + 1e-9 < end) step(1.0 / 60.0);
}

void Engine::applicationQuit() { Lifecycle::quitAll(); }
void Engine::applicationPause(bool paused) { Lifecycle::pauseAll(paused); }

// ---- Time ---------------------------------------------------------------------------------

namespace Time {
double time() { return hasState() ? state().clock.time : 0; }
double unscaledTime() { return hasState() ? state().clock.unscaledTime : 0; }
double deltaTime() { return hasState() ? state().clock.deltaTime : 0; }
double unscaledDeltaTime() { return hasState() ? state().clock.unscaledDeltaTime : 0; }
double smoothDeltaTime() { return hasState() ? state().clock.smoothDeltaTime : 0; }
double fixedDeltaTime() { return Clock::fixedDeltaTime; }
double fixedTime() { return hasState() ? state().clock.fixedTime : 0; }
double timeScale() { return hasState() ? state().clock.timeScale : 1; }
// Negative scales become 0, which stops fixed steps while update keeps running with a deltaTime of
// 0.
void setTimeScale(double scale) {
  if (hasState()) state().clock.timeScale = std::max(0.0, scale);
}
uint64_t frameCount() { return hasState() ? state().clock.frameCount : 0; }
}  // namespace Time

}  // namespace platform
