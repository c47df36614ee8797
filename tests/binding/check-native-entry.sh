#!/usr/bin/env bash
# Checks the path every call from Java takes through a native that takes the library's lock:
# it reads one thread-local variable (its depth of natives), with no second one tested on the
# way out, and raises the closed library's exception through one cold function, so that no
# native builds that message in its own frame. Prints each native that does otherwise.
# Usage: check-native-entry.sh LIBRARY
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 LIBRARY" >&2
  exit 2
fi
# A native's unlikely paths may lie apart from it, in a part named <native>.cold.
offenders=$(objdump -d --no-show-raw-insn "$1" | awk '
  /^[0-9a-f]+ </ { name = $2; sub(/\.cold>:?$|>:$/, "", name); sub(/^</, "", name); delete got; next }
  /g_libraryLockE>/ { locks[name] = 1 }
  /call.*raiseLibraryClosed/ { raises[name] = 1 }
  match($0, /\(%rip\),%[a-z0-9]+ +# [0-9a-f]+/) {
    split(substr($0, RSTART, RLENGTH), part, /[ ,#]+/)
    got[substr(part[2], 2)] = part[3]
  }
  match($0, /%fs:(0x0)?\(%[a-z0-9]+\)/) {
    register = substr($0, RSTART, RLENGTH)
    sub(/^.*\(%/, "", register)
    sub(/\)$/, "", register)
    if (!((name, got[register]) in tls)) { tls[name, got[register]] = 1; reads[name]++ }
  }
  END {
    for (native in locks) {
      if (native !~ /^Java_/) continue
      if (reads[native] != 1) print native, "reads", reads[native] + 0, "thread-locals"
      if (!(native in raises)) print native, "raises the closed library in line"
    }
  }' | sort)
natives=$(nm -D --defined-only "$1" | awk '$3 ~ /^Java_/' | wc -l)
if [ -n "$offenders" ]; then
  echo "$offenders"
  exit 1
fi
echo "of the $natives natives, none that takes the lock reads a second thread-local or raises the closed library in line"
