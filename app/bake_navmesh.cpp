/*
 * Runs one navigation mesh bake from start to finish and turns the first step that fails into an
 * exit code. The scene name is checked before an engine is started. The bake reads the active
 * scene, so the load has to come before it.
 */
#include "app/bake_navmesh.h"

#include <cctype>
#include <cstdio>

#include "app/runner.h"
#include "app/setup.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_module.h"
#include "platform/runtime/runtime.h"

namespace app {

namespace {
// A scene name becomes part of a file name that is written: letters, digits, '_' and '-' only.
bool plainName(const std::string& name) {
  // An empty name would get through the loop, which has no character to refuse.
  if (name.empty()) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  return true;
}
}  // namespace

int bakeNavMesh(const Options& o) {
  if (!plainName(o.bakeNavMesh)) {
    return failWith(kExitBadArguments, "--bake-navmesh: \"" + o.bakeNavMesh +
                                           "\" is not a scene name: give one of assets/scenes (letters, digits, _ and - only)");
  }
  platform::StandardEngine engine({.dataDir = o.dataDir, .headless = true}, {.persistentPrefs = false});
  std::string error;
  if (!setUpGame(o, &error)) return failWith(kExitBadArguments, error);
  if (!platform::SceneManager::loadSceneNow(o.bakeNavMesh, &error)) return kExitBadSceneData;
  auto* nav = engine.module<platform::nav::NavModule>();
  const auto report = nav->bakeScene(*platform::SceneManager::activeScene());
  // A failed bake that still counts polygons is taken as a mesh that was built but not written,
  // exit code 5; with no polygons the scene data is blamed, exit code 3.
  if (!report.ok) return failWith(report.polygons > 0 ? kExitIoError : kExitBadSceneData, "--bake-navmesh: " + report.error);
  std::printf("%s: %d polygons in %d tiles, %.0f ms\n", report.file.string().c_str(), report.polygons, report.tiles,
              report.milliseconds);
  return kExitOk;
}

}  // namespace app
