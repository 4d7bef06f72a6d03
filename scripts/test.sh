#!/usr/bin/env bash
# Installs what is missing, builds the program and its tests with
# AddressSanitizer and UndefinedBehaviorSanitizer into ./build-test (apart from
# the Release build in ./build), and runs the whole suite through CTest: the
# first report of either sanitizer fails the test that caused it. Clang is
# used when it is there, and then the fuzz targets in tests/fuzz are built and
# run too, each for a short fixed number of runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
options=(-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DSANITIZE=ON)
if command -v clang++ >/dev/null; then
  options+=(-DCMAKE_CXX_COMPILER=clang++)
fi
if command -v ccache >/dev/null; then
  options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-test "${options[@]}"
cmake --build build-test -j2
cd build-test
ctest --output-on-failure -j2
