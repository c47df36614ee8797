#!/usr/bin/env bash
# Runs a command against a private Xvfb server of its own (the server picks a free display
# number, so any number of these can run side by side), then stops the server.
# Usage: tools/with-xvfb.sh COMMAND [ARG...]
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARG...]" >&2
  exit 2
fi
displayfile=$(mktemp)
trap 'rm -f "$displayfile"' EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$displayfile" 2>/dev/null &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -f "$displayfile"' EXIT
for _ in $(seq 1 100); do
  [ -s "$displayfile" ] && break
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "with-xvfb: Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.05
done
if [ ! -s "$displayfile" ]; then
  echo "with-xvfb: Xvfb gave no display number" >&2
  exit 1
fi
export DISPLAY=":$(tr -d '[:space:]' <"$displayfile")"
status=0
"$@" || status=$?
exit "$status"
