/*
 * Times the engine's skinning of the shared rig against the plain blend loop. Both benchmarks
 * report VERTICES items per iteration, so their rates compare directly.
 */
#include "SkinningTimings.h"

#include "ombrix_m3g/VertexBuffer.h"

namespace ombrix_bench {

void timeEngineSkinning(benchmark::State& state)
{
    Rig& r = rig();
    for (auto _ : state)
        benchmark::DoNotOptimize(r.mesh->prepareVertexBuffer().get());
    state.SetItemsProcessed(int64_t(state.iterations()) * VERTICES);
}

void timeReferenceLoop(benchmark::State& state, const std::vector<PreparedBone>& bones, std::vector<int16_t>& out)
{
    const int16_t* base = rig().positions->shorts();
    for (auto _ : state) {
        blend(bones, base, out.data());
        benchmark::DoNotOptimize(out.data());
        // ClobberMemory makes the writes blend made to out count as used, so they cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * VERTICES);
}

int runBenchmarks(int argc, char** argv)
{
    // Runs before anything builds the rig, so the engine's messages during construction are
    // discarded too.
    discardStandardError();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}
