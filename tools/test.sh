#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Extra arguments go to CMake's configure step; BUILD_DIR picks the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/bootstrap.sh
build="${BUILD_DIR:-build}"
cmake -S . -B "$build" "$@"
cmake --build "$build" -j"$(nproc)"
cd "$build"
# llvmpipe renders on the calling thread: its rendering threads crash LeakSanitizer's tracer
# when a sanitized test exits, and the tests' small frames gain nothing from them.
export LP_NUM_THREADS="${LP_NUM_THREADS:-0}"
# CTEST_EXTRA_ARGS adds options to the run.
ctest -j"$(nproc)" --output-on-failure ${CTEST_EXTRA_ARGS:-}
