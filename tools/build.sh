#!/usr/bin/env bash
# Installs what is missing and builds the engine's desktop and handset variants (optimised).
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/bootstrap.sh
build="${BUILD_DIR:-build-release}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build" -j"$(nproc)"
echo "built: $build/engine/libombrix_m3g_desktop.a $build/engine/libombrix_m3g_handset.a"
