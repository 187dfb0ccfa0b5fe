// Start-up wiring between the command line and the layers: type registration, the start
// level, the ads server override.
#pragma once

#include <string>

#include "app/command_line.h"

namespace app {
// Registers every component type and applies the options. False with *error on a bad option.
bool setUpGame(const Options& options, std::string* error);

// The one style of a message that ends the run: logged as an error (stderr and the log file),
// "busduty: " then what is wrong and what to do about it. Returns `code`, the exit status.
int failWith(int code, const std::string& message);
}  // namespace app
