// Application services: identity, platform kind, data and asset folders, opening URLs, quitting.
//
// The folders, the opened URLs and the quit request belong to the current engine (engine.h,
// EngineConfig); without an engine the folders are empty and nothing is recorded.
//
// `openURL` accepts only http, https and market URLs and starts the desktop's opener with an
// argument vector (never a shell). In headless runs nothing is started: the URL is logged and
// kept in `openedURLs()` so tests and scripted runs can see it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform::Application {

enum class PlatformKind { LinuxPlayer, Android, IPhonePlayer, Editor };

std::string identifier();  // "com.orin.busduty"
std::string version();     // "1.0.0"
PlatformKind platform();
std::string_view platformName(PlatformKind kind);
bool isEditor();           // always false: the game never runs inside an editor
bool isHeadless();

// Per-user data folder (prefs store, analytics event log). Created on first use.
const std::filesystem::path& dataDir();
// Per-user cache of derived data (a rebuilt navigation mesh): <dataDir>/cache when the run was
// given a data folder (--data-dir), else $XDG_CACHE_HOME/busduty (default ~/.cache/busduty).
// Not created here: a writer makes the folders it needs. Empty without an engine.
std::filesystem::path cacheDir();
// Folder of scenes, prefabs, resources, audio and art: $BUSDUTY_ASSETS_DIR when set, else the
// source tree's assets/.
const std::filesystem::path& assetsDir();

// Returns false (and logs why) for a URL with another scheme or with control characters.
bool openURL(std::string_view url);
const std::vector<std::string>& openedURLs();

// Ends the run at the end of the current frame.
void quit();
bool quitRequested();

}  // namespace platform::Application
