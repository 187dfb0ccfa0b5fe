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
case "$flavour" in
  release) dir=build; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUSDUTY_WERROR=ON) ;;
  asan)    dir=build-asan; flags=(-DCMAKE_BUILD_TYPE=Debug -DBUSDUTY_WERROR=ON -DBUSDUTY_SANITIZE=ON -DBUSDUTY_BENCH=OFF) ;;
  optimised) dir=build-optimised; flags=(-DCMAKE_BUILD_TYPE=Release -DBUSDUTY_WERROR=ON) ;;
  fuzz)    dir=build-fuzz; flags=(-DCMAKE_BUILD_TYPE=Release -DBUSDUTY_FUZZ=ON -DBUSDUTY_BENCH=OFF
                                  -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "build.sh: unknown flavour \"$flavour\" (release, asan, optimised or fuzz)" >&2; exit 2 ;;
esac
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
if [ "$flavour" = fuzz ]; then
  cmake --build "$dir" -j "$jobs" --target fuzzers
elif [ -n "$target" ]; then
  cmake --build "$dir" -j "$jobs" --target "$target"
else
  cmake --build "$dir" -j "$jobs"
fi
