#include "app/runner.h"

#include <fstream>
#include <optional>

#include "app/input_script.h"
#include "app/setup.h"
#include "platform/ads/sandbox.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/runtime/runtime.h"
#include "platform/core/world_dump.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"

namespace app {

namespace {
constexpr double kFrame = 1.0 / 60.0;

// The log line reaches stderr and the log file; printing it again would show it twice.
int failWith(int code, const std::string& message) {
  platform::log::error(message);
  return code;
}

bool writeDump(const std::string& path) {
  std::ofstream out(path, std::ios::trunc);
  if (!out) return false;
  out << platform::dumpWorld().dump(2) << '\n';
  return static_cast<bool>(out);
}

}  // namespace

int run(const Options& o) {
  if (!o.logFile.empty() && !platform::log::setFile(o.logFile)) return kExitIoError;  // setFile said why

  std::optional<InputScript> script;
  if (!o.inputFile.empty()) {
    std::string error;
    script = InputScript::load(o.inputFile, &error);
    if (!script) return failWith(kExitBadInput, error);
  }

  if (!o.headless)
    platform::log::info(
        "busduty: this build has no window yet; the game runs at real time without drawing. "
        "Use --headless for fast scripted runs.");
  platform::StandardEngine engine({.dataDir = o.dataDir, .headless = o.headless});
  std::string error;
  if (!setUpGame(o, &error)) return failWith(kExitBadArguments, error);
  // The sandbox's settings belong to this run's ads module.
  if (!o.adsSandbox.empty() && !platform::ads::applySandboxSettings(o.adsSandbox))
    return failWith(kExitBadArguments, "--ads-sandbox: the settings were not accepted (see the error above)");
  // The game always boots through the splash: it carries the nodes that live for the whole run
  // (the ads and analytics layer). With --level the first frame's end switches to "Gameplay",
  // as the level selection would after the menus.
  // A scene that fails to load has already said why, naming file, node and field.
  if (!platform::SceneManager::loadSceneNow("Splash", &error)) return kExitBadSceneData;
  if (o.level) platform::SceneManager::loadScene("Gameplay");

  int exitCode = kExitOk;
  long frames = 0;
  for (;;) {
    const double now = platform::Time::unscaledTime();
    if (o.seconds && now + 1e-9 >= *o.seconds) break;
    if (o.frames && frames >= *o.frames) break;
    if (platform::Application::quitRequested()) break;
    if (script && !script->runDue(now, &error)) {
      exitCode = failWith(kExitBadInput, error);
      break;
    }
    engine.step(kFrame);
    ++frames;
    if (!platform::SceneManager::takeLoadError().empty()) {
      exitCode = kExitBadSceneData;
      break;
    }
  }
  engine.applicationQuit();
  if (!o.dumpFile.empty() && !writeDump(o.dumpFile))
    return failWith(kExitIoError, "cannot write the dump file " + o.dumpFile);
  return exitCode;
}

}  // namespace app
