#!/usr/bin/env bash
# Compares the Java_ symbols that a library exports with the natives that the Java classes
# declare (their JNI headers, as javac writes them). Prints both counts and every difference;
# fails when the sets differ or, with EXPECTED, when there are not that many.
# Usage: check-exports.sh LIBRARY HEADER_DIRECTORY [EXPECTED]
set -euo pipefail
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 LIBRARY HEADER_DIRECTORY [EXPECTED]" >&2
  exit 2
fi
library=$1
headers=$2
expected=${3:-}
workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT

nm -D --defined-only "$library" | awk '$3 ~ /^Java_/ { print $3 }' | sort -u >"$workdir/exported"
cat "$headers"/*.h | grep -o 'JNICALL Java_[A-Za-z0-9_]*' | sed 's/^JNICALL //' | sort -u >"$workdir/declared"

status=0
echo "exported: $(wc -l <"$workdir/exported"), declared: $(wc -l <"$workdir/declared")"
if ! comm -3 "$workdir/exported" "$workdir/declared" | grep -q .; then
  echo "the sets are equal"
else
  status=1
  comm -23 "$workdir/exported" "$workdir/declared" | sed 's/^/exported, not declared: /'
  comm -13 "$workdir/exported" "$workdir/declared" | sed 's/^/declared, not exported: /'
fi
if [ -n "$expected" ] && [ "$(wc -l <"$workdir/declared")" -ne "$expected" ]; then
  echo "expected $expected natives" >&2
  status=1
fi
exit "$status"
