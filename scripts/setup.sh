#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need.
# Runs apt-get only when something is missing; uses sudo when not root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev
  libsqlite3-dev libjpeg62-turbo-dev libjpeg-turbo-progs
  libpq-dev postgresql
  libgtest-dev
  clang libclang-rt-14-dev llvm  # the test build: sanitizers, libFuzzer, llvm-symbolizer
  fonts-noto-cjk
  xvfb xauth
  desktop-file-utils appstream dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
