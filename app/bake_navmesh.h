// `busduty --bake-navmesh SCENE`: builds the navigation mesh of one scene from the walkable
// geometry it marks and writes assets/scenes/SCENE.navmesh, so the game loads it instead of
// rebuilding it. Headless; no frames run and nothing is saved.
#pragma once

#include "app/command_line.h"

namespace app {
// The exit code: 0 written, 2 a bad scene name, 3 the scene failed to load or bake, 5 the
// file could not be written.
int bakeNavMesh(const Options& options);
}  // namespace app
