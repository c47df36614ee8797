#ifndef OMBRIX_BENCH_SKINNINGTIMINGS_H
#define OMBRIX_BENCH_SKINNINGTIMINGS_H

// The timed parts both skinning benchmarks share, whichever engine build they link.
#include "SkinningRig.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace ombrix_bench {

// One draw of the rig's mesh through the engine per iteration.
void timeEngineSkinning(benchmark::State& state);
// The plain loop over the rig's positions per iteration, once the caller has checked it
// against the engine.
void timeReferenceLoop(benchmark::State& state, const std::vector<PreparedBone>& bones, std::vector<int16_t>& out);
// Runs the registered benchmarks with standard error discarded.
int runBenchmarks(int argc, char** argv);

}

#endif
