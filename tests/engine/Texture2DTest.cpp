/*
 * Tests Texture2D on its own: its defaults, how the level and image filters map to GL filters, and
 * which setters check their input. It also covers the message for images whose sides are not
 * powers of two, references, duplication, loading, printing and, on desktop builds, the Java peer.
 * Errors are checked by exact exception type and message with EXPECT_THROW_EXACT. Standard output
 * and error are captured to compare what is printed. Loader tests build file records with the
 * writer helpers and read them back through loadObjects.
 */
#include "ExactThrow.h"
#include "FakeJni.h"
#include "LoadFixture.h"
#include "ObjectEncoders.h"
#include "OutputCapture.h"
#include "TestObjects.h"
#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/Texture2D.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

using ombrix_m3g::Image2D;
using ombrix_m3g::Texture2D;
using ombrix_writer::Image2DFields;
using ombrix_writer::image2DRecord;
using ombrix_test::loadObjects;
using ombrix_writer::Texture2DFields;
using ombrix_writer::texture2DRecord;

namespace {

// These texts are compared exactly, so they must match the library's messages character for
// character, including the two spaces in TARGET_MESSAGE.
const char* const FILTER_MESSAGE = "Texture2D.setFiltering .. invalid imageFilter argument";
const char* const NULL_IMAGE_MESSAGE = "Texture2D.setImage() -- NULL image passed to Texture2D";
const char* const INDEX_MESSAGE = "Texture2D: file loader... invalid Image2D reference index";
const char* const TARGET_MESSAGE = "Texture2D: file loader...  invalid Image2D reference";
// Written to standard error, newline included, when an image with a side that is not a power of
// two is set or given to create.
const char* const VALIDATION_MESSAGE = "Ignoring image validation\n";

// 64 by 64: both sides are powers of two, so no validation message is printed.
boost::shared_ptr<Image2D> square()
{
    return Image2D::create(Image2D::RGBA, 64, 64);
}

// Everything a texture holds besides its image and its Transformable part.
struct Settings {
    int wrappingS, wrappingT, levelFilter, imageFilter, glMinFilter, glMagFilter, blending, blendColor;
    bool operator==(const Settings& o) const
    {
        return wrappingS == o.wrappingS && wrappingT == o.wrappingT && levelFilter == o.levelFilter &&
               imageFilter == o.imageFilter && glMinFilter == o.glMinFilter && glMagFilter == o.glMagFilter &&
               blending == o.blending && blendColor == o.blendColor;
    }
};

// Lets gtest print a Settings on a mismatch; the GL filters are shown in hex, the rest in decimal.
std::ostream& operator<<(std::ostream& os, const Settings& s)
{
    return os << "{wrap " << s.wrappingS << "/" << s.wrappingT << ", filters " << s.levelFilter << "/"
              << s.imageFilter << ", GL min 0x" << std::hex << s.glMinFilter << " mag 0x" << s.glMagFilter
              << std::dec << ", blending " << s.blending << ", colour " << s.blendColor << "}";
}

Settings settingsOf(const Texture2D& t)
{
    return {t.getWrappingS(), t.getWrappingT(), t.getLevelFilter(),  t.getImageFilter(),
            t.getGLMinFilter(), t.getGLMagFilter(), t.getBlending(), t.getBlendColor()};
}

// Repeat wrapping both ways and base level with nearest image filtering, hence GL_NEAREST for both
// GL filters; modulate blending and colour 0.
const Settings DEFAULTS = {Texture2D::WRAP_REPEAT, Texture2D::WRAP_REPEAT, Texture2D::FILTER_BASE_LEVEL,
                           Texture2D::FILTER_NEAREST, GL_NEAREST, GL_NEAREST, Texture2D::FUNC_MODULATE, 0};

std::string printed(ombrix_m3g::Object3D& object)
{
    ombrix_test::OutputCapture capture;
    object.print();
    // print must write nothing to standard error.
    EXPECT_EQ("", capture.err());
    return capture.out();
}

// What print writes after the Transformable part, checked to be exactly that part.
std::string ownPart(Texture2D& texture)
{
    const std::string all = printed(texture);
    // A plain Transformable with the same user ID and translation prints the text that the
    // texture's base part should print.
    auto base = ombrix_test::TestTransformable::create();
    base->setUserID(texture.getUserID());
    float t[3];
    texture.getTranslation(t);
    base->setTranslation(t[0], t[1], t[2]);
    const std::string basePart = printed(*base);
    // The texture's own part starts at its header, so everything before the header must equal the
    // base text. A missing header has already failed the size check, and the whole output is
    // returned so the failure shows it.
    const size_t header = all.find("Texture2D Object\n");
    EXPECT_EQ(basePart.size(), header) << all;
    if (header == std::string::npos)
        return all;
    EXPECT_EQ(basePart, all.substr(0, header));
    return all.substr(header);
}

Image2DFields squareImageFields()
{
    // Record fields for a mutable RGBA 64x64 image, matching square().
    Image2DFields f;
    f.format = Image2D::RGBA;
    f.isMutable = true;
    f.width = 64;
    f.height = 64;
    return f;
}

} // namespace

TEST(Texture2D, DefaultsOnAPowerOfTwoImage)
{
    auto image = square();
    // Creating a texture on a power-of-two image prints nothing on either stream.
    ombrix_test::OutputCapture capture;
    auto texture = Texture2D::create(image);
    capture.stop();
    EXPECT_EQ(capture.err(), "");
    EXPECT_EQ(capture.out(), "");
    EXPECT_EQ(texture->getImage(), image);
    EXPECT_EQ(settingsOf(*texture), DEFAULTS);
    EXPECT_EQ(texture->getUserID(), 0);
}

TEST(Texture2D, FilteringTable)
{
    // The level filter picks the mipmap part of the minification filter and the image filter its
    // base. For example, FILTER_NEAREST with FILTER_LINEAR gives GL_LINEAR_MIPMAP_NEAREST.
    // Magnification follows the image filter only, and base level uses no mipmaps.
    const struct {
        int level, image;
        int glMin, glMag;
    } cases[] = {
        {Texture2D::FILTER_BASE_LEVEL, Texture2D::FILTER_LINEAR, GL_LINEAR, GL_LINEAR},
        {Texture2D::FILTER_BASE_LEVEL, Texture2D::FILTER_NEAREST, GL_NEAREST, GL_NEAREST},
        {Texture2D::FILTER_NEAREST, Texture2D::FILTER_LINEAR, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR},
        {Texture2D::FILTER_NEAREST, Texture2D::FILTER_NEAREST, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST},
        {Texture2D::FILTER_LINEAR, Texture2D::FILTER_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
        {Texture2D::FILTER_LINEAR, Texture2D::FILTER_NEAREST, GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST},
    };
    // Each case from a texture set to every other case first, so no value is left over by chance.
    for (const auto& before : cases) {
        // 36 pairs in all, each on a fresh texture.
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.level << ", " << c.image << " after " << before.level << ", "
                                            << before.image);
            auto texture = Texture2D::create(square());
            texture->setFiltering(before.level, before.image);
            texture->setFiltering(c.level, c.image);
            EXPECT_EQ(texture->getLevelFilter(), c.level);
            EXPECT_EQ(texture->getImageFilter(), c.image);
            EXPECT_EQ(texture->getGLMinFilter(), c.glMin);
            EXPECT_EQ(texture->getGLMagFilter(), c.glMag);
        }
    }
}

TEST(Texture2D, AnInvalidImageFilterThrowsAndChangesNothing)
{
    auto texture = Texture2D::create(square());
    // Starts from non-default values, so an accidental reset would show in the comparison.
    texture->setFiltering(Texture2D::FILTER_LINEAR, Texture2D::FILTER_LINEAR);
    const Settings before = settingsOf(*texture);
    // Every pair has an image filter other than FILTER_LINEAR and FILTER_NEAREST, including pairs
    // with a valid level, whose level must not be stored either.
    const std::pair<int, int> bad[] = {
        {208, 211}, {208, 208}, {209, 0}, {210, -1}, {208, 207}, {0, 0}, {211, 211},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(testing::Message() << b.first << ", " << b.second);
        EXPECT_THROW_EXACT(texture->setFiltering(b.first, b.second), std::invalid_argument, FILTER_MESSAGE);
        EXPECT_EQ(settingsOf(*texture), before);
    }
}

TEST(Texture2D, AnUnknownLevelFilterIsStoredWithTheGLFiltersUnchanged)
{
    // None of these is a known level filter.
    for (int level : {207, 211, 0, -1}) {
        SCOPED_TRACE(level);
        auto texture = Texture2D::create(square());
        // Sets GL_LINEAR_MIPMAP_LINEAR and GL_LINEAR, the values the checks below expect to
        // survive.
        texture->setFiltering(Texture2D::FILTER_LINEAR, Texture2D::FILTER_LINEAR);
        // Even the magnification filter keeps following the old image filter.
        texture->setFiltering(level, Texture2D::FILTER_NEAREST);
        EXPECT_EQ(texture->getLevelFilter(), level);
        EXPECT_EQ(texture->getImageFilter(), Texture2D::FILTER_NEAREST);
        EXPECT_EQ(texture->getGLMinFilter(), GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(texture->getGLMagFilter(), GL_LINEAR);
    }
}

TEST(Texture2D, WrappingBlendingAndColourAreStoredUnchecked)
{
    auto texture = Texture2D::create(square());
    // None of these is checked: 0, -5, 242 and 239 are stored exactly as given.
    for (const auto& w : {std::pair<int, int>(Texture2D::WRAP_CLAMP, Texture2D::WRAP_REPEAT), {0, -5}, {242, 239}}) {
        texture->setWrapping(w.first, w.second);
        EXPECT_EQ(texture->getWrappingS(), w.first);
        EXPECT_EQ(texture->getWrappingT(), w.second);
    }
    for (int function : {int(Texture2D::FUNC_ADD), int(Texture2D::FUNC_REPLACE), 0, 229, -1}) {
        texture->setBlending(function);
        EXPECT_EQ(texture->getBlending(), function);
    }
    // The colour is stored as the full int, high bits and -1 included.
    for (int colour : {0x123456, int(0xFF123456), -1, 0}) {
        texture->setBlendColor(colour);
        EXPECT_EQ(texture->getBlendColor(), colour);
    }
}

TEST(Texture2D, ANullImageIsRefused)
{
    EXPECT_THROW_EXACT(Texture2D::create(boost::shared_ptr<Image2D>()), std::invalid_argument, NULL_IMAGE_MESSAGE);
    auto image = square();
    auto texture = Texture2D::create(image);
    // A refused image leaves the old one in place.
    EXPECT_THROW_EXACT(texture->setImage(boost::shared_ptr<Image2D>()), std::invalid_argument, NULL_IMAGE_MESSAGE);
    EXPECT_EQ(texture->getImage(), image);

    auto other = Image2D::create(Image2D::LUMINANCE, 2, 8);
    // A non-null image of another format and size is accepted.
    texture->setImage(other);
    EXPECT_EQ(texture->getImage(), other);
}

TEST(Texture2D, AnImageThatIsNotPowerOfTwoSizedIsKeptWithOneMessage)
{
    auto texture = Texture2D::create(square());
    const struct {
        int width, height;
    } sizes[] = {{48, 64}, {64, 48}, {0, 0}, {3, 4}, {1, 0}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.width << " x " << s.height);
        auto image = Image2D::create(Image2D::RGB, s.width, s.height);
        {
            ombrix_test::OutputCapture capture;
            texture->setImage(image);
            EXPECT_EQ(capture.err(), VALIDATION_MESSAGE);
            EXPECT_EQ(capture.out(), "");
        }
        EXPECT_EQ(texture->getImage(), image);

        ombrix_test::OutputCapture capture;
        // Creating a texture on such an image prints the same message and still gives the default
        // settings.
        auto made = Texture2D::create(image);
        EXPECT_EQ(capture.err(), VALIDATION_MESSAGE);
        EXPECT_EQ(made->getImage(), image);
        EXPECT_EQ(settingsOf(*made), DEFAULTS);
    }

    ombrix_test::OutputCapture capture;
    // 1 counts as a power of two, and the two sides need not be equal.
    texture->setImage(Image2D::create(Image2D::RGB, 1, 1));
    texture->setImage(Image2D::create(Image2D::RGB, 256, 2));
    EXPECT_EQ(capture.err(), "");
}

TEST(Texture2D, ReferencesListTheTracksThenTheImage)
{
    auto image = square();
    auto texture = Texture2D::create(image);
    // A null array with capacity 0 only counts the references.
    EXPECT_EQ(texture->getReferences(nullptr, 0), 1);
    boost::shared_ptr<ombrix_m3g::Object3D> one[1];
    EXPECT_EQ(texture->getReferences(one, 1), 1);
    EXPECT_EQ(one[0], image);

    auto track = ombrix_test::TestTrack::create();
    texture->addAnimationTrack(track);
    EXPECT_EQ(texture->getReferences(nullptr, 0), 2);
    boost::shared_ptr<ombrix_m3g::Object3D> out[3];
    EXPECT_EQ(texture->getReferences(out, 3), 2);
    // Animation tracks come first, then the image.
    EXPECT_EQ(out[0], track);
    EXPECT_EQ(out[1], image);
    // Nothing is written past the two references.
    EXPECT_FALSE(out[2]);

    boost::shared_ptr<ombrix_m3g::Object3D> small[2];
    // The message tells which part does not fit. With room for one, the track fits and the image
    // does not; with room for none, the track already does not. A texture with no tracks and no
    // room fails on the image.
    EXPECT_THROW_EXACT(texture->getReferences(small, 1), std::invalid_argument,
                       "Unable to store texture image in getReferences");
    EXPECT_THROW_EXACT(texture->getReferences(small, 0), std::invalid_argument,
                       "Reference count from getReferences exceeds max");
    auto bare = Texture2D::create(image);
    EXPECT_THROW_EXACT(bare->getReferences(small, 0), std::invalid_argument,
                       "Unable to store texture image in getReferences");

    // The image is found through the texture.
    image->setUserID(404);
    // find searches the references, so it reaches the image by its user ID.
    EXPECT_EQ(texture->find(404), image);
}

TEST(Texture2D, DuplicateSharesTheImageAndCopiesTheSettings)
{
    auto image = square();
    auto texture = Texture2D::create(image);
    texture->setUserID(8);
    texture->setTranslation(1, 2, 3);
    texture->setBlendColor(0x123456);
    texture->setBlending(Texture2D::FUNC_DECAL);
    texture->setFiltering(Texture2D::FILTER_NEAREST, Texture2D::FILTER_LINEAR);
    // 245 is stored unchecked and must be copied as it is.
    texture->setWrapping(Texture2D::WRAP_CLAMP, 245);
    const Settings settings = settingsOf(*texture);

    auto copy = boost::dynamic_pointer_cast<Texture2D>(texture->duplicate());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, texture);
    EXPECT_EQ(copy->getImage(), image);
    EXPECT_EQ(copy->getUserID(), 8);
    EXPECT_EQ(settingsOf(*copy), settings);
    float t[3];
    copy->getTranslation(t);
    EXPECT_EQ((std::array<float, 3>{t[0], t[1], t[2]}), (std::array<float, 3>{1, 2, 3}));

    // Changing the original afterwards leaves the copy's settings and image as they were.
    texture->setFiltering(Texture2D::FILTER_BASE_LEVEL, Texture2D::FILTER_NEAREST);
    texture->setBlendColor(0);
    texture->setImage(Image2D::create(Image2D::RGB, 8, 8));
    EXPECT_EQ(settingsOf(*copy), settings);
    EXPECT_EQ(copy->getImage(), image);
}

TEST(Texture2D, LoadReadsEveryField)
{
    Texture2DFields fields;
    fields.userID = 21;
    ombrix_writer::ComponentTransform component;
    component.translation = {4, 5, 6};
    fields.componentTransform = component;
    fields.image = 2; // the first object of a file is ObjectIndex 2
    fields.blendColor = 0xABCDEF;
    fields.blending = Texture2D::FUNC_REPLACE;
    fields.wrappingS = Texture2D::WRAP_CLAMP;
    // Wrapping is read unchecked from the file as well.
    fields.wrappingT = 250;
    fields.levelFilter = Texture2D::FILTER_LINEAR;
    fields.imageFilter = Texture2D::FILTER_LINEAR;
    Texture2DFields plain;
    plain.image = 2;
    const auto result =
        loadObjects({image2DRecord(squareImageFields()), texture2DRecord(fields), texture2DRecord(plain)});
    // One object more than the records: objects[k] holds the object with index k + 1, so the image
    // at index 2 is objects[1].
    ASSERT_EQ(result.objects.size(), 4u);
    EXPECT_EQ(result.err, "");

    auto texture = boost::dynamic_pointer_cast<Texture2D>(result.objects[2]);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getUserID(), 21);
    EXPECT_EQ(texture->getImage(), result.objects[1]);
    // FILTER_LINEAR for both gives GL_LINEAR_MIPMAP_LINEAR and GL_LINEAR.
    EXPECT_EQ(settingsOf(*texture),
              (Settings{Texture2D::WRAP_CLAMP, 250, Texture2D::FILTER_LINEAR, Texture2D::FILTER_LINEAR,
                        GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, Texture2D::FUNC_REPLACE, 0xABCDEF}));
    float t[3];
    texture->getTranslation(t);
    EXPECT_EQ((std::array<float, 3>{t[0], t[1], t[2]}), (std::array<float, 3>{4, 5, 6}));

    // The next texture starts right after the image filter byte, on the same image.
    auto next = boost::dynamic_pointer_cast<Texture2D>(result.objects[3]);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->getImage(), result.objects[1]);
    EXPECT_EQ(settingsOf(*next), DEFAULTS);
}

TEST(Texture2D, LoadKeepsAnUnknownLevelFilterAndANonPowerOfTwoImage)
{
    Image2DFields odd = squareImageFields();
    odd.width = 48;
    Texture2DFields fields;
    fields.image = 2;
    // Not a known level filter, so it is stored. The GL filters keep the GL_NEAREST pair from
    // creation even though the image filter is FILTER_LINEAR.
    fields.levelFilter = 211;
    fields.imageFilter = Texture2D::FILTER_LINEAR;
    const auto result = loadObjects({image2DRecord(odd), texture2DRecord(fields)});
    ASSERT_EQ(result.objects.size(), 3u);
    // The 48-pixel width gives the validation message, and loading goes on.
    EXPECT_EQ(result.err, VALIDATION_MESSAGE);
    auto texture = boost::dynamic_pointer_cast<Texture2D>(result.objects[2]);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getImage(), result.objects[1]);
    EXPECT_EQ(texture->getLevelFilter(), 211);
    EXPECT_EQ(texture->getImageFilter(), Texture2D::FILTER_LINEAR);
    EXPECT_EQ(texture->getGLMinFilter(), GL_NEAREST);
    EXPECT_EQ(texture->getGLMagFilter(), GL_NEAREST);
}

TEST(Texture2D, LoadFailures)
{
    // Builds a texture record pointing at the given object index, with an image filter that can be
    // made invalid.
    auto texture = [](uint32_t image, uint8_t imageFilter = Texture2D::FILTER_NEAREST) {
        Texture2DFields f;
        f.image = image;
        f.imageFilter = imageFilter;
        return texture2DRecord(f);
    };
    const auto image = image2DRecord(squareImageFields());
    const auto fog = ombrix_writer::fogRecord(ombrix_writer::FogFields());
    // Index 0 and any index not yet read fail as bad indices; indices of objects that are read but
    // are not an Image2D fail as bad references. With one image before it, index 3 is the texture
    // being read, while in the last case index 3 is the texture read before it.
    const struct {
        const char* name;
        std::vector<ombrix_writer::ObjectRecord> records;
        const char* message;
    } runtimeErrors[] = {
        {"index 0", {image, texture(0)}, INDEX_MESSAGE},
        {"index 0 with nothing before", {texture(0)}, INDEX_MESSAGE},
        {"index equal to the objects read", {image, texture(3)}, INDEX_MESSAGE},
        {"index past them", {image, texture(7)}, INDEX_MESSAGE},
        {"largest index", {image, texture(0xFFFFFFFF)}, INDEX_MESSAGE},
        {"the header's index", {image, texture(1)}, TARGET_MESSAGE},
        {"a Fog", {fog, texture(2)}, TARGET_MESSAGE},
        {"another Texture2D", {image, texture(2), texture(3)}, TARGET_MESSAGE},
    };
    for (const auto& c : runtimeErrors) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW_EXACT(loadObjects(c.records), std::runtime_error, c.message);
    }
    // A bad image filter fails with the same exception type and message as setFiltering.
    for (uint8_t filter : {0, 208, 211, 255}) {
        SCOPED_TRACE(int(filter));
        EXPECT_THROW_EXACT(loadObjects({image, texture(2, filter)}), std::invalid_argument, FILTER_MESSAGE);
    }
}

TEST(Texture2D, PrintNamesEveryValue)
{
    auto image = square();
    image->setUserID(7);
    auto texture = Texture2D::create(image);
    texture->setUserID(3);
    texture->setTranslation(0.5f, 0, 0);
    texture->setBlendColor(0xABCDEF);
    const std::string header = "Texture2D Object\n================\n";
#ifdef OMBRIX_M3G_DESKTOP
    EXPECT_EQ(ownPart(*texture), header +
                                     "Image2D ID: 7\n"
                                     "ColorRGB:   0xABCDEF\n"
                                     "Blending:  FUNC_MODULATE\n"
                                     "WrappingS: WRAP_REPEAT\n"
                                     "WrappingT: WRAP_REPEAT\n"
                                     "LevelFilter: FILTER_BASE_LEVEL\n"
                                     "ImageFilter: FILTER_NEAREST\n");
#else
    // Other builds print only the header followed by seven newlines.
    EXPECT_EQ(ownPart(*texture), header + std::string(7, '\n'));
#endif

    // Each value name, and UNKNOWN on either side of each range.
    const struct {
        int blending, wrapS, wrapT, level, imageFilter;
        const char *blendingName, *wrapSName, *wrapTName, *levelName, *imageName;
    } cases[] = {
        {224, 240, 241, 209, 209, "FUNC_ADD", "WRAP_CLAMP", "WRAP_REPEAT", "FILTER_LINEAR", "FILTER_LINEAR"},
        {225, 241, 240, 210, 210, "FUNC_BLEND", "WRAP_REPEAT", "WRAP_CLAMP", "FILTER_NEAREST", "FILTER_NEAREST"},
        {226, 239, 242, 207, 209, "FUNC_DECAL", "UNKNOWN", "UNKNOWN", "UNKNOWN", "FILTER_LINEAR"},
        {228, 0, -1, 211, 210, "FUNC_REPLACE", "UNKNOWN", "UNKNOWN", "UNKNOWN", "FILTER_NEAREST"},
        {223, 240, 240, 208, 209, "UNKNOWN", "WRAP_CLAMP", "WRAP_CLAMP", "FILTER_BASE_LEVEL", "FILTER_LINEAR"},
        {229, 240, 240, 208, 209, "UNKNOWN", "WRAP_CLAMP", "WRAP_CLAMP", "FILTER_BASE_LEVEL", "FILTER_LINEAR"},
    };
    // -1 is printed as unsigned: the colour as 0xFFFFFFFF and the image's user ID as 4294967295.
    texture->setBlendColor(-1);
    image->setUserID(-1);
    // The image filter column keeps to valid values, since setFiltering throws on any other.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blendingName);
        texture->setBlending(c.blending);
        texture->setWrapping(c.wrapS, c.wrapT);
        texture->setFiltering(c.level, c.imageFilter);
#ifdef OMBRIX_M3G_DESKTOP
        EXPECT_EQ(ownPart(*texture), header + "Image2D ID: 4294967295\nColorRGB:   0xFFFFFFFF\nBlending:  " +
                                         c.blendingName + "\nWrappingS: " + c.wrapSName + "\nWrappingT: " +
                                         c.wrapTName + "\nLevelFilter: " + c.levelName + "\nImageFilter: " +
                                         c.imageName + "\n");
#else
        EXPECT_EQ(ownPart(*texture), header + std::string(7, '\n'));
#endif
    }
}

#ifdef OMBRIX_M3G_DESKTOP
TEST(Texture2D, PeerIsOfTheTexture2DClass)
{
    ombrix_test::FakeJni jni;
    // This is the only class the fake knows, so the peer must be looked up under this name.
    jni.knownClasses = {"javax/microedition/m3g/Texture2D"};
    auto texture = Texture2D::create(square());
    EXPECT_NE(texture->getJavaPeer(jni.env()), nullptr);
    ASSERT_EQ(jni.constructedHandles.size(), 1u);
    // The recorded handle is an ObjectHandle cell pointing back at the texture; the test deletes
    // it after the check.
    auto* cell = reinterpret_cast<ombrix_m3g::ObjectHandle*>(jni.constructedHandles[0]);
    EXPECT_EQ(cell->object, texture);
    delete cell;
    // FindClass is the first JNI call made.
    EXPECT_EQ(jni.calls.at(0), "FindClass javax/microedition/m3g/Texture2D");
}
#endif
