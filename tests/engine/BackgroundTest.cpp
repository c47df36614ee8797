/*
 * Tests the Background object in two ways: its plain getters, setters, duplication, references,
 * loading and printing, and, through the BackgroundGl fixture, what Graphics3D::clear actually
 * draws on a bound test surface. The GL tests start from a known frame: the colour buffer holds
 * MARKER, the depth buffer 0.5, texturing is off on every unit, and the GL call counter is reset.
 * Each test then calls clear and checks the result by reading pixels, probing depth with
 * depthTestPasses, or counting recorded GL calls. TearDown releases the target and empties the
 * engine's current-material and current-compositing-mode globals so that no test inherits
 * another's cached state.
 */
#include "ExactThrow.h"
#include "FakeJni.h"
#include "GlCallCounter.h"
#include "GlContext.h"
#include "LoadFixture.h"
#include "ObjectEncoders.h"
#include "OutputCapture.h"
#include "TestObjects.h"
#include "ombrix_m3g/Background.h"
#include "ombrix_m3g/CompositingMode.h"
#include "ombrix_m3g/EngineGlobals.h"
#include "ombrix_m3g/Fog.h"
#include "ombrix_m3g/GLTexture.h"
#include "ombrix_m3g/Graphics3D.h"
#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/Material.h"
#include "ombrix_m3g/RenderCaches.h"
#include "ombrix_m3g/StateAppliers.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using ombrix_m3g::Background;
using ombrix_m3g::Graphics3D;
using ombrix_m3g::Image2D;
using ombrix_m3g::Object3D;
using ombrix_writer::BackgroundFields;
using ombrix_writer::backgroundRecord;
using ombrix_test::loadObjects;
using ombrix_test::glCalls::count;
using Vec4 = std::array<float, 4>;
using Rgba = std::array<uint8_t, 4>;
using Rgb = std::array<uint8_t, 3>;

namespace {

// Exact exception messages: EXPECT_THROW_EXACT compares the whole text, so any change in the
// engine's wording fails these tests.
const char* const FORMAT_MESSAGE = "image format must be one of Image2D.RGB or Image2D.RGBA";
const char* const CROP_MESSAGE = "Background.setCrop negative width/height";
const char* const INDEX_MESSAGE = "Background:.. invalid Image2D reference index";
// Several tests below hard-code 64 and 63 as the surface height and last pixel, so they rely on
// this width.
const int SIZE = ombrix_test::GlContext::WIDTH; // the test surface is square

// Band colours for the test images; opaque() turns them into the RGBA bytes read back from the
// surface.
const Rgb RED = {255, 0, 0};
const Rgb GREEN = {0, 255, 0};
const Rgb BLUE = {0, 0, 255};
const Rgb WHITE = {255, 255, 255};
const Rgb YELLOW = {255, 255, 0};

// Computes b / 255 in double and narrows to float, e.g. 0x40 gives about 0.251. The colour tests
// compare with exact equality, so this rounding has to match the engine's byte-to-float
// conversion.
float byteValue(int b)
{
    return float(b / 255.0);
}

// Copies the four floats behind getColorRGBA into an array so whole colours compare with ==; the
// cases below show the order is red, green, blue, alpha.
Vec4 colorOf(const Background& b)
{
    const float* c = b.getColorRGBA();
    return {c[0], c[1], c[2], c[3]};
}

// Copies the eight floats from getTexCoords, four (s, t) pairs, one per corner of the image quad.
std::array<float, 8> texCoordsOf(const Background& b)
{
    std::array<float, 8> t;
    std::copy(b.getTexCoords(), b.getTexCoords() + 8, t.begin());
    return t;
}

// The unshifted mapping over the whole texture: (0,0), (0,1), (1,0), (1,1). A new Background
// reports it, and so does one drawn in BORDER mode, where the quad is widened instead.
const std::array<float, 8> FULL_TEX_COORDS = {0, 0, 0, 1, 1, 0, 1, 1};

// Everything a Background holds that its getters show.
struct State {
    int color;
    Vec4 rgba;
    bool colorClear, depthClear;
    boost::shared_ptr<Image2D> image;
    int modeX, modeY;
    std::array<int, 4> crop;
    // The image is compared by pointer, so two states match only when they share the same Image2D
    // object.
    bool operator==(const State& o) const
    {
        return color == o.color && rgba == o.rgba && colorClear == o.colorClear && depthClear == o.depthClear &&
               image == o.image && modeX == o.modeX && modeY == o.modeY && crop == o.crop;
    }
};

// Crop is packed as x, y, width, height, the order every crop check below uses.
State stateOf(const Background& b)
{
    return {b.getColor(),
            colorOf(b),
            b.isColorClearEnabled(),
            b.isDepthClearEnabled(),
            b.getImage(),
            b.getImageModeX(),
            b.getImageModeY(),
            {b.getCropX(), b.getCropY(), b.getCropWidth(), b.getCropHeight()}};
}

// A new Background: colour 0, both clears on, no image, BORDER on both axes and an empty crop at
// the origin.
const State DEFAULTS = {0, {0, 0, 0, 0}, true, true, nullptr, Background::BORDER, Background::BORDER, {0, 0, 0, 0}};

// Calls texel row by row with x running fastest and packs three bytes per texel, so row 0 comes
// first in memory. An image with zero width or height passes nullptr instead of the data pointer
// of an empty vector.
boost::shared_ptr<Image2D> rgbImage(int width, int height, const std::function<Rgb(int x, int y)>& texel)
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb c = texel(x, y);
            pixels.insert(pixels.end(), c.begin(), c.end());
        }
    return Image2D::create(Image2D::RGB, width, height, pixels.empty() ? nullptr : pixels.data());
}

// 64 x 32: four vertical bands of 16 columns, red, green, blue, white.
boost::shared_ptr<Image2D> columnBands()
{
    // x / 16 selects the band: x 0..15 is red, 16..31 green, 32..47 blue, 48..63 white.
    return rgbImage(64, 32, [](int x, int) { return std::array<Rgb, 4>{RED, GREEN, BLUE, WHITE}[size_t(x / 16)]; });
}

// 64 x 32: four horizontal bands of 8 rows from the first row, red, green, blue, yellow.
boost::shared_ptr<Image2D> rowBands()
{
    // y / 8 selects the band, e.g. row 20 gives 2, blue.
    return rgbImage(64, 32, [](int, int y) { return std::array<Rgb, 4>{RED, GREEN, BLUE, YELLOW}[size_t(y / 8)]; });
}

// Captures print(), checks that the output begins with the Object3D section, and returns
// everything from the Background heading on. If the heading is missing, the whole output is
// returned so the failing comparison shows it.
std::string ownPart(Background& background)
{
    ombrix_test::OutputCapture capture;
    background.print();
    const std::string out = capture.out();
    EXPECT_EQ(0u, out.find("OBJECT_3D\n")) << out;
    const size_t own = out.find("Background Object\n");
    return own == std::string::npos ? out : out.substr(own);
}

// The first call with a null buffer and size 0 asks only for the count; the second fills a buffer
// of exactly that size and must report the same count. A negative count yields an empty vector.
std::vector<boost::shared_ptr<Object3D>> referencesOf(Background& b)
{
    const int n = b.getReferences(nullptr, 0);
    std::vector<boost::shared_ptr<Object3D>> out(size_t(n > 0 ? n : 0));
    EXPECT_EQ(b.getReferences(out.data(), n), n);
    return out;
}

// Relies on the Background being the last record loaded; the cast gives null otherwise, which
// callers catch with ASSERT_TRUE. Passing objects lets a caller fetch the loaded image to compare
// pointers.
boost::shared_ptr<Background> loadOne(const std::vector<ombrix_writer::ObjectRecord>& records,
                                      ombrix_m3g::ObjectList* objects = nullptr)
{
    const auto result = loadObjects(records);
    if (objects != nullptr)
        *objects = result.objects;
    return boost::dynamic_pointer_cast<Background>(result.objects.back());
}

// Builds the fields of a mutable image of the given format and size, with every other field left
// at its default.
ombrix_writer::Image2DFields mutableImage(uint8_t format, uint32_t width, uint32_t height)
{
    ombrix_writer::Image2DFields f;
    f.format = format;
    f.isMutable = true;
    f.width = width;
    f.height = height;
    return f;
}

// A real clear on the test surface. Before each test the colour buffer holds MARKER and the
// depth buffer 0.5, so that whatever a clear leaves alone shows.
class BackgroundGl : public ombrix_test::GlTest {
protected:
    // Order matters: if the base setup failed, nothing here may touch GL. Any target left bound is
    // released before binding this surface. The call counter is reset last so that none of the
    // setup calls are counted.
    void SetUp() override
    {
        GlTest::SetUp();
        if (HasFatalFailure())
            return;
        const auto& gl = ombrix_test::glContext();
        ASSERT_TRUE(eglMakeCurrent(gl.display, gl.surface, gl.surface, gl.context));
        surface = gl.surface;
        g = Graphics3D::getInstance();
        g->releaseTarget();
        g->bindTarget(&surface);
        fillMarker();
        // Only the first unit may take part in the image draw.
        GLint units = 1;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
        // Runs from the highest unit down so that the last glActiveTexture leaves unit 0 active
        // for the engine's draw.
        for (GLint unit = units - 1; unit >= 0; --unit) {
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            glDisable(GL_TEXTURE_2D);
        }
        glClientActiveTexture(GL_TEXTURE0);
        // MODULATE and an opaque white colour give each test the same texture-environment starting
        // point; AStaleColourDoesNotDarkenTheImage changes them on purpose.
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLfloat(GL_MODULATE));
        glColor4f(1, 1, 1, 1);
        ombrix_test::glCalls::reset();
    }

    // Releases the target even when SetUp returned early after binding, and empties the cached
    // material and compositing mode so that an apply in the next test is not skipped as already
    // current.
    void TearDown() override
    {
        if (g != nullptr)
            g->releaseTarget();
        ombrix_m3g::s_currentMaterial.reset();
        ombrix_m3g::s_currentCompositingMode.reset();
    }

    // Write masks are turned on first because glClear writes only through enabled masks, and a
    // compositing mode applied by a test may have turned them off. The clear colour reads back as
    // MARKER, e.g. 0.2 × 255 = 51.
    static void fillMarker()
    {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glClearColor(0.2f, 0.4f, 0.6f, 0.8f);
        glClearDepthf(0.5f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Whether a fragment at the given window depth passes a GL_LESS test against the depth buffer.
    static bool depthTestPasses(float depth)
    {
        // Identity matrices make the quad's z its normalised device depth, and the default depth
        // range maps window depth d to z = 2d - 1, e.g. 0.9 gives 0.8.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glViewport(0, 0, SIZE, SIZE);
        for (GLenum cap : {GL_TEXTURE_2D, GL_LIGHTING, GL_CULL_FACE, GL_BLEND, GL_ALPHA_TEST, GL_FOG})
            glDisable(cap);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        // The depth mask is off so the probe does not write the depth it measures. The colour
        // buffer is cleared to black, so white at the centre means the fragment passed.
        glDepthMask(GL_FALSE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        const float z = 2 * depth - 1;
        const GLfloat quad[] = {-1, -1, z, 1, -1, z, -1, 1, z, 1, 1, z};
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, quad);
        glColor4f(1, 1, 1, 1);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableClientState(GL_VERTEX_ARRAY);
        // Only the centre pixel is read, so the answer reflects the depth at the middle of the
        // surface, which matters when only part of it was cleared.
        return ombrix_test::readPixel(SIZE / 2, SIZE / 2) == Rgba{255, 255, 255, 255};
    }

    // Depth 1.0 lets a fragment at 0.9 through; the marker depth 0.5 does not.
    static bool depthWasCleared() { return depthTestPasses(0.9f); }

    // Kept so a test can rebind the same surface with other depth-buffer settings.
    EGLSurface surface = EGL_NO_SURFACE;
    Graphics3D* g = nullptr;
};

// The clear colour 0.2, 0.4, 0.6, 0.8 from fillMarker as bytes, i.e. what any pixel the clear
// leaves alone still shows.
const Rgba MARKER = {51, 102, 153, 204};

::testing::AssertionResult pixelNear(int x, int y, const Rgba& expected, int tolerance = 2)
{
    // Each channel may differ by at most tolerance; 0 demands an exact match, and larger values
    // absorb filtering and rounding.
    const Rgba actual = ombrix_test::readPixel(x, y);
    for (size_t i = 0; i < 4; ++i)
        if (std::abs(int(actual[i]) - int(expected[i])) > tolerance)
            return ::testing::AssertionFailure()
                << "pixel (" << x << ", " << y << ") is " << testing::PrintToString(actual) << ", expected "
                << testing::PrintToString(expected);
    return ::testing::AssertionSuccess();
}

Rgba opaque(const Rgb& c)
{
    return {c[0], c[1], c[2], 255};
}

GLint texParameter(GLenum name)
{
    // Starts at -1 so a failed query shows as -1. The query reads the texture currently bound to
    // GL_TEXTURE_2D, so callers bind the image's texture first.
    GLint value = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

GLint textureEnvMode()
{
    // Reads the environment mode of the active unit, which SetUp left as unit 0.
    GLint mode = -1;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    return mode;
}

} // namespace

TEST(Background, Defaults)
{
    // Checks the engine's shared default background and createDefault as well as create, so clears
    // without a background start from the same state.
    auto background = Background::create();
    EXPECT_TRUE(stateOf(*background) == DEFAULTS);
    EXPECT_EQ(texCoordsOf(*background), FULL_TEX_COORDS);
    // The default background of clears without one holds the same.
    ASSERT_TRUE(ombrix_m3g::s_defaultBackground);
    EXPECT_TRUE(stateOf(*ombrix_m3g::s_defaultBackground) == DEFAULTS);
    EXPECT_TRUE(stateOf(*Background::createDefault()) == DEFAULTS);
}

TEST(Background, ColourIsKeptWholeAndAsFloats)
{
    // Colours are packed ARGB and passed as int, so values with a high alpha byte go through a
    // negative int; getColor must still return the whole value, alpha included.
    const struct {
        unsigned argb;
        Vec4 rgba;
    } cases[] = {
        {0x80FF4000, {1, byteValue(0x40), 0, byteValue(0x80)}},
        {0xFFFFFFFF, {1, 1, 1, 1}},
        {0x00000001, {0, 0, byteValue(1), 0}},
        {0x7F102030, {byteValue(0x10), byteValue(0x20), byteValue(0x30), byteValue(0x7F)}},
        {0, {0, 0, 0, 0}},
    };
    auto background = Background::create();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argb);
        background->setColor(int(c.argb));
        EXPECT_EQ(background->getColor(), int(c.argb));
        EXPECT_EQ(colorOf(*background), c.rgba);
    }
}

TEST(Background, CropRefusesOnlyANegativeSize)
{
    auto background = Background::create();
    // A negative offset is accepted; only a negative width or height throws, and the earlier crop
    // must then be kept unchanged.
    background->setCrop(-5, -6, 7, 8);
    for (const auto& bad : {std::array<int, 2>{-1, 5}, std::array<int, 2>{5, -1}, std::array<int, 2>{INT32_MIN, 0}}) {
        SCOPED_TRACE(bad[0]);
        EXPECT_THROW_EXACT(background->setCrop(1, 2, bad[0], bad[1]), std::invalid_argument, CROP_MESSAGE);
        EXPECT_EQ(stateOf(*background).crop, (std::array<int, 4>{-5, -6, 7, 8}));
    }
    // A zero width and height are accepted.
    background->setCrop(3, 4, 0, 0);
    EXPECT_EQ(stateOf(*background).crop, (std::array<int, 4>{3, 4, 0, 0}));
}

TEST(Background, ImageMustBeRgbOrRgbaAndSetsTheCrop)
{
    auto background = Background::create();
    auto rgb = Image2D::create(Image2D::RGB, 8, 4);
    // Setting an image resets the crop to cover the whole image, here 0, 0, 8, 4.
    background->setImage(rgb);
    EXPECT_EQ(background->getImage(), rgb);
    EXPECT_EQ(stateOf(*background).crop, (std::array<int, 4>{0, 0, 8, 4}));

    background->setCrop(1, 1, 2, 2);
    // Every non-RGB, non-RGBA format throws, and neither the image nor the crop set before may
    // change.
    for (int format : {int(Image2D::ALPHA), int(Image2D::LUMINANCE), int(Image2D::LUMINANCE_ALPHA)}) {
        SCOPED_TRACE(format);
        EXPECT_THROW_EXACT(background->setImage(Image2D::create(format, 16, 16)), std::invalid_argument,
                           FORMAT_MESSAGE);
        EXPECT_EQ(background->getImage(), rgb);
        EXPECT_EQ(stateOf(*background).crop, (std::array<int, 4>{1, 1, 2, 2}));
    }

    auto rgba = Image2D::create(Image2D::RGBA, 2, 16);
    background->setImage(rgba);
    EXPECT_EQ(background->getImage(), rgba);
    EXPECT_EQ(stateOf(*background).crop, (std::array<int, 4>{0, 0, 2, 16}));

    // A null image is accepted and resets the crop to all zeros.
    background->setImage(boost::shared_ptr<Image2D>());
    EXPECT_FALSE(background->getImage());
    EXPECT_EQ(stateOf(*background).crop, (std::array<int, 4>{0, 0, 0, 0}));
}

TEST(Background, ImageModesAreStoredUnchecked)
{
    auto background = Background::create();
    // Values outside the two defined modes are stored and returned as given, with no check.
    for (const auto& modes : {std::array<int, 2>{33, 32}, std::array<int, 2>{0, -1}, std::array<int, 2>{99, 33}}) {
        background->setImageMode(modes[0], modes[1]);
        EXPECT_EQ(background->getImageModeX(), modes[0]);
        EXPECT_EQ(background->getImageModeY(), modes[1]);
    }
}

TEST(Background, ReferencesAreTheTracksThenTheImage)
{
    auto background = Background::create();
    // The first call, without an image or tracks, finds no references.
    EXPECT_EQ(background->getReferences(nullptr, 0), 0);
    auto image = Image2D::create(Image2D::RGB, 4, 4);
    background->setImage(image);
    EXPECT_EQ(referencesOf(*background), (std::vector<boost::shared_ptr<Object3D>>{image}));
    auto track = ombrix_test::TestTrack::create();
    background->addAnimationTrack(track);
    // The animation track comes before the image.
    EXPECT_EQ(referencesOf(*background), (std::vector<boost::shared_ptr<Object3D>>{track, image}));

    boost::shared_ptr<Object3D> out[1];
    // A buffer of one entry cannot hold both references, so the call throws instead of filling
    // part of it.
    EXPECT_THROW_EXACT(background->getReferences(out, 1), std::invalid_argument,
                       "Background image exceeds reference limit in getReferences");
}

TEST(Background, DuplicateSharesTheImageAndKeepsTheCrop)
{
    auto background = Background::create();
    auto image = Image2D::create(Image2D::RGBA, 32, 32);
    background->setUserID(12);
    background->setColor(int(0x80123456));
    background->setImage(image);
    background->setImageMode(Background::REPEAT, 77);
    background->setCrop(8, 8, 16, 16);
    background->setColorClearEnable(false);
    background->setDepthClearEnable(false);
    // The copy must be a new object that shares the same Image2D pointer and keeps the user ID,
    // colour, modes, crop and clear flags.
    auto copy = boost::dynamic_pointer_cast<Background>(background->duplicate());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, background);
    EXPECT_EQ(copy->getUserID(), 12);
    EXPECT_TRUE(stateOf(*copy) == stateOf(*background));
    EXPECT_EQ(copy->getImage(), image);
    EXPECT_EQ(stateOf(*copy).crop, (std::array<int, 4>{8, 8, 16, 16}));

    // Without an image the crop is kept as well.
    auto plain = Background::create();
    // A negative crop offset set without an image must survive duplication too.
    plain->setCrop(-3, 4, 5, 6);
    auto plainCopy = boost::dynamic_pointer_cast<Background>(plain->duplicate());
    ASSERT_TRUE(plainCopy);
    EXPECT_TRUE(stateOf(*plainCopy) == stateOf(*plain));
}

TEST(Background, LoadReadsTheFields)
{
    ombrix_m3g::ObjectList objects;
    BackgroundFields f;
    f.userID = 5;
    f.color = 0x80FF4000;
    // Refers to the image record loaded first; in the loaded list it is objects.at(1).
    f.image = 2;
    f.imageModeX = 33;
    f.imageModeY = 200; // stored as the unsigned byte
    f.cropX = -1;
    f.cropY = 2;
    f.cropWidth = 3;
    f.cropHeight = 4;
    f.depthClearEnabled = false;
    f.colorClearEnabled = true;
    auto background =
        loadOne({ombrix_writer::image2DRecord(mutableImage(Image2D::RGBA, 8, 8)), backgroundRecord(f)}, &objects);
    ASSERT_TRUE(background);
    EXPECT_EQ(background->getUserID(), 5);
    EXPECT_TRUE(stateOf(*background) == (State{int(0x80FF4000),
                                               {1, byteValue(0x40), 0, byteValue(0x80)},
                                               true,
                                               false,
                                               boost::dynamic_pointer_cast<Image2D>(objects.at(1)),
                                               33,
                                               200,
                                               {-1, 2, 3, 4}}));
    EXPECT_TRUE(background->getImage());

    // The second load has no image; the modes come back as 32 and only the colour-clear flag
    // differs from its default.
    BackgroundFields g;
    g.cropWidth = 9;
    g.cropHeight = 10;
    g.colorClearEnabled = false;
    auto plain = loadOne({backgroundRecord(g)});
    ASSERT_TRUE(plain);
    EXPECT_TRUE(stateOf(*plain) == (State{0, {0, 0, 0, 0}, false, true, nullptr, 32, 32, {0, 0, 9, 10}}));
}

TEST(Background, LoadFailures)
{
    BackgroundFields self;
    // Four failures in the image index: pointing at the background itself, at index 1, at a
    // Material instead of an image, and at an ALPHA image. The first three fail as a bad reference
    // and the last as a bad format.
    self.image = 2; // its own index: not read yet
    BackgroundFields header;
    header.image = 1;
    BackgroundFields material;
    material.image = 2;
    BackgroundFields alpha;
    alpha.image = 2;
    BackgroundFields negative;
    negative.cropHeight = -1;
    auto truncated = backgroundRecord(BackgroundFields());
    // Drops the last byte of the body, so reading runs out of data.
    truncated.body.resize(truncated.body.size() - 1); // into the colour clear flag

    const auto alphaImage = ombrix_writer::image2DRecord(mutableImage(Image2D::ALPHA, 4, 4));
    const auto aMaterial = ombrix_writer::materialRecord(ombrix_writer::MaterialFields());
    EXPECT_THROW_EXACT(loadObjects({backgroundRecord(self)}), std::runtime_error, INDEX_MESSAGE);
    EXPECT_THROW_EXACT(loadObjects({backgroundRecord(header)}), std::runtime_error, INDEX_MESSAGE);
    EXPECT_THROW_EXACT(loadObjects({aMaterial, backgroundRecord(material)}), std::runtime_error, INDEX_MESSAGE);
    EXPECT_THROW_EXACT(loadObjects({alphaImage, backgroundRecord(alpha)}), std::invalid_argument, FORMAT_MESSAGE);
    EXPECT_THROW_EXACT(loadObjects({backgroundRecord(negative)}), std::invalid_argument, CROP_MESSAGE);
    EXPECT_THROW_EXACT(loadObjects({truncated}), std::runtime_error, "M3gObjectInputStream: unexpected end of data");
}

TEST(Background, Print)
{
    auto background = Background::create();
    background->setColor(int(0x80FF4000));
    background->setImageMode(Background::REPEAT, 5);
    background->setCrop(-1, 8, 16, 24);
    background->setColorClearEnable(false);
    // The heading and its underline are followed by the fields, one per line.
    const std::string header = "Background Object\n=================\n";
#ifdef OMBRIX_M3G_DESKTOP
    // On desktop builds the crop x of -1 prints as the unsigned 4294967295, and mode 5 prints as
    // UNKNOWN.
    EXPECT_EQ(ownPart(*background), header + "ColorRGBA: 0x80FF4000\n"
                                             "BackgroundImageModeX: REPEAT\n"
                                             "BackgroundImageModeY: UNKNOWN\n"
                                             "CropX:                4294967295\n"
                                             "CropY:                8\n"
                                             "CropSize WxH:         16x24\n"
                                             "DepthClearEnabled:    1\n"
                                             "ColorClearEnabled:    0\n");
    auto image = Image2D::create(Image2D::RGB, 4, 4);
    image->setUserID(77);
    // setImage resets the crop to 0, 0, 4, 4 and adds the image's user ID line to the output.
    background->setImage(image);
    background->setImageMode(Background::BORDER, Background::BORDER);
    EXPECT_EQ(ownPart(*background), header + "ColorRGBA: 0x80FF4000\n"
                                             "BackgroundImageID: 77\n"
                                             "BackgroundImageModeX: BORDER\n"
                                             "BackgroundImageModeY: BORDER\n"
                                             "CropX:                0\n"
                                             "CropY:                0\n"
                                             "CropSize WxH:         4x4\n"
                                             "DepthClearEnabled:    1\n"
                                             "ColorClearEnabled:    0\n");
#else
    // Other builds print the heading followed by one empty line per field: eight without an image,
    // nine with one.
    EXPECT_EQ(ownPart(*background), header + std::string(8, '\n'));
    background->setImage(Image2D::create(Image2D::RGB, 4, 4));
    EXPECT_EQ(ownPart(*background), header + std::string(9, '\n'));
#endif
}

#ifdef OMBRIX_M3G_DESKTOP
TEST(Background, PeerIsOfTheBackgroundClass)
{
    // FakeJni records each JNI call and every handle passed to a constructed peer; only the
    // Background class is known to it.
    ombrix_test::FakeJni jni;
    jni.knownClasses = {"javax/microedition/m3g/Background"};
    auto background = Background::create();
    EXPECT_NE(background->getJavaPeer(jni.env()), nullptr);
    ASSERT_EQ(jni.constructedHandles.size(), 1u);
    // The handle cell is allocated by getJavaPeer and is owned by the test once read back, hence
    // the delete.
    auto* cell = reinterpret_cast<ombrix_m3g::ObjectHandle*>(jni.constructedHandles[0]);
    EXPECT_EQ(cell->object, background);
    delete cell;
    EXPECT_EQ(jni.calls.at(0), "FindClass javax/microedition/m3g/Background");
}
#endif

TEST_F(BackgroundGl, WithoutABackgroundTheClearIsTransparentBlackAndFar)
{
    // A null background and a new one must give the same result: one glClear, no image draw, a
    // transparent black frame and far depth.
    const std::pair<const char*, boost::shared_ptr<Background>> cases[] = {
        {"no background", boost::shared_ptr<Background>()},
        {"new background", Background::create()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        fillMarker();
        ombrix_test::glCalls::reset();
        g->clear(c.second);
        EXPECT_EQ(count("glClear"), 1);
        EXPECT_EQ(count("glDrawArrays"), 0);
        for (const auto& xy : {std::array<int, 2>{0, 0}, std::array<int, 2>{63, 63}, std::array<int, 2>{20, 40}})
            EXPECT_TRUE(pixelNear(xy[0], xy[1], Rgba{0, 0, 0, 0}, 0));
        EXPECT_TRUE(depthWasCleared());
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(BackgroundGl, ClearsWithItsColour)
{
    auto background = Background::create();
    // 0x80FF4000 reads back as 255, 64, 0, 128; tolerance 1 covers the rounding of 64 and 128.
    background->setColor(int(0x80FF4000));
    g->clear(background);
    EXPECT_TRUE(pixelNear(10, 10, Rgba{255, 64, 0, 128}, 1));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST_F(BackgroundGl, WhatIsClearedFollowsTheEnables)
{
    const struct {
        const char* name;
        // targetDepth is passed to bindTarget; without a depth buffer, depth is not cleared even
        // when its clear is enabled.
        bool colorClear, depthClear, targetDepth;
        bool colorCleared, depthCleared;
    } cases[] = {
        {"colour off, depth on", false, true, true, false, true},
        {"both off", false, false, true, false, false},
        {"colour on, depth off", true, false, true, true, false},
        {"target without depth buffer", true, true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g->releaseTarget();
        // Rebinds on each pass so every case starts with its own depth setting.
        g->bindTarget(&surface, c.targetDepth, 0);
        fillMarker();
        auto background = Background::create();
        background->setColor(int(0xFF0000FF));
        background->setImage(columnBands());
        background->setColorClearEnable(c.colorClear);
        background->setDepthClearEnable(c.depthClear);
        ombrix_test::glCalls::reset();
        g->clear(background);
        EXPECT_EQ(count("glClear"), 1); // with mask 0 when nothing is cleared
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        if (c.colorCleared) {
            EXPECT_EQ(count("glDrawArrays"), 1);
        } else {
            // Without the colour clear the image is not drawn either.
            EXPECT_EQ(count("glDrawArrays"), 0);
            EXPECT_EQ(count("glTexImage2D"), 0);
            EXPECT_TRUE(pixelNear(5, 5, MARKER, 1));
            EXPECT_TRUE(pixelNear(60, 60, MARKER, 1));
        }
        EXPECT_EQ(depthWasCleared(), c.depthCleared);
    }
}

TEST_F(BackgroundGl, ClearsWhateverCompositingWasAppliedBefore)
{
    // Turns off every write, the depth test and enables blending before the clear; the clear must
    // still write colour and depth, leave blending off and the depth test on.
    auto mode = ombrix_m3g::CompositingMode::create();
    mode->setColorWriteEnable(false);
    mode->setAlphaWriteEnable(false);
    mode->setDepthWriteEnable(false);
    mode->setDepthTestEnable(false);
    mode->setBlending(ombrix_m3g::CompositingMode::ALPHA);
    ombrix_m3g::applyCompositingMode(mode);
    auto background = Background::create();
    background->setColor(int(0xFF00FF00));
    g->clear(background);
    EXPECT_TRUE(pixelNear(30, 30, Rgba{0, 255, 0, 255}, 0));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(depthWasCleared());
}

TEST_F(BackgroundGl, TheClearTurnsLightingOffAndForgetsTheMaterial)
{
    // Applying a material turns lighting on; the clear must turn it off and empty the cached
    // material so the next applyMaterial is not skipped.
    auto material = ombrix_m3g::Material::create();
    ombrix_m3g::applyMaterial(material);
    ASSERT_TRUE(glIsEnabled(GL_LIGHTING));
    g->clear(boost::shared_ptr<Background>());
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(ombrix_m3g::s_currentMaterial);
    // The same material lights the next mesh again.
    ombrix_m3g::applyMaterial(material);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(ombrix_m3g::s_currentMaterial, material);
}

TEST_F(BackgroundGl, ImageWithTheWholeCropFillsTheViewport)
{
    // Red left half, green right half; blue added to the first 16 rows.
    auto image = rgbImage(64, 32, [](int x, int y) {
        return Rgb{uint8_t(x < 32 ? 255 : 0), uint8_t(x >= 32 ? 255 : 0), uint8_t(y < 16 ? 255 : 0)};
    });
    auto background = Background::create();
    background->setColor(int(0xFF808080));
    background->setImage(image);
    g->clear(background);
    EXPECT_EQ(count("glDrawArrays"), 1);
    EXPECT_EQ(count("glTexImage2D"), 1);
    EXPECT_EQ(texCoordsOf(*background), FULL_TEX_COORDS);
    // The image's first row is at the top of the viewport (window y up).
    EXPECT_TRUE(pixelNear(8, 56, Rgba{255, 0, 255, 255}));
    EXPECT_TRUE(pixelNear(56, 56, Rgba{0, 255, 255, 255}));
    EXPECT_TRUE(pixelNear(8, 8, Rgba{255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(56, 8, Rgba{0, 255, 0, 255}));
    EXPECT_TRUE(pixelNear(0, 63, Rgba{255, 0, 255, 255}));
    EXPECT_TRUE(pixelNear(63, 0, Rgba{0, 255, 0, 255}));

    // Drawing state is put back, and the texture is uploaded once.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    // The second clear must reuse the uploaded texture: one glTexImage2D in total, but a second
    // draw.
    g->clear(background);
    EXPECT_EQ(count("glTexImage2D"), 1);
    EXPECT_EQ(count("glDrawArrays"), 2);
    EXPECT_TRUE(pixelNear(56, 8, Rgba{0, 255, 0, 255}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(BackgroundGl, ImageStaysInsideTheViewport)
{
    auto background = Background::create();
    background->setColor(int(0xFF000080));
    background->setImage(columnBands());
    // Viewport 16..47 on both axes; 64 texels over 32 pixels gives 8 pixels per band, e.g. x 18 is
    // in 16..23, red.
    g->setViewport(16, 16, 32, 32);
    g->clear(background);
    // Each band of 16 texels covers 8 pixels.
    EXPECT_TRUE(pixelNear(18, 30, opaque(RED)));
    EXPECT_TRUE(pixelNear(27, 30, opaque(GREEN)));
    EXPECT_TRUE(pixelNear(36, 30, opaque(BLUE)));
    EXPECT_TRUE(pixelNear(45, 30, opaque(WHITE)));
    // Nor does the clear reach past the viewport: what was there stays.
    for (const auto& xy : {std::array<int, 2>{8, 30}, std::array<int, 2>{56, 30}, std::array<int, 2>{30, 8},
                           std::array<int, 2>{30, 56}})
        EXPECT_TRUE(pixelNear(xy[0], xy[1], MARKER, 1));
}

TEST_F(BackgroundGl, EachAxisWrapsAsItsMode)
{
    const struct {
        int modeX, modeY;
        GLint wrapS, wrapT;
    } cases[] = {
        {Background::BORDER, Background::BORDER, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
        {Background::REPEAT, Background::BORDER, GL_REPEAT, GL_CLAMP_TO_EDGE},
        {Background::BORDER, Background::REPEAT, GL_CLAMP_TO_EDGE, GL_REPEAT},
        {Background::REPEAT, Background::REPEAT, GL_REPEAT, GL_REPEAT},
        {99, 0, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE}, // other values act as BORDER
    };
    auto image = columnBands();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.modeX << ", " << c.modeY);
        auto background = Background::create();
        background->setImage(image);
        background->setImageMode(c.modeX, c.modeY);
        g->clear(background);
        // Binds the image's texture because texParameter queries whatever texture is bound.
        glBindTexture(GL_TEXTURE_2D, image->getGLTexture()->getName());
        EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_S), c.wrapS);
        EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_T), c.wrapT);
        // The image is always sampled with linear filtering and drawn with REPLACE, so the current
        // colour cannot tint it.
        EXPECT_EQ(texParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(texParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        EXPECT_EQ(textureEnvMode(), GL_REPLACE);
    }
}

TEST_F(BackgroundGl, RepeatInXMapsTheCropAcrossTheViewport)
{
    auto background = Background::create();
    background->setImage(columnBands());
    background->setImageMode(Background::REPEAT, Background::BORDER);
    // Crop columns 16..47 of 64: s runs from 16 / 64 = 0.25 to 48 / 64 = 0.75, so the left half of
    // the viewport is green and the right half blue.
    background->setCrop(16, 0, 32, 32);
    g->clear(background);
    EXPECT_EQ(texCoordsOf(*background), (std::array<float, 8>{0.25f, 0, 0.25f, 1, 0.75f, 0, 0.75f, 1}));
    EXPECT_TRUE(pixelNear(8, 32, opaque(GREEN)));
    EXPECT_TRUE(pixelNear(56, 32, opaque(BLUE)));

    // A crop past the right edge repeats the image from its left edge.
    background->setCrop(48, 0, 32, 32);
    g->clear(background);
    EXPECT_EQ(texCoordsOf(*background), (std::array<float, 8>{0.75f, 0, 0.75f, 1, 1.25f, 0, 1.25f, 1}));
    EXPECT_TRUE(pixelNear(8, 32, opaque(WHITE)));
    EXPECT_TRUE(pixelNear(56, 32, opaque(RED)));
}

TEST_F(BackgroundGl, RepeatInYTakesTheRowsAboveTheCropY)
{
    auto background = Background::create();
    background->setImage(rowBands());
    background->setImageMode(Background::BORDER, Background::REPEAT);
    // Crop rows 8..23 of 32.
    background->setCrop(0, 8, 64, 16);
    g->clear(background);
    // t runs from (8 - 16) / 32 at the top to 8 / 32 at the bottom.
    EXPECT_EQ(texCoordsOf(*background), (std::array<float, 8>{0, -0.25f, 0, 0.25f, 1, -0.25f, 1, 0.25f}));
    // The top half has negative t, which wraps to rows 24..31.
    EXPECT_TRUE(pixelNear(32, 48, opaque(YELLOW))); // rows -8..-1, repeated from the last rows
    EXPECT_TRUE(pixelNear(32, 16, opaque(RED)));    // rows 0..7
}

TEST_F(BackgroundGl, BorderCropsAreWidenedOntoTheViewport)
{
    // X: crop columns 8..23 map onto the viewport, red then green.
    auto columns = Background::create();
    columns->setImage(columnBands());
    columns->setCrop(8, 0, 16, 32);
    g->clear(columns);
    EXPECT_EQ(texCoordsOf(*columns), FULL_TEX_COORDS);
    EXPECT_TRUE(pixelNear(8, 32, opaque(RED)));
    EXPECT_TRUE(pixelNear(56, 32, opaque(GREEN)));

    // Y: crop rows 8..23 map onto the viewport, green on top, blue below.
    auto rows = Background::create();
    rows->setImage(rowBands());
    // Rows 8..15 are green and rows 16..23 blue; the first rows go to the top.
    rows->setCrop(0, 8, 64, 16);
    g->clear(rows);
    EXPECT_EQ(texCoordsOf(*rows), FULL_TEX_COORDS);
    EXPECT_TRUE(pixelNear(32, 48, opaque(GREEN)));
    EXPECT_TRUE(pixelNear(32, 16, opaque(BLUE)));
}

TEST_F(BackgroundGl, WidenedQuadEdgesAreTruncated)
{
    // Viewport 3 wide: left 0, right 2. Crop x 1, width 3 of a 4-wide image: sx = 2/3, so the left
    // edge -2/3 truncates to 0 and the right edge stays 2. The quad then starts at texel 0, and
    // the first pixel (s = 1/6) is mostly the red first column.
    auto image = rgbImage(4, 4, [](int x, int) { return x == 0 ? RED : GREEN; });
    auto background = Background::create();
    background->setImage(image);
    background->setCrop(1, 0, 3, 4);
    g->setViewport(0, 0, 3, SIZE);
    g->clear(background);
    // Tolerance 8 covers the linear blend of red with the neighbouring green in this first pixel.
    EXPECT_TRUE(pixelNear(0, 32, Rgba{212, 43, 0, 255}, 8));
    EXPECT_TRUE(pixelNear(1, 32, opaque(GREEN), 2));
    EXPECT_TRUE(pixelNear(2, 32, opaque(GREEN), 2));
}

TEST_F(BackgroundGl, AnEmptyCropOrImageDrawsNoImage)
{
    const struct {
        const char* name;
        std::function<void(Background&)> setUp;
    } cases[] = {
        {"crop width 0", [](Background& b) {
             b.setImage(columnBands());
             b.setCrop(0, 0, 0, 32);
         }},
        {"crop height 0", [](Background& b) {
             b.setImage(columnBands());
             b.setCrop(0, 0, 64, 0);
         }},
        {"image width 0", [](Background& b) {
             b.setImage(Image2D::create(Image2D::RGB, 0, 4));
             // REPEAT here makes sure the zero-width image is skipped in that mode as well.
             b.setImageMode(Background::REPEAT, Background::REPEAT);
             b.setCrop(0, 0, 4, 4);
         }},
        {"image height 0", [](Background& b) {
             b.setImage(Image2D::create(Image2D::RGBA, 4, 0));
             b.setCrop(0, 0, 4, 4);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto background = Background::create();
        background->setColor(int(0xFF00FF00));
        c.setUp(*background);
        ombrix_test::glCalls::reset();
        g->clear(background);
        EXPECT_EQ(count("glClear"), 1);
        EXPECT_EQ(count("glDrawArrays"), 0);
        EXPECT_EQ(count("glTexImage2D"), 0);
        EXPECT_TRUE(pixelNear(32, 32, Rgba{0, 255, 0, 255}, 0));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(BackgroundGl, AStaleColourDoesNotDarkenTheImage)
{
    // An RGB image takes its alpha from the current colour unless the clear sets it.
    glColor4f(0, 0, 0, 0.25f);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLfloat(GL_MODULATE));
    auto background = Background::create();
    background->setImage(columnBands());
    g->clear(background);
    // Both ends read back at full alpha and colour despite the dim, transparent current colour set
    // above.
    EXPECT_TRUE(pixelNear(4, 32, opaque(RED)));
    EXPECT_TRUE(pixelNear(60, 32, opaque(WHITE)));
}

TEST_F(BackgroundGl, TheClearTouchesNothingOutsideTheViewportIncludingDepth)
{
    auto background = Background::create();
    background->setColor(int(0xFF00FF00));
    // Viewport covering x 0..31 of the surface.
    g->setViewport(0, 0, 32, 64); // the left half
    g->clear(background);
    EXPECT_TRUE(pixelNear(16, 32, Rgba{0, 255, 0, 255}, 0));
    EXPECT_TRUE(pixelNear(48, 32, MARKER, 0));
    // The right half keeps the marker depth 0.5, which a fragment at 0.9 does not pass.
    EXPECT_FALSE(depthTestPasses(0.9f));
}

TEST_F(BackgroundGl, AViewportAtTheEndOfTheIntRangeIsProjectedOntoItself)
{
    // Its right and top edges lie past INT_MAX in window coordinates.
    const int size = 16384;
    const int x = INT_MAX - 100;
    const int y = INT_MIN + 32; // window y: 64 - (y + size), which is INT_MAX - 16351
    auto background = Background::create();
    background->setImage(columnBands());
    g->setViewport(x, y, size, size);
    g->clear(background);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // Computed in 64-bit because y + size and x + size leave the int range; the expected diagonal
    // entries are 2 / (right - left) and 2 / (top - bottom), with right = left + size - 1, worked
    // in float.
    const int64_t windowY = 64 - (int64_t(y) + size);
    EXPECT_FLOAT_EQ(projection[0], 2 / (float(x + int64_t(size) - 1) - float(x)));
    EXPECT_FLOAT_EQ(projection[5], 2 / (float(windowY + size - 1) - float(windowY)));
    // Far off the surface: nothing on it changes.
    EXPECT_TRUE(pixelNear(32, 32, MARKER, 1));
}

// State an earlier draw may leave behind that the image must not show.
TEST_F(BackgroundGl, TheImageIsDrawnWithoutFogCullingOrTextureMatrix)
{
    // Each entry leaves one piece of GL state behind; it stays in place through the next clears,
    // so later cases also run with the earlier leftovers still set.
    const std::vector<std::pair<const char*, std::function<void()>>> leftovers = {
        {"fog",
         [] {
             auto fog = ombrix_m3g::Fog::create();
             fog->setMode(ombrix_m3g::Fog::LINEAR);
             fog->setLinear(0.0f, 0.5f);
             fog->setColor(int(0xFF00FF));
             ombrix_m3g::applyFog(fog);
         }},
        {"front faces culled",
         [] {
             glEnable(GL_CULL_FACE);
             glCullFace(GL_FRONT);
         }},
        {"texture matrix",
         [] {
             glMatrixMode(GL_TEXTURE);
             glLoadIdentity();
             glTranslatef(0.5f, 0.0f, 0.0f);
             glMatrixMode(GL_MODELVIEW);
         }},
    };
    auto background = Background::create();
    background->setImage(columnBands());
    for (const auto& leftover : leftovers) {
        SCOPED_TRACE(leftover.first);
        leftover.second();
        g->clear(background);
        // With none of the leftovers visible, the image's first and last bands read back
        // unchanged.
        EXPECT_TRUE(pixelNear(4, 32, opaque(RED)));
        EXPECT_TRUE(pixelNear(60, 32, opaque(WHITE)));
    }
    // Turns fog off again so that it does not carry into later tests.
    ombrix_m3g::applyFog(boost::shared_ptr<ombrix_m3g::Fog>());
}
