#!/usr/bin/env bash
# Installs what is missing, builds the game (not its tests or benchmarks) and starts it. Arguments go to busduty.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release busduty
exec build/busduty "$@"
