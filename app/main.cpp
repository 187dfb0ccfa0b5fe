/*
 * Parses the command line, then prints help, bakes a navmesh or runs the game, returning the
 * chosen path's exit code.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/bake_navmesh.h"
#include "app/command_line.h"
#include "app/runner.h"
#include "app/setup.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = app::parseCommandLine(args, &error);
  if (!options) {
    return app::failWith(app::kExitBadArguments, error + " (busduty --help lists the options)");
  }
  if (options->help) {
    std::fputs(app::usage().c_str(), stdout);
    return app::kExitOk;
  }
  // A bake replaces the run: when bakeNavMesh is set, app::run below is not reached.
  if (!options->bakeNavMesh.empty()) return app::bakeNavMesh(*options);
  return app::run(*options);
}
