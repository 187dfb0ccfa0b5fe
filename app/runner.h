// The game's run loop: set-up from the command line, frames until the end, the dump at exit.
//
// Headless: fixed 60 Hz frames as fast as the CPU allows, except while a web request is
// outstanding (a real-time hold), when the clock does not run ahead of wall time. Without
// --headless the frames are paced at real time.
#pragma once

#include "app/command_line.h"

namespace app {

enum ExitCode : int { kExitOk = 0, kExitBadArguments = 2, kExitBadSceneData = 3, kExitBadInput = 4, kExitIoError = 5 };

int run(const Options& options);

}  // namespace app
