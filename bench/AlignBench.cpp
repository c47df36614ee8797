// World.align(camera) over trees of billboards (+Z towards the camera's origin, +Y towards its
// +Y), flat, a chain and bushy, of 1,000 and 10,000 aligned nodes, beside a refresh of the same
// tree's transforms to the root with every node changed: the walk a frame pays anyway after
// the billboards turned. Each node's alignment should cost the same in every shape and size.
// Besides, 1,000 flat billboards facing a camera 1 and 1,000 groups deep: a deep reference should
// cost its depth once a call, not once a billboard.
#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/World.h"

#include <benchmark/benchmark.h>

#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace ombrix_m3g;

enum Shape { FLAT, CHAIN, BUSHY };

struct Billboards {
    boost::shared_ptr<World> world;
    boost::shared_ptr<Camera> camera;
    std::vector<boost::shared_ptr<Group>> nodes;
};

// Flat: every node a child of the world. Chain: each the child of the one before. Bushy: a tree
// of four children a node, filled level by level.
Billboards build(Shape shape, int count, int cameraDepth = 1)
{
    Billboards b;
    b.world = World::create();
    b.camera = Camera::create();
    b.camera->setTranslation(3, 4, 50);
    boost::shared_ptr<Node> above = b.world;
    for (int level = 1; level < cameraDepth; ++level) {
        auto group = Group::create();
        group->setTranslation(0, 0, 0.01f);
        above->addChild(group);
        above = group;
    }
    above->addChild(b.camera);
    for (int i = 0; i < count; ++i) {
        auto node = Group::create();
        if (shape == FLAT)
            node->setTranslation(float(i % 100) - 50.0f, float(i / 100) * 0.5f, -float(i % 7));
        else
            node->setTranslation(0.25f * float(i % 3), 0.125f, -0.5f);
        node->setAlignment(boost::shared_ptr<Node>(), Node::ORIGIN, boost::shared_ptr<Node>(), Node::Y_AXIS);
        const boost::shared_ptr<Node> parent = shape == FLAT || i == 0 ? boost::shared_ptr<Node>(b.world)
                                               : shape == CHAIN       ? b.nodes[std::size_t(i - 1)]
                                                                      : b.nodes[std::size_t((i - 1) / 4)];
        parent->addChild(node);
        b.nodes.push_back(node);
    }
    return b;
}

// Built once a shape, size and camera depth for the process: a chain of 10,000 takes a while to
// make.
const Billboards& billboards(Shape shape, int count, int cameraDepth = 1)
{
    static std::map<std::tuple<int, int, int>, Billboards> built;
    const std::tuple<int, int, int> key(shape, count, cameraDepth);
    auto it = built.find(key);
    if (it == built.end())
        it = built.emplace(key, build(shape, count, cameraDepth)).first;
    return it->second;
}

void BM_Align(benchmark::State& state, Shape shape)
{
    const Billboards& b = billboards(shape, int(state.range(0)));
    for (auto _ : state)
        b.world->align(b.camera);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_AlignTowardsACameraDeepIn(benchmark::State& state)
{
    const Billboards& b = billboards(FLAT, 1000, int(state.range(0)));
    for (auto _ : state)
        b.world->align(b.camera);
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_RefreshOfEveryChangedNode(benchmark::State& state, Shape shape)
{
    const Billboards& b = billboards(shape, int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& node : b.nodes)
            node->setTransformChanged(true);
        state.ResumeTiming();
        b.world->updateToRootTransform(false, Transform());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}

BENCHMARK_CAPTURE(BM_Align, flat, FLAT)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Align, chain, CHAIN)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Align, bushy, BUSHY)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlignTowardsACameraDeepIn)->ArgName("depth")->Arg(1)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RefreshOfEveryChangedNode, flat, FLAT)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RefreshOfEveryChangedNode, chain, CHAIN)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RefreshOfEveryChangedNode, bushy, BUSHY)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
