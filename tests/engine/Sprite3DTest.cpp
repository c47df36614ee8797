/*
 * Checks the Sprite3D node and its loading from encoded object records. On desktop builds the
 * tests cover the crop a new or re-imaged sprite takes, the limits setCrop enforces, how the
 * sprite registers as a user of its appearance, the order of its references, duplication,
 * printing, its Java peer, the loader's acceptance and refusals, and rendering, in which sprites
 * draw nothing. On handset builds only the loader is checked: it skips sprite records. spriteScene
 * and spriteFields build the records that both builds load.
 */
#include "ExactThrow.h"
#include "FakeJni.h"
#include "GlContext.h"
#include "LoadFixture.h"
#include "ObjectEncoders.h"
#include "OutputCapture.h"
#include "TestObjects.h"
#include "TestScenes.h"
#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/Sprite3D.h"
#include "ombrix_m3g/World.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using ombrix_m3g::Appearance;
using ombrix_m3g::Image2D;
using ombrix_m3g::Object3D;
using ombrix_test::loadObjects;
using ombrix_writer::ObjectRecord;
using ombrix_writer::Sprite3DFields;
using AppearancePtr = boost::shared_ptr<Appearance>;
using Refs = std::vector<boost::shared_ptr<Object3D>>;

namespace {

// Image (ObjectIndex 2), appearance (3) and group (4); the sprite under test is 5.
std::vector<ObjectRecord> spriteScene(const Sprite3DFields& sprite)
{
    // The records take ObjectIndex 2 to 5 after the header at 1, so a loaded result's objects[i]
    // is ObjectIndex i + 1. For example, objects[4] is the sprite and objects[1] is the image.
    ombrix_writer::Image2DFields image;
    image.isMutable = true;
    image.width = 300;
    image.height = 20;
    return {ombrix_writer::image2DRecord(image), ombrix_writer::appearanceRecord({}), ombrix_writer::groupRecord({}),
            ombrix_writer::sprite3DRecord(sprite)};
}

// The crop values sit at the edges of what setCrop accepts: a negative x and a width of magnitude
// 256. A load that succeeds must therefore return them unchanged. An appearance index of 0 loads
// as no appearance.
Sprite3DFields spriteFields(uint32_t image, uint32_t appearance)
{
    Sprite3DFields f;
    f.image = image;
    f.appearance = appearance;
    f.cropX = -5;
    f.cropY = 6;
    f.cropWidth = -256;
    f.cropHeight = 7;
    return f;
}

} // namespace

#ifdef OMBRIX_M3G_DESKTOP

using ombrix_m3g::Sprite3D;

namespace {

// An RGB image whose size picks the crop a new sprite defaults to.
boost::shared_ptr<Image2D> image(int width, int height)
{
    return Image2D::create(Image2D::RGB, width, height);
}

// The four crop values in x, y, width, height order, so one EXPECT_EQ compares them all.
std::vector<int> cropOf(const Sprite3D& sprite)
{
    return {sprite.getCropX(), sprite.getCropY(), sprite.getCropWidth(), sprite.getCropHeight()};
}

// The first call, with no array and room 0, returns only the count. The second call fills an array
// of exactly that size and must report the same count.
Refs referencesOf(Object3D& object)
{
    const int count = object.getReferences(nullptr, 0);
    Refs refs(static_cast<size_t>(count));
    EXPECT_EQ(object.getReferences(refs.data(), count), count);
    return refs;
}

} // namespace

// The default crop is the whole image with each side clamped to 256. So 300 by 100 gives 256 by
// 100, and 16 by 300 gives 16 by 256.
TEST(Sprite3D, CreateTakesTheImageWithACropWithinTheLimit)
{
    auto wide = image(300, 100);
    auto appearance = Appearance::create();
    auto sprite = Sprite3D::create(true, wide, appearance);
    EXPECT_TRUE(sprite->isScaled());
    EXPECT_EQ(sprite->getImage(), wide);
    EXPECT_EQ(sprite->getAppearance(), appearance);
    EXPECT_EQ(appearance->getUserCount(sprite), 1);
    EXPECT_EQ(cropOf(*sprite), (std::vector<int>{0, 0, 256, 100}));

    auto plain = Sprite3D::create(false, image(16, 300), AppearancePtr());
    EXPECT_FALSE(plain->isScaled());
    EXPECT_FALSE(plain->getAppearance());
    EXPECT_EQ(cropOf(*plain), (std::vector<int>{0, 0, 16, 256}));

    // A new image resets whatever crop was set.
    plain->setCrop(3, 4, -5, 6);
    // setImage replaces any crop set earlier with the full size of the new image, here 7 by 9.
    plain->setImage(image(7, 9));
    EXPECT_EQ(cropOf(*plain), (std::vector<int>{0, 0, 7, 9}));

    EXPECT_THROW_EXACT(Sprite3D::create(false, boost::shared_ptr<Image2D>(), appearance), std::invalid_argument,
                       "Sprite.setImage() called with null image");
    EXPECT_THROW_EXACT(plain->setImage(boost::shared_ptr<Image2D>()), std::invalid_argument,
                       "Sprite.setImage() called with null image");
    // A refused setImage leaves the sprite's image and crop as they were.
    EXPECT_EQ(cropOf(*plain), (std::vector<int>{0, 0, 7, 9}));
    // The failed create never reached the appearance.
    EXPECT_EQ(appearance->getUsers(), Appearance::UserSet{sprite});
}

// Only the magnitudes of width and height are limited, to 256 with either sign. x and y accept any
// int, INT_MIN and INT_MAX included.
TEST(Sprite3D, SetCropLimitsTheMagnitudes)
{
    auto sprite = Sprite3D::create(false, image(8, 8), AppearancePtr());
    struct Accepted {
        int x, y, width, height;
    } accepted[] = {
        {10, 20, -256, 256}, {INT_MIN, INT_MAX, 0, 0}, {-1, -1, 256, -256}, {0, 0, 1, 1},
    };
    for (const Accepted& c : accepted) {
        sprite->setCrop(c.x, c.y, c.width, c.height);
        EXPECT_EQ(cropOf(*sprite), (std::vector<int>{c.x, c.y, c.width, c.height}));
    }

    sprite->setCrop(1, 2, 3, 4);
    struct Refused {
        const char* what;
        int width, height;
    } refused[] = {
        {"width 257", 257, 1},    {"width -257", -257, 1},    {"height 257", 1, 257},
        {"height -257", 1, -257}, {"width INT_MIN", INT_MIN, 1}, {"height INT_MIN", 1, INT_MIN},
        {"width INT_MAX", INT_MAX, 1}, {"both INT_MIN", INT_MIN, INT_MIN},
    };
    // Every refused call throws and leaves the crop at the last accepted one, 1, 2, 3, 4. The
    // refused values include INT_MIN, whose magnitude no int can hold.
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW_EXACT(sprite->setCrop(10, 20, c.width, c.height), std::invalid_argument,
                           "m3g.Sprite3D.setCrop .. width and/or height exceed limits");
        EXPECT_EQ(cropOf(*sprite), (std::vector<int>{1, 2, 3, 4}));
    }
}

TEST(Sprite3D, SetAppearanceMovesTheRegistration)
{
    auto a = Appearance::create();
    auto b = Appearance::create();
    auto sprite = Sprite3D::create(false, image(4, 4), a);
    // Setting the appearance the sprite already has must not register it a second time.
    sprite->setAppearance(a);
    EXPECT_EQ(a->getUserCount(sprite), 1);

    // Moving to another appearance unregisters the sprite from the old one. A null appearance
    // leaves it registered nowhere.
    sprite->setAppearance(b);
    EXPECT_TRUE(a->getUsers().empty());
    EXPECT_EQ(b->getUserCount(sprite), 1);
    EXPECT_EQ(sprite->getAppearance(), b);

    sprite->setAppearance(AppearancePtr());
    EXPECT_TRUE(b->getUsers().empty());
    EXPECT_FALSE(sprite->getAppearance());
}

// References come in this order: the node's own (the animation track), then the appearance, then
// the image. They fill an array whose room the caller states.
TEST(Sprite3D, ReferencesAreTheNodesThenAppearanceThenImage)
{
    auto picture = image(4, 4);
    auto appearance = Appearance::create();
    auto sprite = Sprite3D::create(false, picture, appearance);
    auto track = ombrix_test::TestTrack::create();
    sprite->addAnimationTrack(track);
    EXPECT_EQ(referencesOf(*sprite), (Refs{track, appearance, picture}));

    Refs out(3);
    // With room for two, the track and appearance fit and the image is refused. With room for one,
    // the appearance is refused first, so each message names the first reference that did not fit.
    EXPECT_THROW_EXACT(sprite->getReferences(out.data(), 2), std::invalid_argument,
                       "Cannot add image in Sprite3D::getReferences");
    EXPECT_THROW_EXACT(sprite->getReferences(out.data(), 1), std::invalid_argument,
                       "Cannot add appearance in Sprite3D::getReferences");

    // Without an appearance, the image follows the node's references directly, and room for one
    // fails on the image.
    sprite->setAppearance(AppearancePtr());
    EXPECT_EQ(referencesOf(*sprite), (Refs{track, picture}));
    EXPECT_THROW_EXACT(sprite->getReferences(out.data(), 1), std::invalid_argument,
                       "Cannot add image in Sprite3D::getReferences");
}

// The copy holds the same image and appearance pointers, not copies. It keeps the crop, scaling
// flag, user ID and scope, and becomes a second user of the shared appearance.
TEST(Sprite3D, DuplicateSharesImageAndAppearanceAndKeepsTheCrop)
{
    auto picture = image(40, 30);
    auto appearance = Appearance::create();
    auto sprite = Sprite3D::create(true, picture, appearance);
    sprite->setCrop(-3, 4, -20, 10);
    sprite->setUserID(18);
    sprite->setScope(5);

    auto copy = boost::dynamic_pointer_cast<Sprite3D>(sprite->duplicate());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, sprite);
    EXPECT_TRUE(copy->isScaled());
    EXPECT_EQ(copy->getImage(), picture);
    EXPECT_EQ(copy->getAppearance(), appearance);
    EXPECT_EQ(cropOf(*copy), (std::vector<int>{-3, 4, -20, 10}));
    EXPECT_EQ(copy->getUserID(), 18);
    EXPECT_EQ(copy->getScope(), 5);
    EXPECT_EQ(appearance->getUsers(), (Appearance::UserSet{sprite, copy}));
}

// A sprite prints exactly what Node::print prints. printTree still labels it with its class name,
// indented under the group.
TEST(Sprite3D, PrintIsTheNodesAndPrintTreeNamesTheClass)
{
    auto sprite = Sprite3D::create(false, image(4, 4), Appearance::create());
    sprite->setScope(9);
    ombrix_test::OutputCapture capture;
    sprite->print();
    const std::string out = capture.out();
    ombrix_test::OutputCapture nodeCapture;
    sprite->Node::print();
    EXPECT_EQ(out, nodeCapture.out());
    EXPECT_NE(out.find("Node Object\n"), std::string::npos) << out;

    auto group = ombrix_m3g::Group::create();
    group->addChild(sprite);
    ombrix_test::OutputCapture tree;
    group->printTree(1);
    EXPECT_NE(tree.out().find("\n    +---Sprite3D ("), std::string::npos) << tree.out();
}

// Exactly one Java object is constructed, through the Sprite3D class and a constructor taking one
// long. The handle cell passed to it points back at the sprite, and the test deletes that cell
// itself.
TEST(Sprite3D, JavaPeerIsASprite3D)
{
    ombrix_test::FakeJni jni;
    jni.knownClasses = {"javax/microedition/m3g/Sprite3D"};
    auto sprite = Sprite3D::create(false, image(4, 4), AppearancePtr());
    EXPECT_NE(sprite->getJavaPeer(jni.env()), nullptr);
    ASSERT_EQ(jni.constructedHandles.size(), 1u);
    auto* cell = reinterpret_cast<ombrix_m3g::ObjectHandle*>(jni.constructedHandles[0]);
    EXPECT_EQ(cell->object, sprite);
    delete cell;
    EXPECT_EQ(jni.calls, (std::vector<std::string>{"FindClass javax/microedition/m3g/Sprite3D",
                                                   "GetMethodID <init> (J)V", "NewObject", "DeleteLocalRef"}));
}

// The sprite is ObjectIndex 5, so it lands at objects[4]. The image and appearance it references
// are objects[1] and objects[2].
TEST(Sprite3D, LoadReadsImageAppearanceFlagAndCrop)
{
    Sprite3DFields fields = spriteFields(2, 3);
    fields.isScaled = true;
    fields.userID = 50;
    const auto result = loadObjects(spriteScene(fields));
    ASSERT_EQ(result.objects.size(), 5u);
    auto sprite = boost::dynamic_pointer_cast<Sprite3D>(result.objects[4]);
    ASSERT_TRUE(sprite);
    auto picture = boost::dynamic_pointer_cast<Image2D>(result.objects[1]);
    auto appearance = boost::dynamic_pointer_cast<Appearance>(result.objects[2]);
    EXPECT_EQ(sprite->getUserID(), 50);
    EXPECT_EQ(sprite->getImage(), picture);
    EXPECT_EQ(sprite->getAppearance(), appearance);
    EXPECT_EQ(appearance->getUserCount(sprite), 1);
    EXPECT_TRUE(sprite->isScaled());
    EXPECT_EQ(cropOf(*sprite), (std::vector<int>{-5, 6, -256, 7}));

    // Appearance index 0 loads as no appearance, and the scaling flag left at its default loads as
    // false.
    const auto bare = loadObjects(spriteScene(spriteFields(2, 0)));
    auto unadorned = boost::dynamic_pointer_cast<Sprite3D>(bare.objects[4]);
    ASSERT_TRUE(unadorned);
    EXPECT_FALSE(unadorned->getAppearance());
    EXPECT_FALSE(unadorned->isScaled());
}

// Indices of 0, of the sprite itself, or beyond the records throw the index message. Indices that
// name a record of the wrong type throw the target message. The image is checked before the
// appearance, so with both bad the image error wins.
TEST(Sprite3D, LoadRefusesBadReferencesAndCrops)
{
    const char* const IMAGE_INDEX = "Sprite3D: file loader... invalid Image2D reference index";
    const char* const IMAGE_TARGET = "Sprite3D: file loader... invalid Image2D reference";
    const char* const APPEARANCE_INDEX = "Sprite3D: file loader... invalid Apperance reference index";
    const char* const APPEARANCE_TARGET = "Sprite3D: file loader... invalid Appearance reference";
    struct Case {
        const char* what;
        Sprite3DFields fields;
        const char* message;
    } cases[] = {
        {"image 0", spriteFields(0, 3), IMAGE_INDEX},
        {"image is the sprite itself", spriteFields(5, 3), IMAGE_INDEX},
        {"image far out", spriteFields(0xFFFFFFFF, 3), IMAGE_INDEX},
        {"image is the header", spriteFields(1, 3), IMAGE_TARGET},
        {"image is an appearance", spriteFields(3, 3), IMAGE_TARGET},
        {"image is a group", spriteFields(4, 0), IMAGE_TARGET},
        {"appearance out", spriteFields(2, 5), APPEARANCE_INDEX},
        {"appearance is an image", spriteFields(2, 2), APPEARANCE_TARGET},
        {"appearance is the header", spriteFields(2, 1), APPEARANCE_TARGET},
        {"both bad: image first", spriteFields(0, 99), IMAGE_INDEX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW_EXACT(loadObjects(spriteScene(c.fields)), std::runtime_error, c.message);
    }
    // A crop width past the limit in a file reaches setCrop's own check. It therefore throws
    // invalid_argument, not the loader's runtime_error.
    for (int32_t width : {257, -257, INT_MIN}) {
        SCOPED_TRACE(width);
        Sprite3DFields wide = spriteFields(2, 3);
        wide.cropWidth = width;
        EXPECT_THROW_EXACT(loadObjects(spriteScene(wide)), std::invalid_argument,
                           "m3g.Sprite3D.setCrop .. width and/or height exceed limits");
    }
}

// A GL-backed fixture, so the render test can draw and read pixels.
class Sprite3DRender : public ombrix_test::GlTest {};

// A sprite is a user of its appearance, but the scene pass draws meshes only.
TEST_F(Sprite3DRender, NeverDrawnButAcceptedAsARenderRoot)
{
    // A red rectangle and a scaled sprite share one appearance, and a second sprite has its own.
    // Only the rectangle may colour the frame.
    auto world = ombrix_m3g::World::create();
    auto camera = ombrix_test::makeOrthoCamera(32);
    world->addChild(camera);
    world->setActiveCamera(camera);
    auto shared = Appearance::create();
    world->addChild(ombrix_test::makeRectangle(-16, -16, 0, 16, 0, 0xFFFF0000, shared));
    auto sprite = Sprite3D::create(true, image(64, 64), shared);
    world->addChild(sprite);
    auto alone = Sprite3D::create(false, image(64, 64), Appearance::create());
    world->addChild(alone);
    ASSERT_EQ(shared->getUserCount(sprite), 1);

    ombrix_test::BoundTarget target;
    target.g3d().render(world);
    // The pixel at 24, 32 lies inside the red rectangle. The pixels at 40, 32 and at 2, 2 stay
    // black, so neither sprite drew there.
    EXPECT_TRUE(ombrix_test::pixelIs(24, 32, 0xFF0000));
    EXPECT_TRUE(ombrix_test::pixelIs(40, 32, 0x000000));
    EXPECT_TRUE(ombrix_test::pixelIs(2, 2, 0x000000));

    // Rendered on its own, a sprite is a legal node that draws nothing.
    auto lone = Sprite3D::create(false, image(8, 8), Appearance::create());
    // Rendering a lone sprite as the root must not throw, and it leaves the frame as it was.
    EXPECT_NO_THROW(target.g3d().render(lone, nullptr));
    EXPECT_TRUE(ombrix_test::pixelIs(40, 32, 0x000000));
}

#else

// The handset engine has no sprites: a file's sprite is skipped as an unknown object.
TEST(Sprite3D, HandsetLoaderSkipsSprites)
{
    // The sprite record is dropped, leaving the header and the three other records. The loader's
    // error output names the unknown object type.
    const auto result = loadObjects(spriteScene(spriteFields(2, 3)));
    ASSERT_EQ(result.objects.size(), 4u);
    EXPECT_TRUE(boost::dynamic_pointer_cast<Image2D>(result.objects[1]));
    EXPECT_NE(result.err.find("Error, Unknown object type (18)"), std::string::npos) << result.err;
}

#endif
