#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it. Arguments go to busduty.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release
exec build/busduty "$@"
