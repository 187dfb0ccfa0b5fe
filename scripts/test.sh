#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the optimised build (plain Release, -O3,
# warnings as errors, benchmarks compiled) and its suite, the whole suite again under
# AddressSanitizer + UndefinedBehaviorSanitizer, and the fuzzers for a bounded time.
#
# Each stage reports its wall and CPU time. A stage that fails is named and the later stages
# still run, so one run shows every failure; the summary at the end lists each stage's result
# and the exit status is non-zero when any failed. Test limits live in tests/CMakeLists.txt.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"
fuzz_seconds="${FUZZ_SECONDS:-30}"

scripts/install-deps.sh || exit 1

summary=()
failed=0
# User + system seconds of this shell's finished children, from bash's `times` (second line). It
# must run in this shell: a command substitution's subshell has no children of its own.
times_file="$(mktemp)"
trap 'rm -f "$times_file"' EXIT
children_cpu() {
  awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/); print u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$times_file"
}
# stage NAME COMMAND...: runs COMMAND, prints its wall time and the CPU time it and its children
# used, and records the result for the summary.
stage() {
  local name="$1" start cpu_before status line
  shift
  echo "== $name"
  start=$(date +%s.%N)
  times >"$times_file"
  cpu_before=$(children_cpu)
  "$@"
  status=$?
  times >"$times_file"
  line=$(awk -v n="$name" -v s="$start" -v e="$(date +%s.%N)" -v c0="$cpu_before" -v c1="$(children_cpu)" -v rc="$status" \
    'BEGIN { printf "%-26s %s %7.1f s wall %8.1f s CPU", n, (rc == 0 ? "ok    " : "FAILED"), e - s, c1 - c0 }')
  echo "== $line"
  summary+=("$line")
  [ "$status" -eq 0 ] || failed=1
  return "$status"
}

run_suite() {  # run_suite BUILD_DIR [ctest arguments]
  local dir="$1"
  shift
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure "$@"
}

# The fuzzers run side by side, each for the same wall time: on a small machine they share its
# cores, which costs each some runs but not the whole stage three times its length.
run_fuzzers() {
  local status=0 f name corpus seeds pids=() names=() logs=() i
  for f in build-fuzz/tests/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    name="$(basename "$f")"
    corpus="$(mktemp -d)"
    seeds="tests/fuzz/corpus/$name"
    [ -d "$seeds" ] && cp "$seeds"/* "$corpus"/ 2>/dev/null
    "$f" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -print_final_stats=1 "$corpus" >"$corpus.log" 2>&1 &
    pids+=("$!")
    names+=("$name")
    logs+=("$corpus")
  done
  for i in "${!pids[@]}"; do
    echo "-- ${names[$i]}"
    wait "${pids[$i]}" || { status=1; echo "-- ${names[$i]} FAILED"; }
    tail -n 12 "${logs[$i]}.log"
    rm -rf "${logs[$i]}" "${logs[$i]}.log"
  done
  return "$status"
}

if stage "optimised build" scripts/build.sh optimised; then
  stage "optimised tests" run_suite build-optimised
fi
if stage "sanitizer build" scripts/build.sh asan; then
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    stage "sanitizer tests" run_suite build-asan
fi
if stage "fuzzer build" scripts/build.sh fuzz; then
  stage "fuzzers (${fuzz_seconds} s each)" run_fuzzers
fi

echo "== summary"
printf '%s\n' "${summary[@]}"
if [ "$failed" -ne 0 ]; then
  echo "some stages FAILED (see above)"
  exit 1
fi
echo "all tests passed"
