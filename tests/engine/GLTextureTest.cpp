/*
 * Exercises GLTexture, the OpenGL ES texture behind each Image2D, against a live context. A
 * texture gets its name and its full upload only at the first bind; later Image2D::set or
 * markDirty calls are folded into one glTexSubImage2D at the next bind. Images with odd row
 * lengths are drawn and read back pixel by pixel. Format checks and name deletion are covered too:
 * a name is deleted at once when a context is current, and otherwise at a later bind, even when
 * the image dies on another thread. GlCallCounter counts GL calls between resets, so each test
 * resets it before the step it measures.
 */
#include "ExactThrow.h"
#include "GlCallCounter.h"
#include "GlContext.h"
#include "ombrix_m3g/GLTexture.h"
#include "ombrix_m3g/Image2D.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

using ombrix_m3g::GLTexture;
using ombrix_m3g::Image2D;
using ombrix_m3g::Rect;
using ombrix_test::glCalls::count;
using Bytes = std::vector<uint8_t>;
using Rgba = std::array<uint8_t, 4>;

namespace {

// The side of the square area drawImage fills; texel centres are mapped into it.
const int VIEW = ombrix_test::GlContext::WIDTH;

class GLTextureGl : public ombrix_test::GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        // Without a working context from the base fixture there is nothing to set up.
        if (HasFatalFailure())
            return;
        // A texture left bound by an earlier test could otherwise mask a bind that did nothing.
        glBindTexture(GL_TEXTURE_2D, 0);
        // The default alignment, which tightly packed odd rows do not meet.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // Counts start from zero, so the setup calls above are not counted.
        ombrix_test::glCalls::reset();
    }
};

// Puts the test context back however the test ends.
struct RestoreContext {
    // Runs at scope exit even when an ASSERT inside the scope returns early, so later tests still
    // find the test context current.
    ~RestoreContext()
    {
        const ombrix_test::GlContext& gl = ombrix_test::glContext();
        eglMakeCurrent(gl.display, gl.surface, gl.surface, gl.context);
    }
};

GLint boundTexture()
{
    // The -1 stays if the query writes nothing, which no real texture name equals.
    GLint name = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
}

// Binds the image's texture with point sampling and draws it over the whole viewport, texel
// row 0 at the bottom, replacing the fragment colour.
void drawImage(Image2D& image)
{
    // The drawing state is reset in full, so that only the texture's colour reaches the
    // framebuffer whatever an earlier test left behind.
    glViewport(0, 0, VIEW, VIEW);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_FOG);
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Maps the unit square onto the whole viewport, with y running up from the bottom.
    glOrthof(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(1, 1, 1, 1);

    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    // The bind performs any pending upload; the filter and wrap settings after it apply to the
    // texture now bound.
    image.getGLTexture()->bind();
    // Nearest filtering makes each sampled pixel show exactly one texel, and it keeps the mipmap
    // levels GLTexture has generated out of the result.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Replace mode takes the texel's channels and uses the white fragment only for channels the
    // format lacks.
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);

    // The same array serves as positions and as texture coordinates, so texel row 0 lands at the
    // bottom of the view.
    static const GLfloat corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, corners);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, corners);
    // Four corners as a triangle strip cover the square with two triangles.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
}

// The colour a texel of the format shows when it replaces a white fragment.
Rgba shown(int format, const uint8_t* texel)
{
    // Mirrors GL_REPLACE: ALPHA keeps the fragment's white and takes its alpha from the texel,
    // luminance is spread over red, green and blue, and a missing alpha becomes the fragment's
    // 255.
    switch (format) {
    case Image2D::ALPHA:
        return {255, 255, 255, texel[0]};
    case Image2D::LUMINANCE:
        return {texel[0], texel[0], texel[0], 255};
    case Image2D::LUMINANCE_ALPHA:
        return {texel[0], texel[0], texel[0], texel[1]};
    case Image2D::RGB:
        return {texel[0], texel[1], texel[2], 255};
    default:
        // RGBA, and any other format value, read four bytes.
        return {texel[0], texel[1], texel[2], texel[3]};
    }
}

// Reads the centre of every texel of the drawn image and compares it with the stored pixels.
void expectTexelsShown(const Image2D& image, const Bytes& pixels)
{
    const int w = image.getWidth();
    const int h = image.getHeight();
    const int bpp = image.getBytesPerPixel();
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            // The centre of texel i is (i + 0.5) / w of the way across; with w = 5, texel 2 sits
            // exactly halfway.
            const int x = int((i + 0.5) * VIEW / w);
            const int y = int((j + 0.5) * VIEW / h);
            // The texel's bytes start at (j * w + i) * bpp; for RGB 3x2, texel (1, 1) starts at
            // byte 12.
            const Rgba expected = shown(image.getFormat(), &pixels[size_t((j * w + i) * bpp)]);
            const Rgba actual = ombrix_test::readPixel(x, y);
            EXPECT_EQ(actual, expected) << "texel (" << i << ", " << j << ") at pixel (" << x << ", " << y << ")";
        }
    }
}

// Distinct, non-white bytes.
Bytes pattern(size_t n, uint8_t first)
{
    // Each byte is first + 17 * i, wrapping modulo 256; since 17 is odd, no value repeats within
    // 256 bytes.
    Bytes bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = uint8_t(first + 17 * i);
    return bytes;
}

// A format and size whose row length in bytes tests the unpack alignment.
struct OddImage {
    const char* name;
    int format;
    int width, height;
};

// Row lengths in bytes that are not multiples of 4 (and one single row, and one that is).
const OddImage ODD_IMAGES[] = {
    {"RGB 3x2", Image2D::RGB, 3, 2},
    {"LUMINANCE 5x1", Image2D::LUMINANCE, 5, 1},
    {"LUMINANCE 5x3", Image2D::LUMINANCE, 5, 3},
    {"LUMINANCE_ALPHA 3x3", Image2D::LUMINANCE_ALPHA, 3, 3},
    {"ALPHA 3x2", Image2D::ALPHA, 3, 2},
    {"RGB 5x4", Image2D::RGB, 5, 4},
    {"RGBA 3x2", Image2D::RGBA, 3, 2},
};

// An image whose format never passed the checks of Image2D, to reach GLTexture's own.
class UncheckedImage : public Image2D {
public:
    // setFormat bypasses Image2D's own checks, so constructing the GLTexture reaches GLTexture's
    // format check; the texture is destroyed at the end of the scope without ever being bound.
    static void makeTexture(int format)
    {
        UncheckedImage image;
        image.setFormat(format);
        GLTexture texture(image);
    }
};

} // namespace

TEST_F(GLTextureGl, BindingTwiceUploadsOnce)
{
    auto image = Image2D::create(Image2D::RGBA, 64, 64);
    GLTexture* texture = image->getGLTexture();
    ASSERT_NE(texture, nullptr);
    // Before the first bind the texture has no name, 0.
    EXPECT_EQ(texture->getName(), 0u);
    EXPECT_EQ(count("glGenTextures"), 0); // nothing happens in OpenGL ES before the first bind
    EXPECT_EQ(count("glTexImage2D"), 0);

    // The first bind generates a name, uploads the whole image once and leaves the texture bound.
    texture->bind();
    const GLuint name = texture->getName();
    EXPECT_NE(name, 0u);
    EXPECT_EQ(count("glGenTextures"), 1);
    EXPECT_EQ(count("glTexImage2D"), 1);
    EXPECT_EQ(count("glTexSubImage2D"), 0);
    EXPECT_EQ(boundTexture(), GLint(name));
    GLint generateMipmap = 0;
    // Mipmap generation is switched on for the texture.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, &generateMipmap);
    EXPECT_EQ(generateMipmap, GL_TRUE);

    // The texture is unbound and the counters reset, so the second bind must rebind it and its
    // calls are counted alone.
    glBindTexture(GL_TEXTURE_2D, 0);
    ombrix_test::glCalls::reset();
    texture->bind();
    EXPECT_EQ(texture->getName(), name);
    EXPECT_EQ(count("glGenTextures"), 0);
    EXPECT_EQ(count("glTexImage2D"), 0);
    EXPECT_EQ(count("glTexSubImage2D"), 0);
    EXPECT_EQ(count("glBindTexture"), 1);
    EXPECT_EQ(boundTexture(), GLint(name));
}

TEST_F(GLTextureGl, EveryImageHasItsOwnName)
{
    auto a = Image2D::create(Image2D::RGB, 4, 4);
    auto b = Image2D::create(Image2D::RGB, 4, 4);
    // A duplicate image gets its own texture, so the three binds make three full uploads and three
    // different names.
    auto copy = boost::dynamic_pointer_cast<Image2D>(a->duplicate());
    ASSERT_TRUE(copy);
    a->getGLTexture()->bind();
    b->getGLTexture()->bind();
    copy->getGLTexture()->bind();
    EXPECT_EQ(count("glTexImage2D"), 3);
    EXPECT_NE(a->getGLTexture()->getName(), b->getGLTexture()->getName());
    EXPECT_NE(a->getGLTexture()->getName(), copy->getGLTexture()->getName());
    EXPECT_NE(b->getGLTexture()->getName(), copy->getGLTexture()->getName());
}

TEST_F(GLTextureGl, ASetIsUploadedAsOneSubImageAtTheNextBind)
{
    auto image = Image2D::create(Image2D::RGBA, 64, 64);
    GLTexture* texture = image->getGLTexture();
    texture->bind();
    const GLuint name = texture->getName();

    const Bytes pixel = {1, 2, 3, 4};
    const struct {
        const char* name;
        // Every rectangle is set with the same pixel bytes before a single bind.
        std::vector<Rect> sets; // each set's rectangle, before one bind
        int subImages;
    } cases[] = {
        {"one pixel", {Rect(10, 20, 1, 1)}, 1},
        {"two sets", {Rect(0, 0, 1, 1), Rect(63, 63, 1, 1)}, 1},
        {"an empty rectangle still marks the image", {Rect(0, 0, 0, 0)}, 1},
        {"no set", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In the "two sets" case two opposite corners still give one sub-image upload. An empty
        // rectangle passed through set still marks the image, which an empty rectangle passed to
        // markDirty does not.
        for (const Rect& r : c.sets)
            image->set(r.x, r.y, r.width, r.height, pixel.data());
        ombrix_test::glCalls::reset();
        texture->bind();
        EXPECT_EQ(count("glTexSubImage2D"), c.subImages);
        EXPECT_EQ(count("glTexImage2D"), 0);
        EXPECT_EQ(count("glGenTextures"), 0);
        EXPECT_EQ(texture->getName(), name);
        EXPECT_EQ(boundTexture(), GLint(name));
        // A second bind uploads nothing more, so the first bind cleared the mark.
        texture->bind();
        EXPECT_EQ(count("glTexSubImage2D"), c.subImages);
    }

    // A set that fails marks nothing.
    ombrix_test::glCalls::reset();
    const Bytes row(32);
    // x 60 plus width 8 passes the right edge of the 64-wide image, so the call is refused before
    // it marks anything.
    EXPECT_THROW_EXACT(image->set(60, 0, 8, 1, row.data()), std::invalid_argument,
                       "Image2D.set(x, y, w, h, byteImage ) -- supplied image does not fit within this image");
    texture->bind();
    EXPECT_EQ(count("glTexSubImage2D"), 0);
    EXPECT_EQ(count("glTexImage2D"), 0);
}

TEST_F(GLTextureGl, ASetBeforeTheFirstBindIsPartOfTheFullUpload)
{
    auto image = Image2D::create(Image2D::RGB, 4, 4);
    const Bytes pixel = {9, 9, 9};
    // A set made before the first bind is already in the image's pixels, so the first full upload
    // carries it and no sub-image follows.
    image->set(1, 1, 1, 1, pixel.data());
    image->getGLTexture()->bind();
    EXPECT_EQ(count("glTexImage2D"), 1);
    EXPECT_EQ(count("glTexSubImage2D"), 0);
}

TEST_F(GLTextureGl, OnlyANonEmptyRegionIsMarked)
{
    auto image = Image2D::create(Image2D::ALPHA, 8, 8);
    GLTexture* texture = image->getGLTexture();
    texture->bind();
    // A zero or negative width or height leaves nothing marked, so no sub-image upload follows.
    for (const Rect& r : {Rect(0, 0, 0, 8), Rect(0, 0, 8, 0), Rect(0, 0, -1, 8), Rect(0, 0, 8, -3)}) {
        texture->markDirty(r);
        ombrix_test::glCalls::reset();
        texture->bind();
        EXPECT_EQ(count("glTexSubImage2D"), 0) << r.width << " x " << r.height;
    }
    // A non-empty rectangle marks the texture, and the next bind makes exactly one sub-image
    // upload.
    texture->markDirty(Rect(0, 0, 8, 8));
    ombrix_test::glCalls::reset();
    texture->bind();
    EXPECT_EQ(count("glTexSubImage2D"), 1);
}

TEST_F(GLTextureGl, OddRowLengthsShowTheRightTexels)
{
    for (const OddImage& odd : ODD_IMAGES) {
        SCOPED_TRACE(odd.name);
        // The probe serves only to learn the bytes per pixel of the format before the pixel data
        // is built.
        auto probe = Image2D::create(odd.format, odd.width, odd.height);
        const Bytes pixels = pattern(size_t(odd.width * odd.height * probe->getBytesPerPixel()), 20);
        auto image = Image2D::create(odd.format, odd.width, odd.height, pixels.data());
        ombrix_test::glCalls::reset();
        drawImage(*image);
        // The whole image goes up in a single glTexImage2D; wrong row strides would show up as
        // wrong texels below.
        EXPECT_EQ(count("glTexImage2D"), 1);
        expectTexelsShown(*image, pixels);
    }
}

TEST_F(GLTextureGl, OddRowLengthsShowTheRightTexelsAfterASet)
{
    for (const OddImage& odd : ODD_IMAGES) {
        SCOPED_TRACE(odd.name);
        auto image = Image2D::create(odd.format, odd.width, odd.height);
        const size_t bpp = size_t(image->getBytesPerPixel());
        // An image created without pixels holds 0xFF in every byte, so it draws white.
        drawImage(*image); // uploads the white image
        expectTexelsShown(*image, Bytes(size_t(odd.width * odd.height) * bpp, 0xFF));

        Bytes pixels = pattern(size_t(odd.width * odd.height) * bpp, 5);
        // The whole image is set first, and then one texel on its own, so both changes are pending
        // at the next bind.
        image->set(0, 0, odd.width, odd.height, pixels.data());
        // And one more texel, at (1, last row), on its own.
        const Bytes texel = pattern(bpp, 200);
        image->set(1, odd.height - 1, 1, 1, texel.data());
        // The expected pixels are brought in line with the texel set; for RGB 3x2 its offset is
        // ((2 - 1) * 3 + 1) * 3 = 12.
        std::copy(texel.begin(), texel.end(), pixels.begin() + ptrdiff_t(((odd.height - 1) * odd.width + 1) * bpp));

        ombrix_test::glCalls::reset();
        drawImage(*image);
        // Both pending sets go up in one sub-image upload, with no full upload.
        EXPECT_EQ(count("glTexSubImage2D"), 1);
        EXPECT_EQ(count("glTexImage2D"), 0);
        expectTexelsShown(*image, pixels);
    }
}

TEST_F(GLTextureGl, APalettisedImageShowsItsExpandedColours)
{
    // Two RGB palette entries, (200, 10, 20) and (30, 180, 40); each index picks one of them.
    const Bytes palette = {200, 10, 20, 30, 180, 40};
    const Bytes indices = {0, 1, 1, 0, 1, 1};
    auto image = Image2D::create(Image2D::RGB, 3, 2, indices.data(), palette.data(), palette.size());
    drawImage(*image);
    // The expected texels are the palette entries named by the indices 0, 1, 1, 0, 1, 1, in order.
    expectTexelsShown(*image, {200, 10, 20, 30, 180, 40, 30, 180, 40, 200, 10, 20, 30, 180, 40, 30, 180, 40});
}

TEST_F(GLTextureGl, AFormatOutsideTheImageFormatsIsRefused)
{
    // Image2D refuses such a format itself, so only an image built around its checks gets here.
    for (int format : {0, 95, 101, -1}) {
        // The values 0, 95, 101 and -1 are refused with the exact message, while each value from
        // 96 to 100 passes.
        SCOPED_TRACE(format);
        EXPECT_THROW_EXACT(UncheckedImage::makeTexture(format), std::invalid_argument, "Invalid image format");
    }
    for (int format : {96, 97, 98, 99, 100})
        EXPECT_NO_THROW(UncheckedImage::makeTexture(format)) << format;
}

TEST_F(GLTextureGl, DestroyingAnImageDeletesItsNameAtOnceWhenAContextIsCurrent)
{
    auto image = Image2D::create(Image2D::LUMINANCE, 4, 4);
    image->getGLTexture()->bind();
    const GLuint name = image->getGLTexture()->getName();
    ASSERT_TRUE(glIsTexture(name));
    ombrix_test::glCalls::reset();
    // Dropping the last reference with a context current deletes the name at once.
    image.reset();
    EXPECT_EQ(count("glDeleteTextures"), 1);
    EXPECT_FALSE(glIsTexture(name));

    // An image never bound has no name to give back.
    Image2D::create(Image2D::LUMINANCE, 4, 4).reset();
    EXPECT_EQ(count("glDeleteTextures"), 1);
}

TEST_F(GLTextureGl, DestroyingAnImageWithoutAContextDefersTheDeleteToTheNextBind)
{
    // A second image whose binds later drive the deferred delete.
    auto other = Image2D::create(Image2D::RGB, 2, 2);
    other->getGLTexture()->bind();
    auto image = Image2D::create(Image2D::RGB, 2, 2);
    image->getGLTexture()->bind();
    const GLuint name = image->getGLTexture()->getName();
    ASSERT_TRUE(glIsTexture(name));

    const ombrix_test::GlContext& gl = ombrix_test::glContext();
    {
        RestoreContext restore;
        // With no context current, destroying the image cannot call GL.
        ASSERT_TRUE(eglMakeCurrent(gl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
        ombrix_test::glCalls::reset();
        image.reset();
        EXPECT_EQ(count("glDeleteTextures"), 0);
    }
    ASSERT_EQ(eglGetCurrentContext(), gl.context);
    // The block's end made the test context current again, and the name is still alive.
    EXPECT_TRUE(glIsTexture(name));

    // The next bind of any texture deletes the pending name and uploads nothing.
    other->getGLTexture()->bind();
    EXPECT_EQ(count("glDeleteTextures"), 1);
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(count("glTexImage2D"), 0);

    // The pending name was deleted only once, so a further bind deletes nothing.
    other->getGLTexture()->bind();
    EXPECT_EQ(count("glDeleteTextures"), 1);
}

// Images go on other threads, which have no context, while this one keeps binding: every name
// they give back is deleted at a later bind, none is lost.
TEST_F(GLTextureGl, NamesGivenBackOnOtherThreadsWhileBindingAreAllDeleted)
{
    constexpr int THREADS = 4;
    constexpr int PER_THREAD = 300;
    auto bound = Image2D::create(Image2D::RGB, 2, 2);
    // Every image is created and bound here, on the thread that holds the context, so each one has
    // a name.
    std::vector<std::vector<boost::shared_ptr<Image2D>>> images(THREADS);
    std::vector<GLuint> names;
    for (auto& batch : images)
        for (int i = 0; i < PER_THREAD; ++i) {
            batch.push_back(Image2D::create(Image2D::RGB, 2, 2));
            batch.back()->getGLTexture()->bind();
            names.push_back(batch.back()->getGLTexture()->getName());
        }
    std::atomic<int> running{THREADS};
    std::vector<std::thread> threads;
    for (auto& batch : images)
        threads.emplace_back([&batch, &running] {
            while (!batch.empty())
                batch.pop_back();
            --running;
        });
    // This thread keeps binding while the others return names, so the returns race with the binds.
    while (running.load() > 0)
        bound->getGLTexture()->bind();
    for (std::thread& thread : threads)
        thread.join();
    // One more bind after the joins deletes any name returned after the loop's last bind.
    bound->getGLTexture()->bind();
    int alive = 0;
    for (GLuint name : names)
        alive += glIsTexture(name) ? 1 : 0;
    EXPECT_EQ(alive, 0) << "of " << names.size() << " names given back";
}
