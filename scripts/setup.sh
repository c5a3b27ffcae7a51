#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: packages that
# are already installed are left alone, and the package index is refreshed
# only when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libcrypto++-dev libjsoncpp-dev libcurl4-openssl-dev libsqlite3-dev
  zlib1g-dev libboost-regex-dev libgumbo-dev
  python3 curl
  libzip-dev unzip
  libcpp-httplib-dev
  chromium fonts-noto-cjk
  libgtk-3-dev xvfb xauth xdotool imagemagick
  libx11-dev
  ccache
  clang libclang-rt-14-dev llvm
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
