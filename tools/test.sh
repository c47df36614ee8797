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
# Nor does Mesa keep a shader cache: its writer thread, still busy when a test exits, crashes
# the tracer the same way (and the tests then depend on no earlier run).
export MESA_SHADER_CACHE_DISABLE="${MESA_SHADER_CACHE_DISABLE:-true}"
# CTEST_EXTRA_ARGS adds options to the run; a test that hangs fails after five minutes.
ctest -j"$(nproc)" --output-on-failure --timeout 300 ${CTEST_EXTRA_ARGS:-}
