// Hot paths that run every frame must not touch the heap once warmed up. This binary replaces
// the global operator new to count the allocations made inside a measured scope.
#include "ReplacedAllocation.h"
#include "TestScenes.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/RayIntersection.h"
#include "ombrix_m3g/SkinnedMesh.h"
#include "ombrix_m3g/VertexArray.h"
#include "ombrix_m3g/VertexBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void countAllocation()
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
}

}

using ombrix_m3g::Appearance;
using ombrix_m3g::Group;
using ombrix_m3g::Mesh;
using ombrix_m3g::RayIntersection;
using ombrix_m3g::SkinnedMesh;
using ombrix_m3g::VertexArray;
using ombrix_m3g::VertexBuffer;

namespace {

// Standard error goes to /dev/null while a scope lives: the desktop skinning reports on it.
class QuietStandardError {
public:
    QuietStandardError() : m_saved(dup(STDERR_FILENO))
    {
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDERR_FILENO);
        close(devNull);
    }
    ~QuietStandardError()
    {
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
    }

private:
    int m_saved;
};

// The number of heap allocations a call makes.
template <class Call>
long allocationsOf(Call call)
{
    ombrix_test::setAllocationObserver(&countAllocation);
    g_allocations = 0;
    g_counting = true;
    call();
    g_counting = false;
    return g_allocations;
}

const int BONES = 30;
const int VERTICES = 600;

// A skinned mesh of VERTICES vertices on BONES bones in chains of five, each vertex bound to
// two bones, posed away from its rest pose.
struct SkinnedRig {
    boost::shared_ptr<SkinnedMesh> mesh;
    std::vector<boost::shared_ptr<Group>> bones;

    SkinnedRig()
    {
        QuietStandardError quiet;
        std::vector<int16_t> xyz(size_t(VERTICES) * 3);
        std::vector<int8_t> normals(size_t(VERTICES) * 3);
        for (size_t i = 0; i < xyz.size(); ++i) {
            xyz[i] = int16_t(int(i * 37 % 2000) - 1000);
            normals[i] = int8_t(int(i * 11 % 200) - 100);
        }
        auto positions = VertexArray::create(VERTICES, 3, 2);
        positions->set(0, VERTICES, xyz.data());
        auto normalArray = VertexArray::create(VERTICES, 3, 1);
        normalArray->set(0, VERTICES, normals.data());
        auto vertices = VertexBuffer::create();
        const float bias[3] = {1, -2, 0.5f};
        vertices->setPositions(positions, 0.01f, bias);
        vertices->setNormals(normalArray);
        auto skeleton = Group::create();
        for (int b = 0; b < BONES; ++b) {
            auto bone = Group::create();
            bone->setTranslation(float(b % 7) - 3, float(b % 5), 0.5f);
            (b % 5 == 0 ? skeleton : bones.back())->addChild(bone);
            bones.push_back(bone);
        }
        mesh = SkinnedMesh::create(vertices, ombrix_test::makeQuadStrip(), Appearance::create(), skeleton);
        const int span = VERTICES / BONES;
        for (int b = 0; b < BONES; ++b) {
            mesh->addTransform(bones[size_t(b)], 3, b * span, span);
            mesh->addTransform(bones[size_t((b + 1) % BONES)], 1, b * span, span);
        }
        for (int b = 0; b < BONES; ++b)
            bones[size_t(b)]->postRotate(float(5 + b), 0.3f, 1, 0.2f);
    }
};

} // namespace

TEST(AllocationCount, SkinningAllocatesNothingPerDraw)
{
    SkinnedRig rig;
    QuietStandardError quiet;
    rig.mesh->prepareVertexBuffer(); // the first draw may size its buffers
    EXPECT_EQ(allocationsOf([&] {
                  for (int draw = 0; draw < 3; ++draw)
                      rig.mesh->prepareVertexBuffer();
              }),
              0);
    // A new pose is no different.
    for (const auto& bone : rig.bones)
        bone->postRotate(7, 0, 0, 1);
    EXPECT_EQ(allocationsOf([&] { rig.mesh->prepareVertexBuffer(); }), 0);
}

TEST(AllocationCount, PickingAllocatesNothingPerMesh)
{
    auto group = Group::create();
    for (int i = 0; i < 100; ++i) {
        auto inner = Group::create();
        inner->addChild(ombrix_test::makeRectangle(i - 50, -1, i - 49, 1, -i, 0xFFFFFFFF, Appearance::create()));
        group->addChild(inner);
    }
    RayIntersection hit;
    ASSERT_TRUE(group->pick(-1, 0.5f, 0, 10, 0, 0, -1, &hit)); // the first pick may size its buffers
    // Nothing per mesh; the refresh of the to-root transforms that starts a pick keeps one
    // work list of its own.
    EXPECT_LE(allocationsOf([&] {
                  for (int pick = 0; pick < 3; ++pick)
                      group->pick(-1, 0.5f, 0, 10, 0, 0, -1, &hit);
              }),
              3);
    EXPECT_TRUE(group->pick(-1, 0.5f, 0, 10, 0, 0, -1, &hit));
    EXPECT_EQ(hit.getIntersected(), group->getChild(50)->getChild(0));
}
