#!/usr/bin/env bash
# Builds the Debian package: installs what is missing, makes a Release build
# into ./build and lets CPack write build/member-register_<version>_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
cd build
cpack -G DEB
ls -1 "$PWD"/member-register_*.deb
