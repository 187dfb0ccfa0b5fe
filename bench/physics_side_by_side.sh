#!/bin/sh
# The physics workload on this engine and on the peer (Godot 3 on Bullet, bench/peer), run
# back to back on the same core RUNS times; prints each run and the medians.
#   bench/physics_side_by_side.sh [BUILD_DIR [RUNS [CORE]]]
# Needs Debian's godot3-server (apt-get install godot3-server) for the peer's headless run.
set -eu
build=${1:-build}
runs=${2:-5}
core=${3:-0}
here=$(cd "$(dirname "$0")" && pwd)
godot=$(command -v godot3-server || command -v godot3 || true)
[ -n "$godot" ] || { echo "physics_side_by_side: godot3-server not found (apt-get install godot3-server)" >&2; exit 1; }
[ -x "$build/bench/bench_physics" ] || { echo "physics_side_by_side: no $build/bench/bench_physics (build the bench_physics target)" >&2; exit 1; }

field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" | head -n 1; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

out=$(mktemp)
trap 'rm -f "$out"' EXIT
i=1
while [ "$i" -le "$runs" ]; do
  ours=$(taskset -c "$core" "$build/bench/bench_physics" --benchmark_filter=BM_PeerWorkload 2>/dev/null | grep BM_PeerWorkload)
  peer=$(taskset -c "$core" "$godot" --path "$here/peer" --fixed-fps 60 2>/dev/null | grep peer_us_per_step)
  peerEmpty=$(taskset -c "$core" "$godot" --path "$here/peer" --fixed-fps 60 empty 2>/dev/null | grep peer_empty_us_per_step)
  o=$(echo "$ours" | field us_per_step)
  of=$(echo "$ours" | field floor_us_per_step)
  p=$(echo "$peer" | field peer_us_per_step)
  pf=$(echo "$peerEmpty" | field peer_empty_us_per_step)
  echo "$o $of $p $pf" >>"$out"
  printf 'run %d: ours %s us/step (empty step %s), peer %s us/step (empty frame %s), enters ours %s peer %s\n' \
    "$i" "$o" "$of" "$p" "$pf" "$(echo "$ours" | field enter_reports)" "$(echo "$peer" | field enter_reports)"
  i=$((i + 1))
done
o=$(cut -d' ' -f1 "$out" | median)
of=$(cut -d' ' -f2 "$out" | median)
p=$(cut -d' ' -f3 "$out" | median)
pf=$(cut -d' ' -f4 "$out" | median)
printf 'median of %d on core %s: ours %s us/step (empty step %s), peer %s us/step (empty frame %s), peer/ours %s\n' \
  "$runs" "$core" "$o" "$of" "$p" "$pf" "$(awk -v a="$p" -v b="$o" 'BEGIN { printf "%.2f", a / b }')"
