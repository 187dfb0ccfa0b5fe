/*
 * Starts a program with posix_spawn, gathers its stdout and stderr through one pipe and turns the
 * way it ended into an exit code. The parent reads until the pipe ends or the deadline passes,
 * then reaps the child and joins the helper thread. A failed pipe or spawn returns early with
 * RunResult's initial exitCode.
 */
#include "tests/support/run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace bdtest {

RunResult runBusduty(const std::vector<std::string>& args, int timeoutSeconds,
                     const std::function<void(pid_t)>& whileRunning) {
  return runProgram(BUSDUTY_BINARY, args, timeoutSeconds, whileRunning);
}

RunResult runProgram(const std::string& program, const std::vector<std::string>& args, int timeoutSeconds,
                     const std::function<void(pid_t)>& whileRunning) {
  RunResult result;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::vector<std::string> argvStrings{program};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers reach into argvStrings, which must not change from here until the spawn.
  for (auto& a : argvStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this write end open, read could never report the end of the output.
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    return result;
  }
  std::thread helper;
  if (whileRunning) helper = std::thread(whileRunning, pid);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  char buffer[4096];
  for (;;) {
    pollfd p{pipeFds[0], POLLIN, 0};
    const int waitMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            deadline - std::chrono::steady_clock::now()).count());
    if (waitMs <= 0) {
      kill(pid, SIGKILL);
      result.output += "\n[killed: timed out]";
      break;
    }
    // A timeout or an interrupted poll goes back to work out the time left.
    if (poll(&p, 1, waitMs) <= 0) continue;
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    result.output.append(buffer, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (helper.joinable()) helper.join();
  // An exit with 3 gives 3; death by SIGKILL, signal 9, gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace bdtest
