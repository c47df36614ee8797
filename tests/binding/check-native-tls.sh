#!/usr/bin/env bash
# Checks that no native of the library finds a thread-local variable through a call
# (__tls_get_addr): every native reads the library's per-thread state on entry and exit, and a
# call there is a cost that every call from Java pays. Prints each native that makes one.
# Usage: check-native-tls.sh LIBRARY
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 LIBRARY" >&2
  exit 2
fi
offenders=$(objdump -d --no-show-raw-insn "$1" |
  awk '/^[0-9a-f]+ </ { name = $2 } /call.*<__tls_get_addr/ && name ~ /^<Java_/ { print name }' | sort -u)
natives=$(nm -D --defined-only "$1" | awk '$3 ~ /^Java_/' | wc -l)
if [ -n "$offenders" ]; then
  echo "natives that call __tls_get_addr:"
  echo "$offenders"
  exit 1
fi
echo "none of the $natives natives calls __tls_get_addr"
