// The game's run loop: set-up from the command line, frames until the end, the dump at exit.
//
// With --record the player's input goes to the recording as it comes (input_record.h).
//
// The run ends at --seconds/--frames, when the game quits, on a failing script action, or on
// SIGINT/SIGTERM (exit 128 + the signal); every end runs the quit hooks, saves what the prefs
// store kept while busy, then writes the dump. An unwritable --dump is refused before the run.
//
// Frames are fixed 60 Hz steps; the engine paces them (engine.h): as fast as the CPU allows when
// headless, at real time while a web request is outstanding or when not headless.
#pragma once

#include "app/command_line.h"

namespace app {

enum ExitCode : int {
  kExitOk = 0, kExitBadArguments = 2, kExitBadSceneData = 3, kExitBadInput = 4, kExitIoError = 5,
  kExitDisplayLost = 6,  // the window's display went away; the run still ended in order
};

int run(const Options& options);

}  // namespace app
