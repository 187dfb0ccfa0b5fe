/*
 * Answers questions about the running game and its folders, and hands URLs to the desktop. The
 * folders, opened URLs and quit flag live in the current engine's AppState, so they last as long
 * as that engine. dataDir and assetsDir settle their path on the first call and reuse it, while
 * cacheDir works its path out on each call.
 */
#include "platform/core/application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <system_error>

#include "engine_internal.h"
#include "platform/core/log.h"

extern char** environ;

namespace platform::Application {
namespace {
// dataDir, assetsDir and openedURLs return references, so the no-engine case needs objects that
// outlive the call.
const std::filesystem::path kNoPath;
const std::vector<std::string> kNone;

// A variable that is set but empty counts as unset. With HOME=/home/u and no XDG_DATA_HOME the
// result is /home/u/.local/share/busduty.
std::filesystem::path defaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "busduty";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "busduty";
  return std::filesystem::current_path() / "busduty-data";
}

std::filesystem::path defaultCacheDir() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "busduty";
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".cache" / "busduty";
  return std::filesystem::current_path() / "busduty-cache";
}

bool allowedScheme(std::string_view url) {
  for (std::string_view scheme : {"http://", "https://", "market://"})
    if (url.substr(0, scheme.size()) == scheme && url.size() > scheme.size()) return true;
  return false;
}
}  // namespace

std::string identifier() { return "com.orin.busduty"; }
std::string version() { return "1.0.0"; }
PlatformKind platform() { return PlatformKind::LinuxPlayer; }

std::string_view platformName(PlatformKind kind) {
  switch (kind) {
    case PlatformKind::LinuxPlayer: return "LinuxPlayer";
    case PlatformKind::Android: return "Android";
    case PlatformKind::IPhonePlayer: return "IPhonePlayer";
    case PlatformKind::Editor: return "Editor";
  }
  return "Unknown";
}

bool isEditor() { return false; }
// No engine counts as headless, so openURL starts no process then.
bool isHeadless() {
  const Engine* e = Engine::current();
  return !e || e->headless();
}

const std::filesystem::path& dataDir() {
  if (!hasState()) return kNoPath;
  AppState& app = state().app;
  // Made once per run: every analytics event asks for this path.
  if (!app.dataDirMade) {
    if (app.dataDir.empty()) app.dataDir = defaultDataDir();
    std::error_code ec;
    std::filesystem::create_directories(app.dataDir, ec);
    app.dataDirMade = true;
  }
  return app.dataDir;
}

std::filesystem::path cacheDir() {
  if (!hasState()) return {};
  const AppState& app = state().app;
  // A run given its own data folder keeps everything of its own there (tests, portable runs).
  return app.dataDirGiven ? app.dataDir / "cache" : defaultCacheDir();
}

const std::filesystem::path& assetsDir() {
  if (!hasState()) return kNoPath;
  AppState& app = state().app;
  // The choice is kept, so a change to the environment after the first call has no effect.
  if (app.assetsDir.empty()) {
    // An installed or relocated game names its assets folder in the environment.
    const char* env = std::getenv("BUSDUTY_ASSETS_DIR");
    app.assetsDir = env && *env ? std::filesystem::path(env) : std::filesystem::path(BUSDUTY_SOURCE_ASSETS);
  }
  return app.assetsDir;
}

bool openURL(std::string_view url) {
  // Unsigned bytes matter here: where char is signed, UTF-8 bytes from 0x80 up would be negative
  // and count as below 0x20.
  for (unsigned char c : url) {
    if (c < 0x20 || c == 0x7f) {
      log::error("Application: refused to open a URL with control characters");
      return false;
    }
  }
  if (!allowedScheme(url)) {
    log::error("Application: refused to open \"" + std::string(url) +
               "\": only http, https and market URLs are opened");
    return false;
  }
  // Recorded before the opener is tried, so a URL stays in the list even when the start fails.
  if (hasState()) state().app.openedURLs.emplace_back(url);
  log::info("Application: open URL " + std::string(url));
  if (isHeadless()) return true;
  // The desktop opener gets the URL as one argument; no shell ever sees it.
  std::string arg(url);
  char prog[] = "xdg-open";
  char* argv[] = {prog, arg.data(), nullptr};
  // Reap openers started earlier that have finished, so none lingers as a zombie.
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  pid_t pid = 0;
  // posix_spawnp returns an error number rather than setting errno. Success means the process was
  // started; its exit result is not looked at.
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    log::error("Application: could not start xdg-open to open " + arg + "; install xdg-utils");
    return false;
  }
  return true;
}

const std::vector<std::string>& openedURLs() { return hasState() ? state().app.openedURLs : kNone; }

void quit() {
  if (hasState()) state().app.quit = true;
}
bool quitRequested() { return hasState() && state().app.quit; }

}  // namespace platform::Application
