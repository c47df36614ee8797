// The handset engine's fixed-point skinning of the benchmark mesh beside floating-point skinning
// of the same mesh. The two engine builds are separate libraries that cannot share a binary,
// so the floating-point side is the plain loop of the desktop benchmark: the same blend that
// the desktop engine runs, without its per-draw overhead (the desktop benchmark measures that
// overhead against the same loop).
#include "SkinningTimings.h"

#include "ombrix_m3g/VertexBuffer.h"

#include <cmath>

namespace {

using namespace ombrix_bench;

// How far, in shown units, the fixed-point result may lie from the floating-point one: the
// float loop truncates each of a vertex's two shares to a stored unit (0.01 shown).
const float AGREEMENT = 0.025f;

void BM_FixedThroughEngine(benchmark::State& state)
{
    timeEngineSkinning(state);
}

void BM_FloatReferenceLoop(benchmark::State& state)
{
    Rig& r = rig();
    const std::vector<PreparedBone> bones = prepareBones(r);
    std::vector<int16_t> out(size_t(VERTICES) * 3);
    // Both must place the vertices alike, or the comparison means nothing.
    const auto skinned = r.mesh->prepareVertexBuffer();
    blend(bones, r.positions->shorts(), out.data());
    for (int v = 0; v < VERTICES; ++v) {
        const auto fixed = skinned->getVertex(v);
        for (int a = 0; a < 3; ++a)
            if (!(std::fabs(fixed[size_t(a)] - shown(out[size_t(v) * 3 + size_t(a)], a)) <= AGREEMENT)) {
                state.SkipWithError("the fixed-point and the floating-point skinning disagree");
                return;
            }
    }
    timeReferenceLoop(state, bones, out);
}

BENCHMARK(BM_FloatReferenceLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FixedThroughEngine)->Unit(benchmark::kMicrosecond);

}

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv);
}
