#include "platform/core/application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <system_error>

#include "platform/core/log.h"

extern char** environ;

namespace platform::Application {
namespace {
std::filesystem::path g_dataDir;
bool g_dataDirMade = false;  // dataDir() resolved g_dataDir and created the folder
std::filesystem::path g_assetsDir;
bool g_headless = true;
bool g_quit = false;
std::vector<std::string> g_opened;

std::filesystem::path defaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "busduty";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "busduty";
  return std::filesystem::current_path() / "busduty-data";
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
bool isHeadless() { return g_headless; }

const std::filesystem::path& dataDir() {
  // Made once per configuration: every analytics event asks for this path.
  if (!g_dataDirMade) {
    if (g_dataDir.empty()) g_dataDir = defaultDataDir();
    std::error_code ec;
    std::filesystem::create_directories(g_dataDir, ec);
    g_dataDirMade = true;
  }
  return g_dataDir;
}

const std::filesystem::path& assetsDir() {
  if (g_assetsDir.empty()) {
    // An installed or relocated game names its assets folder in the environment.
    const char* env = std::getenv("BUSDUTY_ASSETS_DIR");
    g_assetsDir = env && *env ? std::filesystem::path(env) : std::filesystem::path(BUSDUTY_SOURCE_ASSETS);
  }
  return g_assetsDir;
}

bool openURL(std::string_view url) {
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
  g_opened.emplace_back(url);
  log::info("Application: open URL " + std::string(url));
  if (g_headless) return true;
  // The desktop opener gets the URL as one argument; no shell ever sees it.
  std::string arg(url);
  char prog[] = "xdg-open";
  char* argv[] = {prog, arg.data(), nullptr};
  // Reap openers started earlier that have finished, so none lingers as a zombie.
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    log::error("Application: could not start xdg-open to open " + arg + "; install xdg-utils");
    return false;
  }
  return true;
}

const std::vector<std::string>& openedURLs() { return g_opened; }

void quit() { g_quit = true; }
bool quitRequested() { return g_quit; }

namespace internal {
void configure(std::filesystem::path dataDir, std::filesystem::path assetsDir, bool headless) {
  g_dataDir = std::move(dataDir);
  g_dataDirMade = false;
  g_assetsDir = std::move(assetsDir);  // empty: worked out again on first use
  g_headless = headless;
  g_opened.clear();
  g_quit = false;
}
}  // namespace internal

}  // namespace platform::Application
