#!/usr/bin/env bash
# Usage: build.sh [flavour] [target]. Configures and builds one flavour: release (build/:
# RelWithDebInfo, what play.sh runs and a debugger reads), asan (build-asan/), fuzz (build-fuzz/)
# or optimised (build-optimised/: the plain Release build a user or packager makes, here with
# warnings as errors so that -O3 stays clean; test.sh runs the suite and compiles the benchmarks
# in it).
set -euo pipefail
cd "$(dirname "$0")/.."
flavour="${1:-release}"
target="${2:-}"  # one target (play.sh builds only the game); default: everything
jobs="${JOBS:-$(nproc)}"
# LLVM's linker: the test programs are large (the sanitizer flavour's most of all), and it links
# them several times faster than the default one. A plain cmake build keeps the default.
link=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)
case "$flavour" in
  release) dir=build; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUSDUTY_WERROR=ON) ;;
  # Line tables only (-g1): the sanitizers' reports name file and line, and nobody steps through
  # this flavour in a debugger (the release one is for that); full debug info costs a tenth of
  # its compile time. Sources merged in batches (unity builds, cmake/layers.cmake).
  # Programs not position-independent: an instrumented test program carries two million
  # relocations (ASan's descriptors of every global), which the loader would apply at every
  # start, a quarter of each test's start-up, and CTest starts one per test case.
  asan)    dir=build-asan; flags=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DBUSDUTY_WERROR=ON -DBUSDUTY_SANITIZE=ON -DBUSDUTY_BENCH=OFF
                         -DCMAKE_UNITY_BUILD=ON)
           link=(-DCMAKE_EXE_LINKER_FLAGS="-fuse-ld=lld -no-pie") ;;
  optimised) dir=build-optimised; flags=(-DCMAKE_BUILD_TYPE=Release -DBUSDUTY_WERROR=ON) ;;
  fuzz)    dir=build-fuzz; flags=(-DCMAKE_BUILD_TYPE=Release -DBUSDUTY_FUZZ=ON -DBUSDUTY_BENCH=OFF
                                  -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "build.sh: unknown flavour \"$flavour\" (release, asan, optimised or fuzz)" >&2; exit 2 ;;
esac
cmake -S . -B "$dir" -G Ninja "${flags[@]}" "${link[@]}" >/dev/null
if [ "$flavour" = fuzz ]; then
  cmake --build "$dir" -j "$jobs" --target fuzzers
elif [ -n "$target" ]; then
  cmake --build "$dir" -j "$jobs" --target "$target"
else
  cmake --build "$dir" -j "$jobs"
fi
