#include "platform/core/engine.h"

#include <algorithm>
#include <cassert>
#include <thread>

#include "platform/audio/audio.h"
#include "platform/core/application.h"
#include "platform/core/engine_internal.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"

namespace platform {

namespace {
Engine* g_current = nullptr;
EngineState* g_state = nullptr;
}  // namespace

EngineState& state() {
  assert(g_state && "no Engine: create a platform::Engine before using nodes and scenes");
  return *g_state;
}
bool hasState() { return g_state != nullptr; }

Engine::Engine(EngineConfig config) : config_(std::move(config)) {
  assert(!g_current && "only one Engine at a time");
  g_current = this;
  g_state = new EngineState();
  g_state->persistent = std::make_unique<Scene>("DontDestroyOnLoad");
  internal::resetFrameServices();
  Application::internal::configure(config_.dataDir, config_.assetsDir, config_.headless);
  registerEngineTypes();
  prefs_ = config_.persistentPrefs ? Prefs::open(Application::dataDir() / "prefs.db") : Prefs::openInMemory();
  PlayerPrefs::bind(prefs_.get());
  AudioListener::setPause(false);
  Input::internal::reset();
}

Engine::~Engine() {
  unloadAllScenes(true);
  Lifecycle::flushDestroys();
  Lifecycle::destroyAllRoutines();
  internal::resetFrameServices();
  PlayerPrefs::bind(nullptr);
  delete g_state;
  g_state = nullptr;
  g_current = nullptr;
}

Engine* Engine::current() { return g_current; }

Prefs& Engine::prefs() { return *prefs_; }

void Engine::pace() {
  const bool paced = !config_.headless || realtimeHolds() > 0;
  const double gameTime = state().clock.unscaledTime;
  if (!paced) {
    paced_ = false;
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (!paced_) {  // pacing starts now: tie wall time to game time
    paced_ = true;
    paceWall_ = now;
    paceGame_ = gameTime;
  }
  const auto due = paceWall_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                   std::chrono::duration<double>(gameTime - paceGame_));
  if (due > now) std::this_thread::sleep_until(due);
}

void Engine::step(double unscaledDelta) {
  pace();
  EngineState& s = state();
  Clock& c = s.clock;
  s.inFrame = true;
  ++c.frameCount;
  internal::beginFrame(c.frameCount);

  c.unscaledDeltaTime = unscaledDelta;
  c.unscaledTime += unscaledDelta;
  c.deltaTime = unscaledDelta * c.timeScale;
  c.time += c.deltaTime;
  c.smoothDeltaTime = c.frameCount == 1 ? c.deltaTime : c.smoothDeltaTime * 0.8 + c.deltaTime * 0.2;
  audio::advance(unscaledDelta);

  Lifecycle::runStarts();
  if (c.timeScale > 0) {
    c.fixedAccumulator += c.deltaTime;
    int steps = 0;
    // At most 8 steps a frame, so a long hitch can't snowball into ever longer frames.
    while (c.fixedAccumulator + 1e-9 >= Clock::fixedDeltaTime && steps < 8) {
      c.fixedAccumulator -= Clock::fixedDeltaTime;
      c.fixedTime += Clock::fixedDeltaTime;
      Lifecycle::runPhase(&Behaviour::fixedUpdate, Behaviour::kSkipFixed, "fixedUpdate");
      if (physicsStep) physicsStep();
      ++steps;
    }
    if (steps == 8) c.fixedAccumulator = 0;
  }
  Lifecycle::runPhase(&Behaviour::update, Behaviour::kSkipUpdate, "update");
  Lifecycle::runRoutines();
  Lifecycle::runPhase(&Behaviour::lateUpdate, Behaviour::kSkipLate, "lateUpdate");
  if (beginGUI) beginGUI();
  Lifecycle::runPhase(&Behaviour::onGUI, Behaviour::kSkipGUI, "onGUI");
  if (endGUI) endGUI();
  if (render) render();
  Lifecycle::flushDestroys();
  Lifecycle::compactLive();
  Input::internal::endFrame();
  s.inFrame = false;
  runPendingSceneLoads();
}

void Engine::stepFrames(int frames, double unscaledDelta) {
  for (int i = 0; i < frames; ++i) step(unscaledDelta);
}

void Engine::stepSeconds(double seconds) {
  const double end = state().clock.unscaledTime + seconds;
  while (state().clock.unscaledTime + 1e-9 < end) step(1.0 / 60.0);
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
void setTimeScale(double scale) {
  if (hasState()) state().clock.timeScale = std::max(0.0, scale);
}
uint64_t frameCount() { return hasState() ? state().clock.frameCount : 0; }
}  // namespace Time

}  // namespace platform
