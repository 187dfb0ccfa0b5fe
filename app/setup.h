// Start-up wiring between the command line and the layers: type registration, the start
// level, the ads server override.
#pragma once

#include <string>

#include "app/command_line.h"

namespace app {
// Registers every component type and applies the options. False with *error on a bad option.
bool setUpGame(const Options& options, std::string* error);
}  // namespace app
