#!/usr/bin/env bash
# Builds and runs the handset program against the project's own sample content, so that it
# shows its carousel without any network:
#   tools/run-handscene.sh            the video carousel "3DGestix", fed by a sample service on
#                                     127.0.0.1 that this script starts and stops
#   tools/run-handscene.sh --earlier  the earlier build "Tesserine" with five sample bitmaps
# Further arguments go to the program (see its --help). With a display ($DISPLAY) the window
# stays until you choose Exit (F1 opens Options, F2 is the right soft key; arrows turn and
# scroll, Enter opens a video). Without one it runs under a private Xvfb, saves a screenshot
# and prints where.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

earlier=0
if [ "${1:-}" = "--earlier" ]; then
  earlier=1
  shift
fi

./tools/bootstrap.sh
build="${BUILD_DIR:-build}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target handscene handscene-tesserine handscene-samples handscene-screenshot >/dev/null
bin="$root/$build/handset/app"
samples="$bin/sample/handscene-samples"

data="$root/$build/run-data/$([ "$earlier" = 1 ] && echo tesserine || echo handscene)"
mkdir -p "$data"
service_pid=""
cleanup() {
  if [ -n "$service_pid" ]; then
    kill "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

if [ "$earlier" = 1 ]; then
  title=Tesserine
  "$samples" bitmaps "$data"
  command=("$bin/handscene-tesserine" "--data-dir=$data" "$@")
else
  title=3DGestix
  portfile="$data/service-port"
  rm -f "$portfile"
  "$samples" serve --port-file="$portfile" &
  service_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$portfile" ] && break
    sleep 0.05
  done
  if [ ! -s "$portfile" ]; then
    echo "run-handscene: the sample service did not start" >&2
    exit 1
  fi
  command=("$bin/handscene" "--service-host=127.0.0.1:$(cat "$portfile")" "--data-dir=$data" "$@")
fi

if [ -n "${DISPLAY:-}" ]; then
  "${command[@]}"
  exit $?
fi

# No display: show the window on a private Xvfb and keep a picture of it.
shot="$root/$build/$title-screenshot.png"
export HANDSCENE_RUN_SHOT="$shot" HANDSCENE_RUN_TITLE="$title" HANDSCENE_RUN_SCREENSHOT="$bin/sample/handscene-screenshot"
./tools/with-xvfb.sh bash -c '
  "$@" &
  app=$!
  status=0
  # The window shows first; the carousel follows once the content is in.
  "$HANDSCENE_RUN_SCREENSHOT" "$HANDSCENE_RUN_TITLE" "$HANDSCENE_RUN_SHOT" 30 || status=1
  sleep 3
  "$HANDSCENE_RUN_SCREENSHOT" "$HANDSCENE_RUN_TITLE" "$HANDSCENE_RUN_SHOT" 5 || status=1
  kill "$app" 2>/dev/null
  wait "$app" 2>/dev/null || true
  exit $status
' run-handscene "${command[@]}"
echo "screenshot of $title: $shot"
