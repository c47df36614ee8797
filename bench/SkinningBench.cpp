// The desktop engine's floating-point skinning of the benchmark mesh beside the plain loop that
// blends the same positions. The difference is the engine's own cost per draw: sharing the
// base's attributes, the bones' matrices, and the matrix diagnostics it writes on every draw
// (to /dev/null here).
#include "SkinningTimings.h"

#include "ombrix_m3g/VertexBuffer.h"

#include <algorithm>

namespace {

using namespace ombrix_bench;

void BM_SkinThroughEngine(benchmark::State& state)
{
    timeEngineSkinning(state);
}

void BM_SkinReferenceLoop(benchmark::State& state)
{
    Rig& r = rig();
    const std::vector<PreparedBone> bones = prepareBones(r);
    std::vector<int16_t> out(size_t(VERTICES) * 3);
    // Both must compute the same positions, or the comparison means nothing.
    r.mesh->prepareVertexBuffer();
    blend(bones, r.positions->shorts(), out.data());
    const int16_t* engine = r.mesh->getDrawVertexBuffer()->getPositions(nullptr)->shorts();
    if (!std::equal(out.begin(), out.end(), engine)) {
        state.SkipWithError("the plain loop and the engine disagree");
        return;
    }
    timeReferenceLoop(state, bones, out);
}

BENCHMARK(BM_SkinReferenceLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinThroughEngine)->Unit(benchmark::kMicrosecond);

}

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv);
}
