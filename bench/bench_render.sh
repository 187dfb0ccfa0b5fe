#!/usr/bin/env bash
# Frames per second of the Gameplay scene per graphics preset, at 1280x720 and 1920x1080, under a
# virtual X server with Mesa's software renderer (llvmpipe), once on every core and once pinned
# to two (taskset -c 0,1), each beside the floors measured in the same run (a clear-and-swap
# frame, a full-screen rectangle). Figures only, never a verdict.
#
#   bench/bench_render.sh [BUILD_DIR [BENCHMARK_ARGS...]]   (default build; e.g. --benchmark_filter=preset:2)
#
# SHOTS_DISPLAY-like: BENCH_DISPLAY (default :73) picks the display number.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true
bin=$build/bench/bench_render
display=${BENCH_DISPLAY:-:73}
[ -x "$bin" ] || { echo "bench_render: no $bin (build with benchmarks first)" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "bench_render: Xvfb is missing (scripts/install-deps.sh installs it)" >&2; exit 2; }

Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done

export DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
echo "== every core ($(nproc))"
"$bin" --benchmark_counters_tabular=true "$@"
echo "== pinned to 2 cores (taskset -c 0,1)"
taskset -c 0,1 "$bin" --benchmark_counters_tabular=true "$@"
