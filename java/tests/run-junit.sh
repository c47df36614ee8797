#!/usr/bin/env bash
# Runs a JVM command (JUnit) and fails when it fails or when its output shows a JNI check
# warning or a fatal VM error, which -Xcheck:jni reports without failing the run.
# Usage: run-junit.sh JAVA [ARG...]
set -uo pipefail
output=$(mktemp)
trap 'rm -f "$output"' EXIT
"$@" >"$output" 2>&1
status=$?
cat "$output"
if grep -q -e "WARNING in native method" -e "FATAL ERROR" "$output"; then
  echo "run-junit: JNI warning or fatal error in the output" >&2
  exit 1
fi
exit "$status"
