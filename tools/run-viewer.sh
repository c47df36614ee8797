#!/usr/bin/env bash
# Installs what is missing, builds the Java binding, the viewer and its scene (a textured, lit,
# turning cube written by the project's own M3G writer), then shows the scene in the library's
# window for a few seconds. Without an X display the viewer runs under a private Xvfb and saves
# its last frame as a PNG.
# Usage: tools/run-viewer.sh [SECONDS]
#   BUILD_DIR picks the build folder (default build); VIEWER_PNG where the last frame goes
#   (default <build>/viewer-last-frame.png without a display; with a display only when set).
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/bootstrap.sh
build="${BUILD_DIR:-build}"
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target scenebridge m3g_viewer m3g_scenes
build="$(cd "$build" && pwd)"
seconds="${1:-5}"
viewer=(java "-Dombrix.scenebridge.library=$build/jni/libscenebridge.so"
        -cp "$build/java/m3g.jar:$build/java/viewer/m3g-viewer.jar"
        ombrix.viewer.Viewer --seconds "$seconds")
scene="$build/java/scenes/viewer.m3g"
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  "${viewer[@]}" ${VIEWER_PNG:+--png "$VIEWER_PNG"} "$scene"
else
  echo "run-viewer: no X display, running under Xvfb"
  ./tools/with-xvfb.sh "${viewer[@]}" --png "${VIEWER_PNG:-$build/viewer-last-frame.png}" "$scene"
fi
