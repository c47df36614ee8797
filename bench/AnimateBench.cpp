// Object3D::animate of a scene with many animated nodes, beside sampling the same keyframe
// sequences at the same controller positions with nothing else around it. The difference is
// the engine's own cost: walking the references, summing the samples per property and
// applying them through the setters.
#include "ombrix_m3g/AnimationController.h"
#include "ombrix_m3g/AnimationTrack.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/KeyframeSequence.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using namespace ombrix_m3g;

const int NODES = 1000;
// Eight keyframes spread evenly over a duration of 8,000, so there is one keyframe every 1,000
// time units.
const int KEYFRAMES = 8;
const int DURATION = 8000;

struct AnimatedScene {
    boost::shared_ptr<Group> root;
    std::vector<boost::shared_ptr<AnimationTrack>> tracks;
};

boost::shared_ptr<KeyframeSequence> sequence(int components, int interpolation, int salt)
{
    auto s = KeyframeSequence::create(KEYFRAMES, components, interpolation);
    for (int k = 0; k < KEYFRAMES; ++k) {
        // Four floats cover the widest track, which is the orientation with four components.
        float value[4];
        // Salting with the node index gives each node its own curve. Since sin lies in [-1, 1],
        // every value lies between 0.1 and 0.9.
        for (int c = 0; c < components; ++c)
            value[c] = 0.5f + 0.4f * std::sin(float(k * 7 + c * 3 + salt));
        // Multiplying before dividing keeps the times exact: k = 3 gives 24,000 / 8 = 3,000.
        s->setKeyframe(k, k * DURATION / KEYFRAMES, value);
    }
    s->setDuration(DURATION);
    // Looping keeps the ever-growing benchmark time landing somewhere inside the sequence.
    s->setRepeatMode(KeyframeSequence::LOOP);
    return s;
}

// Every node moves, turns, scales and fades: four tracks under the node's own controller.
const AnimatedScene& scene()
{
    // The scene is built once, on the first call, and both benchmarks share it, so they sample the
    // same tracks.
    static const AnimatedScene built = [] {
        AnimatedScene s;
        s.root = Group::create();
        for (int n = 0; n < NODES; ++n) {
            auto node = Group::create();
            auto controller = AnimationController::create();
            // Speeds cycle through 1.0, 1.25, 1.5, 1.75 and 2.0, so node 7 gets 1.5. Nodes
            // therefore sit at different positions at the same time.
            controller->setSpeed(1.0f + float(n % 5) * 0.25f, 0);
            const struct {
                int property;
                int components;
                int interpolation;
            } animated[] = {
                {AnimationTrack::TRANSLATION, 3, KeyframeSequence::LINEAR},
                {AnimationTrack::ORIENTATION, 4, KeyframeSequence::SLERP},
                {AnimationTrack::SCALE, 3, KeyframeSequence::SPLINE},
                {AnimationTrack::ALPHA, 1, KeyframeSequence::LINEAR},
            };
            for (const auto& a : animated) {
                auto track = AnimationTrack::create(sequence(a.components, a.interpolation, n), a.property);
                // All four tracks of the node share this one controller.
                track->setController(controller);
                node->addAnimationTrack(track);
                s.tracks.push_back(track);
            }
            s.root->addChild(node);
        }
        return s;
    }();
    return built;
}

void BM_SampleTheSequencesAlone(benchmark::State& state)
{
    const AnimatedScene& s = scene();
    // Both benchmarks start time at 0 and step it by 16 each iteration, so they ask for the same
    // positions in the same order.
    int time = 0;
    float scratch[16];
    for (auto _ : state) {
        time += 16;
        for (const boost::shared_ptr<AnimationTrack>& track : s.tracks) {
            int count = 0;
            const float* sample =
                track->getKeyframeSequence()->getKeyframe(track->getController()->getPosition(time), scratch, count);
            // Keeping the sample pointer alive stops the compiler from dropping the lookup.
            benchmark::DoNotOptimize(sample);
        }
    }
    // With four tracks per node there are 4,000 tracks, so each iteration counts 4,000 items.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.tracks.size()));
}

void BM_AnimateTheScene(benchmark::State& state)
{
    const AnimatedScene& s = scene();
    int time = 0;
    for (auto _ : state) {
        time += 16;
        benchmark::DoNotOptimize(s.root->animate(time));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.tracks.size()));
}

BENCHMARK(BM_SampleTheSequencesAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimateTheScene)->Unit(benchmark::kMicrosecond);

}

// main is written out so the scene's size can be printed, and calling scene() here builds the
// scene before any benchmark starts.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("scene: %d nodes, %zu tracks\n", NODES, scene().tracks.size());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
