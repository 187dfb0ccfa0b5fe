// The game's run loop: set-up from the command line, frames until the end, the dump at exit.
//
// Frames are fixed 60 Hz steps; the engine paces them (engine.h): as fast as the CPU allows when
// headless, at real time while a web request is outstanding or when not headless.
#pragma once

#include "app/command_line.h"

namespace app {

enum ExitCode : int { kExitOk = 0, kExitBadArguments = 2, kExitBadSceneData = 3, kExitBadInput = 4, kExitIoError = 5 };

int run(const Options& options);

}  // namespace app
