// One skinned scene drawn by each engine build: the desktop skins in floating point, the
// handset in fixed point. Both are compared with tests/data/skinned_scene.txt, the desktop's
// drawing, which the handset build must match within one pixel of position. Setting
// OMBRIX_WRITE_SKINNED_SCENE to a path makes the desktop test write its drawing there.
#include "GlContext.h"
#include "OutputCapture.h"
#include "TestScenes.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/SkinnedMesh.h"
#include "ombrix_m3g/TriangleStripArray.h"
#include "ombrix_m3g/VertexArray.h"
#include "ombrix_m3g/VertexBuffer.h"
#include "ombrix_m3g/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using ombrix_m3g::Appearance;
using ombrix_m3g::Group;
using ombrix_m3g::SkinnedMesh;
using ombrix_m3g::TriangleStripArray;
using ombrix_m3g::VertexArray;
using ombrix_m3g::VertexBuffer;
using ombrix_m3g::World;
using GroupPtr = boost::shared_ptr<Group>;

namespace {

const int SIZE = ombrix_test::GlContext::WIDTH;
const int SEGMENTS = 3;

// A ribbon along x from -24 to 24, 8 high, bent by a chain of three bones: each segment follows
// its bone with weight 3 and the next bone with weight 1. 16-bit positions at a sixteenth of a
// unit, so that the floating-point skinning's truncation of each share stays below a pixel.
boost::shared_ptr<SkinnedMesh> ribbon(std::vector<GroupPtr>& bones)
{
    const int columns = SEGMENTS * 4 + 1;
    std::vector<int16_t> xyz;
    for (int c = 0; c < columns; ++c)
        for (int y : {4, -4}) // top first: the strip's first triangle faces the camera
            xyz.insert(xyz.end(), {int16_t((-24 + c * 4) * 16), int16_t(y * 16), 0});
    auto positions = VertexArray::create(columns * 2, 3, 2);
    positions->set(0, columns * 2, xyz.data());
    auto base = VertexBuffer::create();
    base->setPositions(positions, 1.0f / 16, nullptr);
    base->setDefaultColor(int(0xFFFF0000u));

    auto skeleton = Group::create();
    GroupPtr parent = skeleton;
    for (int b = 0; b < SEGMENTS; ++b) {
        auto bone = Group::create();
        bone->setTranslation(b == 0 ? -24.0f : 16.0f, 0, 0);
        parent->addChild(bone);
        bones.push_back(bone);
        parent = bone;
    }
    const int length = columns * 2;
    auto mesh = SkinnedMesh::create(base, TriangleStripArray::create(0, &length, 1), Appearance::create(), skeleton);
    for (int b = 0; b < SEGMENTS; ++b) {
        const int first = b * 8;
        const int count = b == SEGMENTS - 1 ? 10 : 8;
        mesh->addTransform(bones[size_t(b)], 3, first, count);
        mesh->addTransform(bones[size_t(b + 1 < SEGMENTS ? b + 1 : b)], 1, first, count);
    }
    return mesh;
}

// A square of 8-bit positions at a quarter of a unit, biased to the upper left, on two bones.
boost::shared_ptr<SkinnedMesh> square(std::vector<GroupPtr>& bones)
{
    const int8_t corners[] = {-24, 24, 0, -24, -24, 0, 24, 24, 0, 24, -24, 0};
    auto positions = VertexArray::create(4, 3, 1);
    positions->set(0, 4, corners);
    auto base = VertexBuffer::create();
    const float bias[3] = {-14, 18, 0};
    base->setPositions(positions, 0.25f, bias);
    base->setDefaultColor(int(0xFF00FF00u));
    auto skeleton = Group::create();
    auto left = Group::create();
    auto right = Group::create();
    skeleton->addChild(left);
    skeleton->addChild(right);
    bones.push_back(left);
    bones.push_back(right);
    const int four = 4;
    auto mesh = SkinnedMesh::create(base, TriangleStripArray::create(0, &four, 1), Appearance::create(), skeleton);
    mesh->addTransform(left, 1, 0, 2);
    mesh->addTransform(right, 1, 2, 2);
    mesh->addTransform(left, 1, 2, 1);
    return mesh;
}

// The drawing as text, top row first: '.' black, 'r' red, 'g' green, '?' anything else.
std::string drawSkinnedScene()
{
    ombrix_test::OutputCapture quiet; // both skinnings report on standard error
    auto world = World::create();
    auto camera = ombrix_test::makeOrthoCamera(32);
    world->addChild(camera);
    world->setActiveCamera(camera);
    std::vector<GroupPtr> ribbonBones, squareBones;
    world->addChild(ribbon(ribbonBones));
    world->addChild(square(squareBones));
    ribbonBones[0]->postRotate(10, 0, 0, 1);
    ribbonBones[0]->translate(0, 3, 0);
    ribbonBones[1]->postRotate(20, 0, 0, 1);
    ribbonBones[2]->postRotate(-35, 0, 0, 1);
    squareBones[0]->setTranslation(-3, 1, 0);
    squareBones[1]->postRotate(25, 0, 0, 1);
    {
        ombrix_test::BoundTarget target;
        target.g3d().render(world);
    }
    const std::vector<uint8_t> frame = ombrix_test::readFrame();
    std::string text;
    for (int y = SIZE - 1; y >= 0; --y) {
        for (int x = 0; x < SIZE; ++x) {
            const uint8_t* p = &frame[size_t(y * SIZE + x) * 4];
            const bool dark[3] = {p[0] < 32, p[1] < 32, p[2] < 32};
            const bool bright[3] = {p[0] > 223, p[1] > 223, p[2] > 223};
            text += dark[0] && dark[1] && dark[2] ? '.'
                : bright[0] && dark[1] && dark[2] ? 'r'
                : dark[0] && bright[1] && dark[2] ? 'g'
                                                  : '?';
        }
        text += '\n';
    }
    return text;
}

std::string expectedDrawing()
{
    std::ifstream in(OMBRIX_TEST_DATA_DIR "/skinned_scene.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

char at(const std::string& drawing, int x, int y)
{
    if (x < 0 || y < 0 || x >= SIZE || y >= SIZE)
        return 0;
    return drawing[size_t(y * (SIZE + 1) + x)];
}

// The pixels of one drawing whose colour the other has nowhere within one pixel.
std::vector<std::string> unmatched(const std::string& drawing, const std::string& other)
{
    std::vector<std::string> misses;
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx)
                    found = at(other, x + dx, y + dy) == at(drawing, x, y);
            if (!found)
                misses.push_back(std::string(1, at(drawing, x, y)) + " at " + std::to_string(x) + "," + std::to_string(y));
        }
    return misses;
}

class SkinnedRenderMatch : public ombrix_test::GlTest {};

} // namespace

TEST_F(SkinnedRenderMatch, DrawingMatchesTheDesktopsWithinOnePixel)
{
    const std::string drawing = drawSkinnedScene();
#ifdef OMBRIX_M3G_DESKTOP
    if (const char* path = std::getenv("OMBRIX_WRITE_SKINNED_SCENE"))
        std::ofstream(path) << drawing;
#endif
    const std::string expected = expectedDrawing();
    ASSERT_EQ(expected.size(), size_t(SIZE * (SIZE + 1))) << "tests/data/skinned_scene.txt is missing or malformed";
    // The scene is worth comparing: both shapes are drawn, in their colours alone.
    EXPECT_GT(std::count(drawing.begin(), drawing.end(), 'r'), 250);
    EXPECT_GT(std::count(drawing.begin(), drawing.end(), 'g'), 60);
    EXPECT_EQ(std::count(drawing.begin(), drawing.end(), '?'), 0);
    const std::vector<std::string> missing = unmatched(expected, drawing);
    const std::vector<std::string> extra = unmatched(drawing, expected);
    EXPECT_TRUE(missing.empty()) << missing.size() << " pixels not drawn near their place, first " << missing[0]
                                 << "\n" << drawing;
    EXPECT_TRUE(extra.empty()) << extra.size() << " pixels drawn away from their place, first " << extra[0] << "\n"
                               << drawing;
}
