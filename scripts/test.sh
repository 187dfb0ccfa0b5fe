#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the release build, the whole suite
# again under AddressSanitizer + UndefinedBehaviorSanitizer, and the fuzzers for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"
fuzz_seconds="${FUZZ_SECONDS:-30}"

scripts/install-deps.sh

echo "== release build and tests"
scripts/build.sh release
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 300

echo "== optimised build (Release, -O3) and tests"
scripts/build.sh optimised
ctest --test-dir build-optimised -j "$jobs" --output-on-failure --timeout 300

echo "== sanitizer build (ASan + UBSan) and tests"
scripts/build.sh asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 600

echo "== fuzzers (${fuzz_seconds} s each)"
scripts/build.sh fuzz
for f in build-fuzz/tests/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  corpus="$(mktemp -d)"
  seeds="tests/fuzz/corpus/$(basename "$f")"
  [ -d "$seeds" ] && cp "$seeds"/* "$corpus"/ 2>/dev/null || true
  echo "-- $(basename "$f")"
  "$f" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -print_final_stats=1 "$corpus" 2>&1 | tail -n 12
  rm -rf "$corpus"
done
echo "all tests passed"
