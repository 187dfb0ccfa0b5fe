#include "app/runner.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "app/autopilot.h"
#include "app/input_record.h"
#include "app/input_script.h"
#include "app/setup.h"
#include "platform/ads/sandbox.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/real_time_steps.h"
#include "platform/runtime/runtime.h"
#include "platform/core/world_dump.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/render/render_module.h"
#include "platform/window/window_module.h"

namespace app {

namespace {
constexpr double kFrame = 1.0 / 60.0;
constexpr const char* kWritablePath = "give a file in a folder that exists and is writable";

// Empty when `path` can be written, else the system's reason. An existing file is opened for
// writing without being changed; a new one is created and removed again, so a run that stops
// early leaves nothing behind. Non-blocking, so a pipe nobody reads yet can't stall the start.
std::string whyNotWritable(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) ::unlink(path.c_str());
  }
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  return {};
}

// Empty on success, else why the dump could not be written.
std::string writeDump(const std::string& path) {
  errno = 0;
  std::ofstream out(path, std::ios::trunc);
  if (out) out << platform::dumpWorld().dump(2) << '\n';
  if (out) out.close();
  if (out) return {};
  return errno ? std::strerror(errno) : "write failed";
}

// SIGINT and SIGTERM ask the loop to end the run in order. A handler can reach nothing but
// process-wide state, so the signal number lives in one lock-free atomic the handler only sets;
// the loop reads it once a frame. A second signal meets the default action and ends the process.
class StopSignals {
 public:
  StopSignals() {
    received_ = 0;
    struct sigaction action {};
    action.sa_handler = &StopSignals::onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, &previousInt_);
    sigaction(SIGTERM, &action, &previousTerm_);
  }
  ~StopSignals() {
    sigaction(SIGINT, &previousInt_, nullptr);
    sigaction(SIGTERM, &previousTerm_, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  int received() const { return received_.load(std::memory_order_relaxed); }

 private:
  static void onSignal(int signal) { received_.store(signal, std::memory_order_relaxed); }
  static_assert(std::atomic<int>::is_always_lock_free, "the signal handler may only touch a lock-free atomic");
  static inline std::atomic<int> received_{0};
  struct sigaction previousInt_ {};
  struct sigaction previousTerm_ {};
};

}  // namespace

int run(const Options& o) {
  if (!o.logFile.empty() && !platform::log::setFile(o.logFile)) return kExitIoError;  // setFile said why
  if (!o.dumpFile.empty())
    if (std::string why = whyNotWritable(o.dumpFile); !why.empty())
      return failWith(kExitIoError, "cannot write the dump file " + o.dumpFile + ": " + why + "; " + kWritablePath);
  if (!o.screenshotFile.empty())
    if (std::string why = whyNotWritable(o.screenshotFile); !why.empty())
      return failWith(kExitIoError, "cannot write the screenshot " + o.screenshotFile + ": " + why + "; " + kWritablePath);

  std::optional<InputScript> script;
  if (!o.inputFile.empty()) {
    std::string error;
    script = InputScript::load(o.inputFile, &error);
    if (!script) return failWith(kExitBadInput, error);
  }

  // Made before the engine, so that what the engine's going lets go (a pad at rest) is written.
  std::unique_ptr<InputRecording> recording;
  if (!o.recordFile.empty()) {
    std::string why;
    std::string header = "busduty --record: what a player did, one line at the step it took effect.\n"
                         "Replay: busduty --headless --input THIS_FILE";
    if (o.level) header += " --level " + std::to_string(*o.level);
    header += " (with the same options and a fresh --data-dir as this run's)";
    recording = InputRecording::open(o.recordFile, header, &why);
    if (!recording) return failWith(kExitIoError, why);
  }

  StopSignals stop;
  platform::StandardEngine engine({.dataDir = o.dataDir, .headless = o.headless});
  std::string error;
  // A window run draws every frame; a headless one only opens an offscreen context when it is
  // asked for a screenshot, and draws just that frame.
  platform::render::RenderModule* render = nullptr;
  if (!o.headless || !o.screenshotFile.empty()) {
    if (!platform::render::addRenderModule(engine, {.offscreen = o.headless}, &error))
      return failWith(kExitBadArguments, error);
    render = engine.module<platform::render::RenderModule>();
  }
  if (!setUpGame(o, &error)) return failWith(kExitBadArguments, error);
  if (recording)
    if (auto* input = engine.module<platform::InputModule>())
      input->setRecorder([&recording](const platform::DeviceInput& in) {
        recording->write(platform::Time::unscaledTime(), in);
      });
  // The sandbox's settings belong to this run's ads module.
  if (!o.adsSandbox.empty() && !platform::ads::applySandboxSettings(o.adsSandbox))
    return failWith(kExitBadArguments, "--ads-sandbox: the settings were not accepted (the error above says why)");
  // The game always boots through the splash: it carries the nodes that live for the whole run
  // (the ads and analytics layer). With --level the first frame's end switches to "Gameplay",
  // as the level selection would after the menus.
  // A scene that fails to load has already said why, naming file, node and field.
  if (!platform::SceneManager::loadSceneNow("Splash", &error)) return kExitBadSceneData;
  if (o.level) platform::SceneManager::loadScene("Gameplay");

  std::optional<Autopilot> autopilot;
  if (o.autopilot) autopilot.emplace();

  int exitCode = kExitOk;
  long steps = 0;
  // One fixed step with what comes before and after it; false when the run ends instead.
  auto runStep = [&](platform::Engine::Draw draw) -> bool {
    const double now = platform::Time::unscaledTime();
    if (o.seconds && now + 1e-9 >= *o.seconds) return false;
    if (o.frames && steps >= *o.frames) return false;
    if (platform::Application::quitRequested()) return false;
    if (const int signal = stop.received()) {
      platform::log::info(std::string("busduty: ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                          " received: ending the run (quit hooks, saving progress, the dump)");
      exitCode = 128 + signal;
      return false;
    }
    if (script && !script->runDue(now, &error)) {
      exitCode = failWith(kExitBadInput, error);
      return false;
    }
    if (autopilot) autopilot->beforeFrame(now);
    engine.step(kFrame, draw);
    ++steps;
    if (autopilot) autopilot->afterFrame();
    if (script && !script->afterFrame(&error)) {
      exitCode = failWith(kExitBadInput, error);
      return false;
    }
    if (!platform::SceneManager::takeLoadError().empty()) {
      exitCode = kExitBadSceneData;
      return false;
    }
    return true;
  };

  if (o.headless) {
    // One step a frame, each drawn (a headless engine has nothing to draw but the screenshot).
    while (runStep({})) {
    }
  } else {
    // As many steps as wall time asks for, then one drawn frame (real_time_steps.h).
    platform::RealTimeSteps realTime;
    for (bool running = true; running;) {
      const int due = realTime.due();
      if (realTime.firstSlowdown()) {
        char behind[32];
        std::snprintf(behind, sizeof behind, "%.2f", realTime.droppedSeconds());
        platform::log::info("busduty: a frame took longer than " + std::to_string(realTime.cap()) + " steps (" +
                            std::string(behind) + " s dropped): the game runs behind wall time when frames are "
                            "that slow (said once; the dump and the developer tools count steps run and frames drawn)");
      }
      if (due == 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(realTime.untilNextStep()));
        continue;
      }
      const platform::Scene* shown = platform::SceneManager::activeScene();
      for (int i = 0; i < due && running; ++i)
        running = runStep({.draw = i + 1 == due, .lead = realTime.lead()});
      if (platform::SceneManager::activeScene() != shown) realTime.restart();  // the load's time is not play
    }
  }
  if (auto* window = engine.module<platform::WindowModule>(); window && window->displayLost()) exitCode = kExitDisplayLost;
  // In this order: the game's quit hooks (they may still save), then what the prefs store kept
  // while another process held it, then the dump, which shows the saved state.
  engine.applicationQuit();
  if (platform::Prefs* prefs = platform::PlayerPrefs::bound()) prefs->flush();
  if (!o.dumpFile.empty())
    if (std::string why = writeDump(o.dumpFile); !why.empty())
      return failWith(kExitIoError, "cannot write the dump file " + o.dumpFile + ": " + why + "; " + kWritablePath);
  if (render && !o.screenshotFile.empty() && !render->screenshot(o.screenshotFile, &error))
    return failWith(kExitIoError, error);
  return exitCode;
}

}  // namespace app
