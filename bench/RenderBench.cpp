// Rendering a World of 1,000 meshes sharing 10 appearances, beside a baseline that issues the
// same kind of OpenGL ES calls straight from prepared data. The difference is the engine's own
// cost per frame: scene collection, layers, state caches and vertex set-up. And a World whose
// appearance many meshes outside it share, against the same World alone.
#include "GlCallCounter.h"
#include "GlContext.h"
#include "TestScenes.h"
#include "ThousandMeshWorld.h"

#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/Graphics3D.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/VertexArray.h"
#include "ombrix_m3g/VertexBuffer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

using namespace ombrix_m3g;

const int APPEARANCES = ombrix_bench::ThousandMeshWorld::APPEARANCES;
typedef ombrix_bench::ThousandMeshWorld Scene;

Scene& scene()
{
    return ombrix_bench::thousandMeshWorld();
}

// The first frames compile the rasteriser's shaders for the state in use; keep that out of
// whichever benchmark happens to run first.
const int WARM_UP_FRAMES = 5;

void BM_RenderWorldThroughEngine(benchmark::State& state)
{
    ombrix_test::glContext();
    Scene& s = scene();
    ombrix_test::BoundTarget target;
    for (int i = 0; i < WARM_UP_FRAMES; ++i)
        target.g3d().render(s.world);
    glFinish();
    int64_t calls = 0;
    for (auto _ : state) {
        ombrix_test::glCalls::reset();
        target.g3d().render(s.world);
        glFinish();
        calls = ombrix_test::glCalls::total();
    }
    state.counters["gl_calls_per_frame"] = double(calls);
    state.counters["draw_calls_per_frame"] = double(ombrix_test::glCalls::count("glDrawArrays"));
    // Compositing defaults are sent once per frame, not once per appearance or mesh.
    state.counters["depth_func_calls_per_frame"] = double(ombrix_test::glCalls::count("glDepthFunc"));
}

// The calls the engine makes for this scene, issued from data prepared once.
void BM_RenderSameCallsDirectly(benchmark::State& state)
{
    ombrix_test::glContext();
    Scene& s = scene();
    ombrix_test::BoundTarget target; // same target state and viewport
    struct Prepared {
        const void* positions;
        Transform toRoot;
        const uint8_t* color;
    };
    std::vector<std::vector<Prepared>> byAppearance(APPEARANCES);
    Transform projection;
    s.world->getActiveCamera()->getProjection(projection);
    Transform view;
    s.world->getActiveCamera()->getTransformTo(s.world, view);
    view.invert();
    for (size_t m = 0; m < s.meshes.size(); ++m) {
        Transform t;
        s.meshes[m]->getCompositeTransform(t);
        byAppearance[m % APPEARANCES].push_back(
            {s.meshes[m]->getVertexBuffer()->getPositions(nullptr)->data(), t,
             s.meshes[m]->getVertexBuffer()->getDefaultColorBytes()});
    }
    for (int i = 0; i < WARM_UP_FRAMES; ++i)
        target.g3d().render(s.world);
    glFinish();
    for (auto _ : state) {
        glViewport(0, 0, ombrix_test::GlContext::WIDTH, ombrix_test::GlContext::HEIGHT);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection.getMatrix());
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(view.getMatrix());
        for (const auto& group : byAppearance) {
            glActiveTexture(GL_TEXTURE0);
            glClientActiveTexture(GL_TEXTURE0);
            glDisable(GL_TEXTURE_2D);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            for (const Prepared& p : group) {
                glMatrixMode(GL_MODELVIEW);
                glPushMatrix();
                glMultMatrixf(p.toRoot.getMatrix());
                glEnableClientState(GL_VERTEX_ARRAY);
                glTranslatef(0, 0, 0);
                glScalef(1, 1, 1);
                glVertexPointer(3, GL_SHORT, 0, p.positions);
                glDisableClientState(GL_NORMAL_ARRAY);
                glDisableClientState(GL_COLOR_ARRAY);
                glColor4ub(p.color[0], p.color[1], p.color[2], p.color[3]);
                glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
                glMatrixMode(GL_MODELVIEW);
                glDisableClientState(GL_VERTEX_ARRAY);
                glDisableClientState(GL_NORMAL_ARRAY);
                glDisableClientState(GL_COLOR_ARRAY);
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
                glPopMatrix();
            }
        }
        glFinish();
    }
}

// A 300-mesh World whose meshes share one appearance, beside the given number of other live
// meshes that share it too (a game's pooled meshes, other levels): a frame of the World costs
// the same however many there are (compare the arguments 0 and 30000).
void BM_RenderWorldBesideMeshesSharingItsAppearance(benchmark::State& state)
{
    ombrix_test::glContext();
    const int WORLD_MESHES = 300;
    auto world = World::create();
    auto camera = ombrix_test::makeOrthoCamera(32);
    world->addChild(camera);
    world->setActiveCamera(camera);
    auto shared = Appearance::create();
    for (int i = 0; i < WORLD_MESHES; ++i) {
        const int x = i % 20 * 3 - 30;
        const int y = i / 20 * 3 - 30;
        world->addChild(ombrix_test::makeRectangle(x, y, x + 2, y + 2, 0, 0xFF00FF00, shared));
    }
    std::vector<boost::shared_ptr<Mesh>> others;
    for (int64_t i = 0; i < state.range(0); ++i)
        others.push_back(ombrix_test::makeRectangle(-1, -1, 1, 1, 0, 0xFFFF0000, shared));
    ombrix_test::BoundTarget target;
    for (int i = 0; i < WARM_UP_FRAMES; ++i)
        target.g3d().render(world);
    glFinish();
    for (auto _ : state) {
        target.g3d().render(world);
        glFinish();
    }
}

BENCHMARK(BM_RenderSameCallsDirectly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderWorldBesideMeshesSharingItsAppearance)->Arg(0)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderWorldThroughEngine)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
