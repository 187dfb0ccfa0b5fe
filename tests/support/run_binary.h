// Runs the busduty binary with arguments and collects its exit status and output.
#pragma once

#include <string>
#include <vector>

namespace bdtest {

struct RunResult {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

// Runs BUSDUTY_BINARY with `args` (no shell: arguments are passed as they are).
RunResult runBusduty(const std::vector<std::string>& args, int timeoutSeconds = 120);

}  // namespace bdtest
