// Runs the busduty binary (or another program) with arguments and collects its exit status and output.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace bdtest {

struct RunResult {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

// Runs BUSDUTY_BINARY with `args` (no shell: arguments are passed as they are). `whileRunning`,
// when given, runs on its own thread with the child's pid while the output is collected (to
// signal the run, or to change its files under it); it is joined before the call returns.
// The run is killed after `timeoutSeconds` (by default half the test's CTest limit, so the test
// reports a hung run itself).
RunResult runBusduty(const std::vector<std::string>& args, int timeoutSeconds = BUSDUTY_TEST_SECONDS / 2,
                     const std::function<void(pid_t)>& whileRunning = {});
// The same for any program: `program` is a path (no PATH search); exit code -1 when it can't
// be started.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     int timeoutSeconds = BUSDUTY_TEST_SECONDS / 2, const std::function<void(pid_t)>& whileRunning = {});

}  // namespace bdtest
