#!/usr/bin/env bash
# Runs the viewer command given and checks that it wrote the PNG named after --png.
set -euo pipefail
png=""
args=("$@")
for ((i = 0; i < ${#args[@]}; ++i)); do
  if [ "${args[i]}" = "--png" ]; then png="${args[i+1]}"; fi
done
rm -f "$png"
"$(dirname "$0")/../tests/run-junit.sh" "$@"
if [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" != "89504e470d0a1a0a" ]; then
  echo "smoke-test: no PNG at $png" >&2
  exit 1
fi
