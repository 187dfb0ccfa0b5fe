#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the game and the tests need, when missing.
# Uses sudo when not run as root. Safe to run again: it only installs what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ca-certificates python3
  libsqlite3-dev libcurl4-openssl-dev nlohmann-json3-dev libstb-dev libglm-dev
  libsdl2-dev libasound2-dev
  libbullet-dev
  librecast-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev lld
  php-cli php-fpm nginx
  fonts-dejavu-core
  libsdl2-dev libepoxy-dev xvfb xauth
  libimgui-dev
  libtinygltf-dev
  strace
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: every package is present"
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: missing packages (${missing[*]}) and no sudo; install them as root" >&2
    exit 1
  fi
  sudo="sudo"
fi
echo "install-deps: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
