#!/usr/bin/env bash
# What a Java program pays for the binding: per-call costs of the per-frame calls, building and
# collecting a 200,000-node World, holding 1 GiB of images, four threads against one, calls per
# second from 1 to 64 threads, a load by name beside 8 and 16 busy threads, and the longest gap
# between frames while another thread loads a 20 MB scene. BENCH_ONLY=NAME runs one workload.
#
#   tools/binding-bench.sh                 builds (optimised) and runs the benchmark once
#   tools/binding-bench.sh -r 6 DIR...     runs it against this build and each other build
#                                          folder given, in turn, 6 rounds, and prints the
#                                          median of every figure per build
#
# Another build folder is one of an older checkout, built with
#   cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build --target scenebridge m3g_api
# the benchmark runs there with that build's library and classes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
rounds=1
if [ "${1:-}" = "-r" ]; then
  rounds=$2
  shift 2
fi
./tools/bootstrap.sh
if [ -z "${DISPLAY:-}" ]; then
  # The frames of the last figure need a display: run under a private one.
  exec ./tools/with-xvfb.sh "$0" -r "$rounds" "$@"
fi
build="${BUILD_DIR:-build-release}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target binding_bench >/dev/null
builds=("$root/$build")
for other in "$@"; do
  builds+=("$(cd "$other" && pwd)")
done

jar="$root/$build/bench/binding-bench.jar"
scene="$root/$build/bench/large.m3g"
groups="$root/$build/bench/groups.m3g"
run_once() { # BUILD_DIR
  java -Xmx2g -Dombrix.scenebridge.library="$1/jni/libscenebridge.so" \
    -cp "$1/java/m3g.jar:$jar" ombrix.bench.BindingBench --scene "$scene" --groups "$groups" ${BENCH_ONLY:+--only "$BENCH_ONLY"}
}
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for round in $(seq 1 "$rounds"); do
  for b in "${builds[@]}"; do
    echo "round $round: $b" >&2
    run_once "$b" | sed -n "s|^bench |$b\t|p" >>"$results" || echo "$b: the run failed" >&2
  done
done
# The median of each figure per build, figures in the order printed.
awk -F'\t' '
  { split($2, kv, ": "); name = kv[1]; split(kv[2], vu, " ");
    key = $1 SUBSEP name; n[key]++; v[key, n[key]] = vu[1]; unit[name] = vu[2];
    if (!(name in seen)) { seen[name] = 1; order[++names] = name }
    if (!($1 in seenb)) { seenb[$1] = 1; border[++nb] = $1 } }
  END {
    for (i = 1; i <= names; i++) {
      name = order[i]; line = name " (" unit[name] "):";
      for (j = 1; j <= nb; j++) {
        key = border[j] SUBSEP name; m = n[key];
        if (m == 0) { line = line "\t-"; continue }
        for (a = 1; a <= m; a++) s[a] = v[key, a];
        for (a = 1; a <= m; a++) for (c = a + 1; c <= m; c++) if (s[c] < s[a]) { t = s[a]; s[a] = s[c]; s[c] = t }
        line = line "\t" s[int((m + 1) / 2)];
      }
      print line;
    }
    printf "builds:"; for (j = 1; j <= nb; j++) printf "\t%s", border[j]; print "";
  }' "$results"
