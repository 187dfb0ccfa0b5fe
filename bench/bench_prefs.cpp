// Frames that save progress while another process holds the prefs store, headless, one core.
//
// Workload: a persistent store in a fresh folder; every frame sets one key and steps the engine
// (the prefs module retries kept changes at the frame's start). Case "held": a child process
// holds the store's write lock (BEGIN EXCLUSIVE) for the whole run, so every change is kept in
// memory and retried each frame; case "free": nobody else holds it, so every change is its own
// committed transaction. Reported: mean time per frame and the longest frame ("max_frame_ms";
// the target while held is under 20 ms, where a write used to wait 2 s on the lock).
//
//   taskset -c 2 build/bench/bench_prefs
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "bench/floor.h"
#include "platform/prefs/prefs.h"
#include "platform/runtime/runtime.h"

namespace {

// A child process holding the write lock of `file` until it is killed.
pid_t holdLock(const std::filesystem::path& file) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_busy_timeout(db, 5000);
    const char ok = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(ready[1]);
  char ok = 'n';
  if (read(ready[0], &ok, 1) != 1 || ok != 'y') {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    return -1;
  }
  close(ready[0]);
  return child;
}

void BM_FrameSavingProgress(benchmark::State& state) {
  const bool held = state.range(0) != 0;
  char tmpl[] = "/tmp/bench-prefs-XXXXXX";
  const std::filesystem::path dir = mkdtemp(tmpl);
  double longest = 0;
  {
    platform::StandardEngine engine({.dataDir = dir, .headless = true});
    engine.stepFrames(10);
    const pid_t locker = held ? holdLock(dir / "prefs.db") : 0;
    if (locker < 0) state.SkipWithError("could not take the store's lock");
    int32_t value = 0;
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      platform::PlayerPrefs::SetInt("kKEYTOTALCASH", ++value);
      engine.step();
      longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["kept_at_end"] = static_cast<double>(platform::PlayerPrefs::bound()->pendingCount());
    if (locker > 0) {
      kill(locker, SIGKILL);
      waitpid(locker, nullptr, 0);
    }
  }
  state.counters["max_frame_ms"] = longest;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FrameSavingProgress)->ArgName("held")->Arg(1)->Arg(0)->Iterations(3000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
