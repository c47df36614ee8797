/*
 * Tests the Rect containment and intersection rules and the Image2D factories, set, palettes,
 * duplicate, file loading, print output and Java peer. The helpers in the anonymous namespace are
 * shared by all the tests. GuardedBytes puts source data right before an unreadable page, so a
 * read of even one byte too many crashes the test. pixelsOf, sequence, ownPart and loadedImage
 * turn an image's stored pixels, print output or file record into values that EXPECT_EQ can
 * compare. Every expected exception message is compared in full.
 */
#include "ExactThrow.h"
#include "FakeJni.h"
#include "LoadFixture.h"
#include "ObjectEncoders.h"
#include "OutputCapture.h"
#include "TestObjects.h"
#include "ombrix_m3g/GLTexture.h"
#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/Rect.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using ombrix_m3g::GLTexture;
using ombrix_m3g::Image2D;
using ombrix_m3g::Rect;
using ombrix_writer::Bytes;
using ombrix_writer::image2DRecord;
using ombrix_writer::Image2DFields;
using ombrix_test::loadObjects;

namespace {

// Every character of these texts is part of what the tests check, spacing included, so they must
// be copied exactly from what the code throws.
const char* const IMMUTABLE_MESSAGE = "Image2D.set(x, y, w, h, byteImage ) -- This Image2D is immutable";
const char* const NULL_SET_MESSAGE = "Image2D.set(x, y, w, h, byteImage ) --Null image reference";
const char* const FIT_MESSAGE = "Image2D.set(x, y, w, h, byteImage ) -- supplied image does not fit within this image";
const char* const SIZE_MESSAGE = "Image2D: image size out of range";
const char* const PIXEL_LENGTH_MESSAGE = "Invalid pixel array length in Image2D file constructor";

// One row per pixel format: the byte count getBytesPerPixel must report, and the name that is used
// in traces and in the desktop print output.
struct FormatInfo {
    int format;
    int bytesPerPixel;
    const char* name;
};

// All five formats; each loop over this table runs its checks once per format.
const FormatInfo FORMATS[] = {
    {Image2D::ALPHA, 1, "ALPHA"},
    {Image2D::LUMINANCE, 1, "LUMINANCE"},
    {Image2D::LUMINANCE_ALPHA, 2, "LUMINANCE_ALPHA"},
    {Image2D::RGB, 3, "RGB"},
    {Image2D::RGBA, 4, "RGBA"},
};

// Bytes that end right where an unreadable page begins: reading one byte past them faults.
class GuardedBytes {
public:
    // Rounds the data up to whole pages, maps one extra page, makes that last page inaccessible
    // and copies the bytes so they end right at its start. With a 4096-byte page and 18 bytes:
    // dataPages = 1, m_length = 8192, and the data starts at offset 4078. With no bytes, dataPages
    // = 0 and the only page is the guard, so data() points at memory that cannot be read at all.
    explicit GuardedBytes(const Bytes& bytes)
    {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        // Ceiling division: any partial page counts as a whole page.
        const size_t dataPages = (bytes.size() + page - 1) / page;
        // The extra page is the guard.
        m_length = (dataPages + 1) * page;
        // A private anonymous mapping, so it comes zero-filled and is not backed by any file.
        void* base = mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED)
            throw std::runtime_error("mmap failed");
        m_base = static_cast<uint8_t*>(base);
        // Only the last page loses access; the data pages before it stay readable and writable.
        if (mprotect(m_base + dataPages * page, page, PROT_NONE) != 0)
            throw std::runtime_error("mprotect failed");
        // The data is placed at the end of the data pages, so its last byte is the one just before
        // the guard.
        m_data = m_base + dataPages * page - bytes.size();
        // Skipped when there is nothing to copy.
        if (!bytes.empty())
            std::memcpy(m_data, bytes.data(), bytes.size());
    }
    // Unmaps the whole region, guard page included.
    ~GuardedBytes() { munmap(m_base, m_length); }
    // Copying is deleted so that each mapping is unmapped exactly once.
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    const uint8_t* data() const { return m_data; }

private:
    // Start of the mapping; this is what munmap is given.
    uint8_t* m_base = nullptr;
    // First copied byte; it lies inside the mapping, not at its start.
    uint8_t* m_data = nullptr;
    // Total mapped length in bytes, the guard page included.
    size_t m_length = 0;
};

// The image's W*H*bpp stored bytes.
Bytes pixelsOf(const Image2D& image)
{
    // The byte count is multiplied in size_t so that large dimensions cannot overflow int.
    const size_t n = size_t(image.getWidth()) * size_t(image.getHeight()) * size_t(image.getBytesPerPixel());
    // An empty image returns before its pixel pointer is read, so an empty image is not required
    // to have one.
    if (n == 0)
        return Bytes();
    // Records a failure but carries on; the check below then returns an empty result instead of
    // reading through null.
    EXPECT_NE(image.getPixels(), nullptr);
    if (image.getPixels() == nullptr)
        return Bytes();
    return Bytes(image.getPixels(), image.getPixels() + n);
}

// 1, 2, 3, ... n (wrapping at 256), so that every byte of a buffer is told apart.
Bytes sequence(size_t n, uint8_t first = 1)
{
    // For example, sequence(3, 10) gives 10, 11, 12. With the default start, byte 255 is 0,
    // because 1 + 255 wraps to 0.
    Bytes bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = uint8_t(first + i);
    return bytes;
}

std::string printed(ombrix_m3g::Object3D& object)
{
    // The capture holds what print writes to standard output and standard error while it is alive.
    ombrix_test::OutputCapture capture;
    object.print();
    // Print is expected to write nothing to standard error.
    EXPECT_EQ("", capture.err());
    return capture.out();
}

// What print writes after the Object3D part, checked to be exactly that part.
std::string ownPart(Image2D& image)
{
    // Prints a plain test object that has the same user ID, to get the Object3D part that the
    // Image2D output must start with.
    const std::string all = printed(image);
    auto base = ombrix_test::TestObject::create();
    base->setUserID(image.getUserID());
    const std::string basePart = printed(*base);
    const size_t header = all.find("Image2D Object\n");
    // The Image2D header must begin exactly where the base part ends.
    EXPECT_EQ(basePart.size(), header) << all;
    // Without a header, the whole output is returned so that the caller's comparison shows it.
    if (header == std::string::npos)
        return all;
    EXPECT_EQ(basePart, all.substr(0, header));
    return all.substr(header);
}

boost::shared_ptr<Image2D> loadedImage(const Image2DFields& fields)
{
    // One record loads as two objects, and the Image2D is the second one. There must be no error
    // text either.
    const auto result = loadObjects({image2DRecord(fields)});
    EXPECT_EQ(result.objects.size(), 2u);
    EXPECT_EQ(result.err, "");
    // Returns null if the count is wrong or the object is not an Image2D. Callers ASSERT_TRUE on
    // the result.
    return result.objects.size() == 2 ? boost::dynamic_pointer_cast<Image2D>(result.objects[1])
                                      : boost::shared_ptr<Image2D>();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Rect

TEST(Rect, ContainsTable)
{
    // Each row says whether outer holds inner, with both edges included. An empty inner at the far
    // corner (4, 4, 0, 0) counts as inside. The outer (2, 3, 4, 4) covers x 2 to 6 and y 3 to 7,
    // so an inner that starts at x 1 or y 2 sticks out. Likewise (3, 0, 2, 1) ends at x 5, past 4.
    const struct {
        Rect outer, inner;
        bool contains;
    } cases[] = {
        {{0, 0, 4, 4}, {0, 0, 4, 4}, true},
        {{0, 0, 4, 4}, {1, 1, 2, 2}, true},
        {{0, 0, 4, 4}, {4, 4, 0, 0}, true},
        {{2, 3, 4, 4}, {1, 3, 1, 1}, false},
        {{2, 3, 4, 4}, {2, 2, 1, 1}, false},
        {{0, 0, 4, 4}, {3, 0, 2, 1}, false},
        {{0, 0, 4, 4}, {0, 3, 1, 2}, false},
        // Ends that wrap past INT_MAX in 32 bits would come out small and "inside".
        {{0, 0, 4, 4}, {INT_MAX, 0, 2, 1}, false},
        {{0, 0, 4, 4}, {0, INT_MAX, 1, 2}, false},
        {{0, 0, 4, 4}, {1, 0, INT_MAX, 1}, false},
        {{0, 0, 4, 4}, {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, false},
        // An outer rectangle whose end passes INT_MAX still holds what lies inside it.
        {{10, 10, INT_MAX, INT_MAX}, {20, 20, 5, 5}, true},
        {{10, 10, INT_MAX, INT_MAX}, {INT_MAX, INT_MAX, 10, 10}, true},
        {{10, 10, INT_MAX, INT_MAX}, {INT_MAX, INT_MAX, INT_MAX, 1}, false},
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {-5, -5, 3, 3}, true},
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {-5, -5, 5, 5}, false},
    };
    // Overflow rows, worked through: (10, 10, INT_MAX, INT_MAX) ends at INT_MAX + 10, so an inner
    // that starts at INT_MAX with width 10 fits, but one with width INT_MAX does not. (INT_MIN,
    // INT_MIN, INT_MAX, INT_MAX) ends at -1, so (-5, -5, 3, 3), ending at -2, fits, and (-5, -5,
    // 5, 5), ending at 0, does not.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "outer (" << c.outer.x << ", " << c.outer.y << ", " << c.outer.width
                                        << ", " << c.outer.height << ") inner (" << c.inner.x << ", " << c.inner.y
                                        << ", " << c.inner.width << ", " << c.inner.height << ")");
        EXPECT_EQ(c.outer.contains(c.inner), c.contains);
    }
}

TEST(Rect, IntersectTable)
{
    // The expected result starts at the larger x and y and ends at the smaller of the two ends.
    // For (0, 0, 4, 4) and (2, 1, 4, 4) that is x 2 and y 1, with the end min(4, 6) = 4 giving
    // width 2 and min(4, 5) = 4 giving height 3. For (10, 20, 2, 2) the width is 4 - 10 = -6 and
    // the height 4 - 20 = -16.
    const struct {
        Rect a, b, expected;
    } cases[] = {
        {{0, 0, 4, 4}, {2, 1, 4, 4}, {2, 1, 2, 3}},
        {{2, 1, 4, 4}, {0, 0, 4, 4}, {2, 1, 2, 3}},
        {{0, 0, 10, 10}, {3, 4, 2, 2}, {3, 4, 2, 2}},
        // Apart: the width and height say so by being 0 or less, not clamped.
        {{0, 0, 4, 4}, {4, 0, 4, 4}, {4, 0, 0, 4}},
        {{0, 0, 4, 4}, {10, 20, 2, 2}, {10, 20, -6, -16}},
        // Ends past INT_MAX that would wrap negative in 32 bits.
        {{0, 0, INT_MAX, INT_MAX}, {INT_MAX - 1, INT_MAX - 2, 10, 10}, {INT_MAX - 1, INT_MAX - 2, 1, 2}},
        {{100, 100, INT_MAX, INT_MAX}, {INT_MAX - 1, 0, INT_MAX, 200}, {INT_MAX - 1, 100, 101, 100}},
    };
    // The wide rows: (100, 100, INT_MAX, INT_MAX) with (INT_MAX - 1, 0, INT_MAX, 200) starts at x
    // INT_MAX - 1 and ends at min(100 + INT_MAX, 2 * INT_MAX - 1). That gives width 101. In y it
    // starts at 100 and ends at 200, giving height 100.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "a (" << c.a.x << ", " << c.a.y << ", " << c.a.width << ", "
                                        << c.a.height << ") b (" << c.b.x << ", " << c.b.y << ", " << c.b.width
                                        << ", " << c.b.height << ")");
        // The first two rows swap a and b, so the result must not depend on the order of the
        // operands.
        const Rect r = c.a.intersect(c.b);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }

    // Rectangles as far apart as ints go never report an overlap.
    const Rect far = Rect(INT_MAX, INT_MAX, 0, 0).intersect(Rect(INT_MIN, INT_MIN, 0, 0));
    // Only the sign is checked. The difference of the two ends, INT_MIN minus INT_MAX, cannot be
    // held in an int.
    EXPECT_LE(far.width, 0);
    EXPECT_LE(far.height, 0);
}

TEST(Rect, SetCopyAndEquality)
{
    Rect r;
    // A default-constructed Rect is all zeros.
    EXPECT_TRUE(r == Rect(0, 0, 0, 0));
    r.set(1, 2, 3, 4);
    const Rect copy = r;
    EXPECT_TRUE(copy == Rect(1, 2, 3, 4));
    // Each other rectangle differs from the copy in just one field, so == must compare all four.
    for (const Rect& other : {Rect(9, 2, 3, 4), Rect(1, 9, 3, 4), Rect(1, 2, 9, 4), Rect(1, 2, 3, 9)})
        EXPECT_FALSE(copy == other);
}

// ---------------------------------------------------------------------------------------------
// Factories

TEST(Image2D, ImmutableFactoryCopiesExactlyTheTightlyPackedPixels)
{
    for (const FormatInfo& f : FORMATS) {
        SCOPED_TRACE(f.name);
        // 3 x 2 with nothing readable after the last pixel: an RGB image reads 18 bytes, not 24.
        const Bytes source = sequence(size_t(3 * 2 * f.bytesPerPixel));
        // Reading even one byte past the 3 x 2 pixels, for example by assuming padded rows,
        // crashes the test.
        GuardedBytes guarded(source);
        auto image = Image2D::create(f.format, 3, 2, guarded.data());
        EXPECT_EQ(image->getFormat(), f.format);
        EXPECT_EQ(image->getBytesPerPixel(), f.bytesPerPixel);
        EXPECT_EQ(image->getWidth(), 3);
        EXPECT_EQ(image->getHeight(), 2);
        EXPECT_FALSE(image->isMutable());
        // Neither 3 nor 2 is a power of two... 3 is not, so the flag is false.
        EXPECT_FALSE(image->isPowerOfTwo());
        EXPECT_EQ(pixelsOf(*image), source);
        // The image keeps its own copy and does not point into the caller's buffer.
        EXPECT_NE(image->getPixels(), guarded.data());
        // The texture object exists as soon as the factory returns.
        EXPECT_NE(image->getGLTexture(), nullptr);
    }
}

TEST(Image2D, MutableFactoryFillsEveryByteWithFF)
{
    for (const FormatInfo& f : FORMATS) {
        SCOPED_TRACE(f.name);
        // The factory that takes no pixel data gives a mutable image whose bytes are all 0xFF.
        auto image = Image2D::create(f.format, 3, 5);
        EXPECT_TRUE(image->isMutable());
        EXPECT_EQ(image->getFormat(), f.format);
        EXPECT_EQ(image->getBytesPerPixel(), f.bytesPerPixel);
        EXPECT_EQ(pixelsOf(*image), Bytes(size_t(3 * 5 * f.bytesPerPixel), 0xFF));
        EXPECT_NE(image->getGLTexture(), nullptr);
    }
}

TEST(Image2D, NullArraysAreRefused)
{
    // Stands in for any array that is not null; no byte of it is read before the checks throw.
    const uint8_t bytes[4] = {};
    EXPECT_THROW_EXACT(Image2D::create(Image2D::RGB, 1, 1, nullptr), std::invalid_argument, "NULL image byte array");
    EXPECT_THROW_EXACT(Image2D::create(Image2D::RGB, 1, 1, nullptr, bytes, 3), std::invalid_argument,
                       "NULL image byte array");
    EXPECT_THROW_EXACT(Image2D::create(Image2D::RGB, 1, 1, bytes, nullptr, 3), std::invalid_argument,
                       "NULL palette array");
    // The indices are checked first.
    EXPECT_THROW_EXACT(Image2D::create(Image2D::RGB, 1, 1, nullptr, nullptr, 0), std::invalid_argument,
                       "NULL image byte array");
    // And the arrays before the format or the size.
    EXPECT_THROW_EXACT(Image2D::create(101, -1, 1, nullptr), std::invalid_argument, "NULL image byte array");
    // The indices are not null here, so the palette check is reached even with format 101 and
    // width -1.
    EXPECT_THROW_EXACT(Image2D::create(101, -1, 1, bytes, nullptr, 0), std::invalid_argument, "NULL palette array");
}

TEST(Image2D, UnknownFormatIsRefusedBeforeTheSize)
{
    const uint8_t bytes[4] = {};
    // None of these values is a format in FORMATS. Every size is paired with them, including
    // negative and overflowing ones, yet the message is always the format one, so all three
    // factories check the format first.
    for (int format : {0, -1, 95, 101, 255, INT_MAX}) {
        SCOPED_TRACE(format);
        for (const auto& size : {std::pair<int, int>(1, 1), {-1, 1}, {1, INT_MIN}, {INT_MAX, INT_MAX}}) {
            SCOPED_TRACE(testing::Message() << size.first << " x " << size.second);
            EXPECT_THROW_EXACT(Image2D::create(format, size.first, size.second), std::invalid_argument,
                               "Illegal image format");
            EXPECT_THROW_EXACT(Image2D::create(format, size.first, size.second, bytes), std::invalid_argument,
                               "Illegal image format");
            EXPECT_THROW_EXACT(Image2D::create(format, size.first, size.second, bytes, bytes, 4),
                               std::invalid_argument, "Illegal image format");
        }
    }
}

TEST(Image2D, SizesAreCheckedInSixtyFourBitsBeforeAllocating)
{
    // The byte limit is 2^28. 16384 x 16385 is 2^28 + 16384, one row over. INT_MIN x INT_MIN and
    // -2 x -2 have positive products, so each side's sign must be checked on its own. 65537 x
    // 65537 is 2^32 + 131073, which would wrap to 131073 in 32 bits and pass.
    static_assert(Image2D::MAX_PIXEL_BYTES == uint64_t(1) << 28, "the limit the cases below are built around");
    const uint8_t bytes[4] = {};
    const struct {
        int format, width, height;
    } refused[] = {
        {Image2D::RGB, -1, 1},
        {Image2D::RGB, 1, -1},
        {Image2D::ALPHA, INT_MIN, INT_MIN}, // product positive
        {Image2D::ALPHA, -2, -2},
        {Image2D::ALPHA, 16384, 16385},  // one row over the limit
        {Image2D::RGBA, 8192, 8193},     // likewise, at 4 bytes per pixel
        {Image2D::ALPHA, 65536, 65536},  // 2^32: 0 in 32 bits
        {Image2D::RGBA, 32768, 32768},   // 2^32 bytes: 0 in 32 bits
        {Image2D::ALPHA, 65537, 65537},  // small after wrapping in 32 bits
        {Image2D::RGB, INT_MAX, INT_MAX},
        {Image2D::LUMINANCE_ALPHA, INT_MAX, 2},
    };
    // The arrays hold only 4 bytes, so every factory must refuse the size before reading any data.
    // Each one gives the same message.
    for (const auto& c : refused) {
        SCOPED_TRACE(testing::Message() << c.format << ": " << c.width << " x " << c.height);
        EXPECT_THROW_EXACT(Image2D::create(c.format, c.width, c.height), std::invalid_argument, SIZE_MESSAGE);
        EXPECT_THROW_EXACT(Image2D::create(c.format, c.width, c.height, bytes), std::invalid_argument, SIZE_MESSAGE);
        EXPECT_THROW_EXACT(Image2D::create(c.format, c.width, c.height, bytes, bytes, 4), std::invalid_argument,
                           SIZE_MESSAGE);
    }
}

TEST(Image2D, EmptyImagesAreAllowed)
{
    // One byte is enough: an empty image reads no pixels or indices. Sizes such as 0 x INT_MAX
    // have a product of 0, so they pass the byte limit.
    const uint8_t bytes[1] = {7};
    for (const auto& size : {std::pair<int, int>(0, 0), {0, 5}, {5, 0}, {0, INT_MAX}, {INT_MAX, 0}}) {
        SCOPED_TRACE(testing::Message() << size.first << " x " << size.second);
        for (const FormatInfo& f : FORMATS) {
            SCOPED_TRACE(f.name);
            auto made = Image2D::create(f.format, size.first, size.second);
            EXPECT_EQ(made->getWidth(), size.first);
            EXPECT_EQ(made->getHeight(), size.second);
            EXPECT_TRUE(made->isMutable());
            // 0 is not a power of two, so no empty image gets the flag.
            EXPECT_FALSE(made->isPowerOfTwo());
            EXPECT_FALSE(Image2D::create(f.format, size.first, size.second, bytes)->isMutable());
            EXPECT_FALSE(Image2D::create(f.format, size.first, size.second, bytes, bytes, 1)->isMutable());
        }
    }
}

TEST(Image2D, PowerOfTwoFlag)
{
    // Both sides must be powers of two. One side of 0 makes the result false; 8 x 6 fails on the
    // height.
    const struct {
        int width, height;
        bool powerOfTwo;
    } cases[] = {
        {8, 6, false}, {8, 16, true}, {0, 0, false}, {1, 1, true},   {3, 4, false},
        {4, 3, false}, {0, 8, false}, {8, 0, false}, {1024, 2, true}, {64, 64, true},
    };
    // 4096 bytes cover the most any data-taking call here reads, 64 x 64 ALPHA pixels. At one
    // index byte per pixel, 1024 x 2 is 2048 bytes. The mutable RGBA call reads nothing.
    const Bytes bytes(1024 * 4, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(Image2D::create(Image2D::RGBA, c.width, c.height)->isPowerOfTwo(), c.powerOfTwo);
        EXPECT_EQ(Image2D::create(Image2D::ALPHA, c.width, c.height, bytes.data())->isPowerOfTwo(), c.powerOfTwo);
        EXPECT_EQ(Image2D::create(Image2D::RGB, c.width, c.height, bytes.data(), bytes.data(), 3)->isPowerOfTwo(),
                  c.powerOfTwo);
        EXPECT_EQ(GLTexture::isPowerOfTwo(c.width, c.height), c.powerOfTwo);
    }
    // Negative sides, INT_MIN and INT_MAX (2^31 - 1) are all refused.
    for (const auto& size : {std::pair<int, int>(-8, 8), {8, -8}, {INT_MIN, 1}, {1, INT_MIN}, {INT_MAX, 1}})
        EXPECT_FALSE(GLTexture::isPowerOfTwo(size.first, size.second)) << size.first << " x " << size.second;
    // 2^30 is the largest power of two an int can hold.
    EXPECT_TRUE(GLTexture::isPowerOfTwo(1 << 30, 1));
}

// ---------------------------------------------------------------------------------------------
// Image2D::set

TEST(Image2D, SetOnePixelOfAnRgbImage)
{
    auto image = Image2D::create(Image2D::RGB, 4, 4);
    // 4 x 4 RGB is 48 bytes.
    ASSERT_EQ(pixelsOf(*image), Bytes(48, 0xFF));
    const uint8_t rgb[] = {1, 2, 3};
    image->set(1, 2, 1, 1, rgb);
    Bytes expected(48, 0xFF);
    // Rows are tightly packed, 4 x 3 = 12 bytes each, so pixel (1, 2) starts at byte 2 * 12 + 1 *
    // 3 = 27.
    expected[2 * 12 + 1 * 3] = 1;
    expected[2 * 12 + 1 * 3 + 1] = 2;
    expected[2 * 12 + 1 * 3 + 2] = 3;
    EXPECT_EQ(pixelsOf(*image), expected);
}

TEST(Image2D, SetCopiesRowsOfTheRectangleInEveryFormat)
{
    const int W = 5, H = 4;
    const struct {
        int x, y, w, h;
    } rects[] = {
        {1, 1, 2, 2}, // inner block
        {0, 1, 5, 2}, // whole rows
        {3, 0, 2, 4}, // right edge, full height
        {0, 3, 1, 1}, // last row, first pixel
        {0, 0, 5, 4}, // the whole image
    };
    for (const FormatInfo& f : FORMATS) {
        SCOPED_TRACE(f.name);
        const size_t bpp = size_t(f.bytesPerPixel);
        for (const auto& r : rects) {
            SCOPED_TRACE(testing::Message() << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")");
            auto image = Image2D::create(f.format, W, H);
            // The source is tightly packed at w * h * bpp bytes. Starting at 10 keeps every value,
            // at most 10 + 79 = 89, different from the 0xFF fill.
            const Bytes source = sequence(size_t(r.w * r.h) * bpp, 10);
            // The guard makes set fail loudly if it reads past w * h * bpp bytes.
            GuardedBytes guarded(source);
            image->set(r.x, r.y, r.w, r.h, guarded.data());
            Bytes expected(W * H * bpp, 0xFF);
            // Maps source pixel (col, row) to image pixel (r.x + col, r.y + row). For RGB and the
            // rectangle (1, 1, 2, 2), source byte 0 lands at (1 * 5 + 1) * 3 = 18.
            for (int row = 0; row < r.h; ++row)
                for (int col = 0; col < r.w; ++col)
                    for (size_t b = 0; b < bpp; ++b)
                        expected[(size_t((r.y + row) * W + r.x + col)) * bpp + b] =
                            source[size_t(row * r.w + col) * bpp + b];
            EXPECT_EQ(pixelsOf(*image), expected);
        }
    }
}

TEST(Image2D, SetChecksMutabilityThenNullThenFit)
{
    const uint8_t pixel[4] = {1, 2, 3, 4};
    // The temporary buffer only needs to last through create, because an immutable image keeps its
    // own copy.
    auto immutable = Image2D::create(Image2D::RGBA, 2, 2, sequence(16).data());
    EXPECT_THROW_EXACT(immutable->set(0, 0, 1, 1, pixel), std::runtime_error, IMMUTABLE_MESSAGE);
    // An empty rectangle and a null array on an immutable image still give the immutable message,
    // so mutability is checked before anything else.
    EXPECT_THROW_EXACT(immutable->set(0, 0, 0, 0, pixel), std::runtime_error, IMMUTABLE_MESSAGE);
    EXPECT_THROW_EXACT(immutable->set(5, 5, 9, 9, nullptr), std::runtime_error, IMMUTABLE_MESSAGE);
    EXPECT_EQ(pixelsOf(*immutable), sequence(16));

    auto image = Image2D::create(Image2D::RGBA, 2, 2);
    EXPECT_THROW_EXACT(image->set(0, 0, 1, 1, nullptr), std::invalid_argument, NULL_SET_MESSAGE);
    EXPECT_THROW_EXACT(image->set(0, 0, 0, 0, nullptr), std::invalid_argument, NULL_SET_MESSAGE);
    // This rectangle also does not fit, yet the null message wins: null is checked before fit.
    EXPECT_THROW_EXACT(image->set(-1, 0, 9, 1, nullptr), std::invalid_argument, NULL_SET_MESSAGE);
    EXPECT_EQ(pixelsOf(*image), Bytes(16, 0xFF));
}

TEST(Image2D, SetOfARectangleThatDoesNotFitChangesNothing)
{
    auto image = Image2D::create(Image2D::RGB, 4, 4);
    // Distinct bytes are written first, so the check after each failed set can see any byte that
    // changed.
    const Bytes before = sequence(48);
    image->set(0, 0, 4, 4, before.data());
    // 192 bytes of 0x55 are more than any case could read, so a partial write would show up as
    // 0x55 in the image.
    const Bytes source(64 * 3, 0x55);
    const struct {
        int x, y, w, h;
    } cases[] = {
        {3, 0, 2, 1},       {0, 3, 1, 2},       {4, 0, 1, 1},        {0, 4, 1, 1},         {0, 0, 5, 1},
        {0, 0, 1, 5},       {-1, 0, 1, 1},      {0, -1, 1, 1},       {0, 0, -1, 1},        {0, 0, 1, -1},
        {2, 2, -1, -1},     {0, 0, -1, 0},      {0, 0, 0, -1},       {INT_MIN, 0, 1, 1},   {0, 0, INT_MIN, 1},
        {INT_MAX, 0, 1, 1}, {1, 0, INT_MAX, 1}, {0, 1, 1, INT_MAX},  {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
    };
    // Each case starts outside the image, runs past an edge, has a negative size, or has an end
    // that would wrap in 32 bits. For example, INT_MAX + 1 would come out as INT_MIN.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ", " << c.w << ", " << c.h << ")");
        EXPECT_THROW_EXACT(image->set(c.x, c.y, c.w, c.h, source.data()), std::invalid_argument, FIT_MESSAGE);
        // A refused set must leave every byte as it was, so the fit check comes before any write.
        EXPECT_EQ(pixelsOf(*image), before);
    }
}

TEST(Image2D, EmptyRectanglesInsideTheImageSetNothing)
{
    auto image = Image2D::create(Image2D::LUMINANCE_ALPHA, 4, 4);
    const uint8_t byte = 0;
    // Empty rectangles anywhere inside, or on the edge of, the image are accepted, including the
    // far corner (4, 4) and the right edge (4, 0, 0, 4). A one-byte source is enough because
    // nothing is read.
    for (const Rect& r : {Rect(0, 0, 0, 0), Rect(4, 4, 0, 0), Rect(1, 1, 0, 3), Rect(1, 1, 3, 0), Rect(4, 0, 0, 4)}) {
        SCOPED_TRACE(testing::Message() << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")");
        EXPECT_NO_THROW(image->set(r.x, r.y, r.width, r.height, &byte));
        EXPECT_EQ(pixelsOf(*image), Bytes(32, 0xFF));
    }
    // A 0 x 0 image takes only an empty rectangle at its origin.
    auto empty = Image2D::create(Image2D::RGB, 0, 0);
    EXPECT_NO_THROW(empty->set(0, 0, 0, 0, &byte));
    EXPECT_THROW_EXACT(empty->set(0, 0, 1, 1, &byte), std::invalid_argument, FIT_MESSAGE);
}

// ---------------------------------------------------------------------------------------------
// Palettes

TEST(Image2D, PaletteEntriesInEveryFormat)
{
    for (const FormatInfo& f : FORMATS) {
        SCOPED_TRACE(f.name);
        const size_t bpp = size_t(f.bytesPerPixel);
        // 256 entries; entry k is k, k+1, ... in the format's byte order.
        Bytes palette(256 * bpp);
        // Byte b of entry k is k + 50 * b, modulo 256. For RGB, entry 7 is 7, 57, 107.
        for (size_t k = 0; k < 256; ++k)
            for (size_t b = 0; b < bpp; ++b)
                palette[k * bpp + b] = uint8_t(k + b * 50);
        // The indices cover the first and last entries and a repeat.
        const Bytes indices = {0, 255, 7, 7, 128, 1};
        GuardedBytes guardedIndices(indices);
        // Both the indices and the palette end at a guard page, so reading past 6 indices or 256
        // entries crashes the test.
        GuardedBytes guardedPalette(palette);
        // The palette length is given in bytes, not entries.
        auto image = Image2D::create(f.format, 3, 2, guardedIndices.data(), guardedPalette.data(), palette.size());
        Bytes expected;
        for (uint8_t index : indices)
            expected.insert(expected.end(), palette.begin() + index * bpp, palette.begin() + (index + 1) * bpp);
        EXPECT_EQ(pixelsOf(*image), expected);
        EXPECT_FALSE(image->isMutable());
        EXPECT_EQ(image->getFormat(), f.format);
        EXPECT_NE(image->getGLTexture(), nullptr);
        // Images made from a palette are immutable.
        EXPECT_THROW_EXACT(image->set(0, 0, 1, 1, palette.data()), std::runtime_error, IMMUTABLE_MESSAGE);
    }
}

TEST(Image2D, AColourEntryKeepsItsComponentOrder)
{
    // Entry 5 of an RGBA palette is 10, 20, 30, 40; of an RGB one 10, 20, 30.
    Bytes rgbaPalette(6 * 4, 0);
    const uint8_t rgba[] = {10, 20, 30, 40};
    std::memcpy(&rgbaPalette[5 * 4], rgba, 4);
    Bytes rgbPalette(6 * 3, 0);
    std::memcpy(&rgbPalette[5 * 3], rgba, 3);
    // All eight pixels of the 4 x 2 image use index 5. The RGB palette holds only the first three
    // bytes of rgba.
    const Bytes indices(4 * 2, 5);

    auto withAlpha = Image2D::create(Image2D::RGBA, 4, 2, indices.data(), rgbaPalette.data(), rgbaPalette.size());
    auto withoutAlpha = Image2D::create(Image2D::RGB, 4, 2, indices.data(), rgbPalette.data(), rgbPalette.size());
    Bytes expectedRgba, expectedRgb;
    for (int i = 0; i < 8; ++i) {
        expectedRgba.insert(expectedRgba.end(), rgba, rgba + 4);
        expectedRgb.insert(expectedRgb.end(), rgba, rgba + 3);
    }
    EXPECT_EQ(pixelsOf(*withAlpha), expectedRgba);
    EXPECT_EQ(pixelsOf(*withoutAlpha), expectedRgb);
}

TEST(Image2D, IndicesPastAShortPaletteGiveColourZero)
{
    for (const FormatInfo& f : FORMATS) {
        SCOPED_TRACE(f.name);
        const size_t bpp = size_t(f.bytesPerPixel);
        // Three entries, 0xA0.., 0xB0.., 0xC0.., and nothing readable after them.
        Bytes palette;
        // Entry byte b of the three entries is 0xA0 + b, 0xB0 + b and 0xC0 + b.
        for (uint8_t first : {0xA0, 0xB0, 0xC0})
            for (size_t b = 0; b < bpp; ++b)
                palette.push_back(uint8_t(first + b));
        GuardedBytes guardedPalette(palette);
        // Indices 3, 255 and 64 lie past the three entries.
        const Bytes indices = {2, 3, 0, 255, 1, 64};
        GuardedBytes guardedIndices(indices);
        auto image = Image2D::create(f.format, 2, 3, guardedIndices.data(), guardedPalette.data(), palette.size());
        Bytes expected;
        for (uint8_t index : indices) {
            if (index < 3)
                expected.insert(expected.end(), palette.begin() + index * bpp, palette.begin() + (index + 1) * bpp);
            else
                expected.insert(expected.end(), bpp, 0); // RGB 0, 0, 0; RGBA 0, 0, 0, 0
        }
        EXPECT_EQ(pixelsOf(*image), expected);

        // A palette with no entries at all makes every pixel colour 0.
        GuardedBytes none(Bytes{});
        // An empty GuardedBytes points straight at its guard page, so this image must be built
        // without reading the palette at all.
        auto blank = Image2D::create(f.format, 2, 3, guardedIndices.data(), none.data(), 0);
        EXPECT_EQ(pixelsOf(*blank), Bytes(6 * bpp, 0));
    }
}

TEST(Image2D, APaletteLongerThan256EntriesIsReadUpToEntry255)
{
    // 300 entries, 900 bytes in all; byte i is i * 7 modulo 256.
    Bytes palette(300 * 3);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = uint8_t(i * 7);
    const Bytes indices = {255, 0};
    auto image = Image2D::create(Image2D::RGB, 2, 1, indices.data(), palette.data(), palette.size());
    // Index 255 takes bytes 765 to 767. No 8-bit index reaches the entries after it.
    const Bytes expected = {palette[765], palette[766], palette[767], palette[0], palette[1], palette[2]};
    EXPECT_EQ(pixelsOf(*image), expected);
}

// ---------------------------------------------------------------------------------------------
// Duplicate

TEST(Image2D, DuplicateOfAnImmutableImageHasItsOwnCopyOfThePixels)
{
    const Bytes source = sequence(4 * 2 * 4);
    auto image = Image2D::create(Image2D::RGBA, 4, 2, source.data());
    image->setUserID(31);
    // duplicate returns the base type, so the result is cast back to Image2D.
    auto copy = boost::dynamic_pointer_cast<Image2D>(image->duplicate());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, image);
    EXPECT_EQ(copy->getUserID(), 31);
    EXPECT_EQ(copy->getFormat(), Image2D::RGBA);
    EXPECT_EQ(copy->getWidth(), 4);
    EXPECT_EQ(copy->getHeight(), 2);
    EXPECT_FALSE(copy->isMutable());
    // 4 and 2 are both powers of two.
    EXPECT_TRUE(copy->isPowerOfTwo());
    EXPECT_EQ(pixelsOf(*copy), source);
    // The copy has separate pixel storage and its own texture.
    EXPECT_NE(copy->getPixels(), image->getPixels());
    EXPECT_NE(copy->getGLTexture(), nullptr);
    EXPECT_NE(copy->getGLTexture(), image->getGLTexture());
    EXPECT_THROW_EXACT(copy->set(0, 0, 1, 1, source.data()), std::runtime_error, IMMUTABLE_MESSAGE);
}

TEST(Image2D, DuplicateOfAMutableImageIsMutableAndIndependent)
{
    for (const FormatInfo& f : FORMATS) {
        SCOPED_TRACE(f.name);
        auto image = Image2D::create(f.format, 3, 3);
        const Bytes block = sequence(size_t(2 * 2 * f.bytesPerPixel));
        // Writes a block into the bottom-right 2 x 2 corner, so the duplicate copies pixels that
        // differ from the fill.
        image->set(1, 1, 2, 2, block.data());
        const Bytes before = pixelsOf(*image);
        auto copy = boost::dynamic_pointer_cast<Image2D>(image->duplicate());
        ASSERT_TRUE(copy);
        EXPECT_TRUE(copy->isMutable());
        EXPECT_EQ(copy->getFormat(), f.format);
        EXPECT_EQ(pixelsOf(*copy), before);

        const Bytes zero(size_t(9 * f.bytesPerPixel), 0);
        // Overwriting the whole copy must leave the original untouched.
        copy->set(0, 0, 3, 3, zero.data());
        EXPECT_EQ(pixelsOf(*copy), zero);
        EXPECT_EQ(pixelsOf(*image), before);
    }
}

TEST(Image2D, DuplicateOfAPalettisedImage)
{
    // Three LUMINANCE_ALPHA entries: (1, 2), (3, 4) and (5, 6). Indices 1, 0, 1, 1 therefore give
    // 3, 4, 1, 2, 3, 4, 3, 4.
    const Bytes palette = {1, 2, 3, 4, 5, 6};
    const Bytes indices = {1, 0, 1, 1};
    auto image = Image2D::create(Image2D::LUMINANCE_ALPHA, 2, 2, indices.data(), palette.data(), palette.size());
    auto copy = boost::dynamic_pointer_cast<Image2D>(image->duplicate());
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->isMutable());
    EXPECT_TRUE(copy->isPowerOfTwo());
    EXPECT_EQ(pixelsOf(*copy), (Bytes{3, 4, 1, 2, 3, 4, 3, 4}));
}

// ---------------------------------------------------------------------------------------------
// Load

TEST(Image2D, LoadRawPixels)
{
    for (const FormatInfo& f : FORMATS) {
        SCOPED_TRACE(f.name);
        Image2DFields fields;
        fields.userID = 12;
        fields.format = uint8_t(f.format);
        fields.width = 3;
        fields.height = 2;
        fields.pixels = sequence(size_t(3 * 2 * f.bytesPerPixel));
        // Loaded images without the mutable flag come out immutable, just like images from the
        // factory that takes data.
        auto image = loadedImage(fields);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getUserID(), 12);
        EXPECT_EQ(image->getFormat(), f.format);
        EXPECT_EQ(image->getBytesPerPixel(), f.bytesPerPixel);
        EXPECT_EQ(image->getWidth(), 3);
        EXPECT_EQ(image->getHeight(), 2);
        EXPECT_FALSE(image->isMutable());
        EXPECT_FALSE(image->isPowerOfTwo());
        EXPECT_EQ(pixelsOf(*image), fields.pixels);
        EXPECT_NE(image->getGLTexture(), nullptr);
        EXPECT_THROW_EXACT(image->set(0, 0, 1, 1, fields.pixels.data()), std::runtime_error, IMMUTABLE_MESSAGE);
    }
}

TEST(Image2D, LoadPalettisedPixels)
{
    for (const FormatInfo& f : FORMATS) {
        SCOPED_TRACE(f.name);
        const size_t bpp = size_t(f.bytesPerPixel);
        Image2DFields fields;
        fields.format = uint8_t(f.format);
        fields.width = 4;
        fields.height = 2;
        // Three entries, with bytes starting at 0x40.
        fields.palette = sequence(3 * bpp, 0x40); // three entries
        fields.pixels = {2, 0, 1, 2, 3, 200, 0, 1}; // 3 and 200 lie past the palette
        auto image = loadedImage(fields);
        ASSERT_TRUE(image);
        EXPECT_FALSE(image->isMutable());
        // 4 x 2 has both sides powers of two.
        EXPECT_TRUE(image->isPowerOfTwo());
        Bytes expected;
        for (uint8_t index : fields.pixels) {
            if (index < 3)
                expected.insert(expected.end(), fields.palette.begin() + index * bpp,
                                fields.palette.begin() + (index + 1) * bpp);
            else
                expected.insert(expected.end(), bpp, 0);
        }
        EXPECT_EQ(pixelsOf(*image), expected);
    }
}

TEST(Image2D, LoadMutableImageReadsNoPixelsAndStartsWhite)
{
    Image2DFields mutableFields;
    mutableFields.format = Image2D::LUMINANCE_ALPHA;
    mutableFields.isMutable = true;
    mutableFields.width = 2;
    mutableFields.height = 4;
    mutableFields.palette = {9, 9}; // not written for a mutable image
    mutableFields.pixels = {9, 9};
    Image2DFields after;
    after.userID = 77;
    after.format = Image2D::ALPHA;
    after.width = 1;
    after.height = 1;
    after.pixels = {42};
    // A second record follows the mutable one. Loading it correctly, with user ID 77 and pixel 42,
    // shows that the reader took exactly the mutable record's bytes.
    const auto result = loadObjects({image2DRecord(mutableFields), image2DRecord(after)});
    ASSERT_EQ(result.objects.size(), 3u);
    auto image = boost::dynamic_pointer_cast<Image2D>(result.objects[1]);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->isMutable());
    EXPECT_TRUE(image->isPowerOfTwo());
    EXPECT_EQ(image->getFormat(), Image2D::LUMINANCE_ALPHA);
    EXPECT_EQ(pixelsOf(*image), Bytes(16, 0xFF));
    const uint8_t la[] = {1, 2};
    // Pixel (1, 3) of a 2-pixel-wide image with 2 bytes per pixel starts at byte (3 * 2 + 1) * 2 =
    // 14.
    image->set(1, 3, 1, 1, la);
    EXPECT_EQ(pixelsOf(*image)[14], 1);

    auto next = boost::dynamic_pointer_cast<Image2D>(result.objects[2]);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->getUserID(), 77);
    EXPECT_EQ(pixelsOf(*next), Bytes{42});
}

TEST(Image2D, LoadTakesOnlyTheBytesItNeedsFromLongerArrays)
{
    Image2DFields fields;
    fields.format = Image2D::RGB;
    fields.width = 1;
    fields.height = 2;
    // 10 bytes are given where 1 x 2 RGB needs 6. Only the first 6 are kept.
    fields.pixels = sequence(10);
    auto image = loadedImage(fields);
    ASSERT_TRUE(image);
    EXPECT_EQ(pixelsOf(*image), sequence(6));

    // An RGB palette of 256 entries and one more byte is long enough to be taken as it is.
    Image2DFields longPalette;
    longPalette.format = Image2D::RGB;
    longPalette.width = 2;
    longPalette.height = 1;
    // 769 bytes is not a whole number of RGB entries. It is accepted anyway because it holds at
    // least 256 entries, while a shorter palette must be whole entries, as the load failures show.
    longPalette.palette = sequence(256 * 3 + 1);
    longPalette.pixels = {255, 1, 9};
    image = loadedImage(longPalette);
    ASSERT_TRUE(image);
    const Bytes& p = longPalette.palette;
    // Index 255 gives bytes 765 to 767 and index 1 gives bytes 3 to 5. The third index is not
    // needed for a 2 x 1 image.
    EXPECT_EQ(pixelsOf(*image), (Bytes{p[765], p[766], p[767], p[3], p[4], p[5]}));
}

TEST(Image2D, LoadFailures)
{
    // Builds one record from raw field values, so the values can be ones the factories would never
    // accept.
    auto with = [](uint8_t format, bool isMutable, uint32_t width, uint32_t height, Bytes palette, Bytes pixels) {
        Image2DFields f;
        f.format = format;
        f.isMutable = isMutable;
        f.width = width;
        f.height = height;
        f.palette = std::move(palette);
        f.pixels = std::move(pixels);
        return image2DRecord(f);
    };
    const struct {
        const char* name;
        ombrix_writer::ObjectRecord record;
        // Selects which exception type the case expects.
        bool invalidArgument; // else std::runtime_error
        const char* message;
    } cases[] = {
        {"format 101", with(101, false, 1, 1, {}, {1, 2, 3, 4}), true, "Illegal image format"},
        {"mutable format 101", with(101, true, 1, 1, {}, {}), true, "Illegal image format"},
        {"format 95", with(95, false, 1, 1, {}, {1}), true, "Illegal image format"},
        {"format 101 too large", with(101, false, 0xFFFFFFFF, 0xFFFFFFFF, {}, {}), true, SIZE_MESSAGE},
        {"format 101 large", with(101, true, 65536, 65536, {}, {}), true, "Illegal image format"},
        {"RGB palette of 4 bytes", with(Image2D::RGB, false, 2, 2, {1, 2, 3, 4}, {0, 0, 0, 0}), false,
         "Invalid palette array length in Image2D file constructor"},
        {"RGBA palette of 6 bytes", with(Image2D::RGBA, false, 2, 2, sequence(6), {0, 0, 0, 0}), false,
         "Invalid palette array length in Image2D file constructor"},
        {"LUMINANCE_ALPHA palette of 3 bytes", with(Image2D::LUMINANCE_ALPHA, false, 1, 1, {1, 2, 3}, {0, 0}), false,
         "Invalid palette array length in Image2D file constructor"},
        {"too few indices", with(Image2D::RGB, false, 4, 4, sequence(6), sequence(10)), false,
         "Invalid pixel index array length in Image2D file constructor"},
        // Fewer bytes left in the file than pixels: the message is still the palettised one.
        {"too few indices, and the image ends the data", with(Image2D::RGB, false, 8, 8, sequence(6), sequence(10)),
         false, "Invalid pixel index array length in Image2D file constructor"},
        {"too few RGB pixels", with(Image2D::RGB, false, 4, 4, {}, sequence(47)), false, PIXEL_LENGTH_MESSAGE},
        {"too few ALPHA pixels", with(Image2D::ALPHA, false, 2, 1, {}, {1}), false, PIXEL_LENGTH_MESSAGE},
        {"fewer bytes left than pixels", with(Image2D::RGB, false, 4, 4, {}, sequence(5)), false,
         PIXEL_LENGTH_MESSAGE},
        // Immutable and far too large for the data left: refused before any allocation is tried.
        {"2^32 pixels in a small file", with(Image2D::RGBA, false, 65536, 65536, {}, {}), false,
         PIXEL_LENGTH_MESSAGE},
        {"INT_MAX squared in a small file", with(Image2D::ALPHA, false, 0x7FFFFFFF, 0x7FFFFFFF, {}, {}), false,
         PIXEL_LENGTH_MESSAGE},
        {"mutable 2^32 pixels", with(Image2D::RGBA, true, 65536, 65536, {}, {}), true, SIZE_MESSAGE},
        {"mutable over the byte limit", with(Image2D::ALPHA, true, 16384, 16385, {}, {}), true, SIZE_MESSAGE},
        {"width past INT_MAX", with(Image2D::ALPHA, true, 0x80000000u, 1, {}, {}), true, SIZE_MESSAGE},
        {"height past INT_MAX", with(Image2D::ALPHA, false, 1, 0xFFFFFFFFu, {}, {}), true, SIZE_MESSAGE},
        {"width past INT_MAX, height 0", with(Image2D::ALPHA, false, 0x80000000u, 0, {}, {}), true, SIZE_MESSAGE},
    };
    // The rows also show the order of the load checks. Width or height above INT_MAX gives the
    // size message even with format 101, but 65536 x 65536 with format 101 gives the format
    // message. An immutable image that needs more bytes than the file holds fails on the pixel
    // length, a runtime_error. A mutable image over the byte limit fails on size, an
    // invalid_argument. Palette lengths that are not whole entries, such as 4 bytes of RGB, are
    // refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's flag picks the exception type to expect; both branches check the full
        // message.
        if (c.invalidArgument)
            EXPECT_THROW_EXACT(loadObjects({c.record}), std::invalid_argument, c.message);
        else
            EXPECT_THROW_EXACT(loadObjects({c.record}), std::runtime_error, c.message);
    }
}

TEST(Image2D, LoadAcceptsShortPalettesOfWholeEntries)
{
    // Byte-wide formats take any palette length, and the others any whole number of entries.
    const struct {
        int format;
        Bytes palette;
    } cases[] = {
        {Image2D::ALPHA, {5}},
        {Image2D::LUMINANCE, sequence(7)},
        {Image2D::LUMINANCE_ALPHA, {5, 6}},
        {Image2D::RGB, sequence(255 * 3)},
        {Image2D::RGBA, {5, 6, 7, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        Image2DFields fields;
        fields.format = uint8_t(c.format);
        fields.width = 1;
        fields.height = 1;
        fields.palette = c.palette;
        fields.pixels = {0};
        auto image = loadedImage(fields);
        ASSERT_TRUE(image);
        const size_t bpp = size_t(image->getBytesPerPixel());
        // The single pixel is index 0, so it must equal the first entry.
        EXPECT_EQ(pixelsOf(*image), Bytes(c.palette.begin(), c.palette.begin() + bpp));
    }
}

// ---------------------------------------------------------------------------------------------
// Print

TEST(Image2D, PrintShowsFormatMutabilityAndSize)
{
    // Both builds write this header after the Object3D part.
    const std::string header = "Image2D Object\n==============\n";
    for (const FormatInfo& f : FORMATS) {
        SCOPED_TRACE(f.name);
        auto image = Image2D::create(f.format, 48, 3);
        image->setUserID(5);
#ifdef OMBRIX_M3G_DESKTOP
        // Desktop builds add the format name, mutability as 1 or 0, and the size. Other builds
        // write three empty lines in their place.
        EXPECT_EQ(ownPart(*image),
                  header + "ImageFormat: " + f.name + "\nisMutable: 1\nDimensions WxH: 48x3\n");
#else
        EXPECT_EQ(ownPart(*image), header + "\n\n\n");
#endif
    }
    const Bytes pixels(4, 0);
    // The factory that takes data is used to check that an immutable image prints isMutable: 0.
    auto immutable = Image2D::create(Image2D::RGBA, 1, 1, pixels.data());
#ifdef OMBRIX_M3G_DESKTOP
    EXPECT_EQ(ownPart(*immutable), header + "ImageFormat: RGBA\nisMutable: 0\nDimensions WxH: 1x1\n");
#else
    EXPECT_EQ(ownPart(*immutable), header + "\n\n\n");
#endif
}

#ifdef OMBRIX_M3G_DESKTOP
TEST(Image2D, PeerIsOfTheImage2DClass)
{
    ombrix_test::FakeJni jni;
    // Only this class name is made known to the fake environment.
    jni.knownClasses = {"javax/microedition/m3g/Image2D"};
    auto image = Image2D::create(Image2D::RGB, 2, 2);
    // Asking for the peer constructs exactly one handle.
    EXPECT_NE(image->getJavaPeer(jni.env()), nullptr);
    ASSERT_EQ(jni.constructedHandles.size(), 1u);
    auto* cell = reinterpret_cast<ombrix_m3g::ObjectHandle*>(jni.constructedHandles[0]);
    // The handle refers back to the image it was made for.
    EXPECT_EQ(cell->object, image);
    // The test frees the handle itself once it has been checked.
    delete cell;
    // The class lookup is the first JNI call made.
    EXPECT_EQ(jni.calls.at(0), "FindClass javax/microedition/m3g/Image2D");
}
#endif
