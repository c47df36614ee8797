/*
 * Tests M3gObjectInputStream directly over in-memory bytes wrapped by StreamOverBytes. The tests
 * cover the typed little-endian field readers, strings and counted arrays, the running Adler-32
 * checksum, and header parsing and printing. Input comes from FieldWriter or M3gFile, so every
 * expected value is known exactly. Objects are read either from a buffer filled by uncompress and
 * opened with beginBufferedObjects, or through a stored window opened with beginStoredObjects.
 * endObjects returns reading to the file after either kind.
 */
#include "ExactThrow.h"
#include "M3gWriter.h"
#include "OutputCapture.h"
#include "StreamOverBytes.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>

using ombrix_writer::Bytes;
using ombrix_writer::FieldWriter;
using ombrix_test::StreamOverBytes;

namespace {

// Thrown when a read needs more bytes than remain, or when an array's count exceeds the data left.
const char* const UNEXPECTED_END = "M3gObjectInputStream: unexpected end of data";
const char* const ARRAY_TOO_LONG = "M3gObjectInputStream: array length exceeds the data left";

// Adler-32 of the bytes, computed with zlib from its initial value, for comparison with the
// stream's running checksum.
uint32_t adler(const Bytes& bytes)
{
    return uint32_t(adler32(adler32(0, nullptr, 0), bytes.data(), uInt(bytes.size())));
}

// Encodes a file holding the given header fields and no further sections.
Bytes fileWithHeader(const ombrix_writer::HeaderFields& fields)
{
    ombrix_writer::M3gFile file;
    file.header = fields;
    return file.bytes();
}

}

TEST(M3gObjectInputStream, TypedReadersDecodeLittleEndianFields)
{
    // The values 1 to 16 are all distinct, so a transposed or shifted matrix fails the comparison.
    const std::array<float, 16> matrix = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    StreamOverBytes s(FieldWriter()
                          .byte(0xFE)
                          .boolean(true)
                          .byte(2) // any non-zero byte is true
                          .int16(-300)
                          .uint16(0xFFFE)
                          .int32(-70000)
                          .uint32(0xDEADBEEF)
                          .float32(-2.5f)
                          .string("abc")
                          .colorRGB(0x00102030)
                          .colorRGBA(0x40102030)
                          .byte(128)
                          .uint16(0x8000)
                          .uint16(0xFFFF)
                          .vector3D(1.5f, -2.0f, 3.25f)
                          .matrix(matrix)
                          .bytes());
    auto& in = s.stream;
    EXPECT_EQ(in.readByte(), 0xFE);
    EXPECT_TRUE(in.readBoolean());
    EXPECT_TRUE(in.readBoolean());
    EXPECT_EQ(in.readInt16(), -300);
    EXPECT_EQ(in.readUInt16(), 0xFFFE);
    EXPECT_EQ(in.readInt32(), -70000);
    EXPECT_EQ(in.readUInt32(), 0xDEADBEEFu);
    EXPECT_EQ(in.readFloat32(), -2.5f);
    EXPECT_EQ(in.readString(), "abc");
    EXPECT_EQ(in.readColorRGB(), 0x00102030u);
    EXPECT_EQ(in.readColorRGBA(), 0x40102030u);
    // 128 / 255 ≈ 0.50196 and 32768 / 65535 ≈ 0.50001: byte and uint16 fields are scaled by their
    // full unsigned range.
    EXPECT_NEAR(in.readByteNormalized(), 0.50196f, 1e-5f);
    EXPECT_NEAR(in.readUInt16Normalized(), 0.50001f, 1e-5f);
    EXPECT_EQ(in.readUInt16Normalized(), 1.0f); // FF FF is the whole range, not a negative value
    EXPECT_EQ(in.readVector3D(), (std::array<float, 3>{1.5f, -2.0f, 3.25f}));
    float read[16];
    in.readMatrix().getMatrix(read);
    EXPECT_TRUE(std::equal(matrix.begin(), matrix.end(), read));
    // Every written byte has been consumed, so no reader took more or fewer bytes than its field
    // holds.
    EXPECT_EQ(in.bytesAvailable(), 0u);
}

TEST(M3gObjectInputStream, StringConsumesItsTerminatorAndEndsAtTheEndOfTheData)
{
    StreamOverBytes s(FieldWriter().raw({'a', 'b', 'c', 0, 'x', 'y'}).bytes());
    const uint32_t before = s.stream.bytesLeft();
    EXPECT_EQ(s.stream.readString(), "abc");
    // Four bytes were taken: the three characters and the terminator.
    EXPECT_EQ(before - s.stream.bytesLeft(), 4u);
    // The last string has no terminator and ends with the data; after that, reading gives an empty
    // string rather than throwing.
    EXPECT_EQ(s.stream.readString(), "xy");
    EXPECT_EQ(s.stream.readString(), "");
}

TEST(M3gObjectInputStream, ArraysReadTheirCountThenTheElements)
{
    StreamOverBytes s(FieldWriter()
                          .byteArray({1, 2, 3})
                          .uint16Array({0x1234, 0xFFFF})
                          .uint32Array({0x89ABCDEF})
                          .byteArray({})
                          .bytes());
    // Each array is read as its count followed by that many elements, so an empty array is just a
    // zero count.
    EXPECT_EQ(s.stream.readByteArray(), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(s.stream.readUInt16Array(), (std::vector<uint16_t>{0x1234, 0xFFFF}));
    EXPECT_EQ(s.stream.readUInt32Array(), (std::vector<uint32_t>{0x89ABCDEF}));
    EXPECT_TRUE(s.stream.readByteArray().empty());
}

TEST(M3gObjectInputStream, ArrayCountBeyondTheDataLeftIsRefusedBeforeAllocating)
{
    struct Case {
        const char* name;
        uint32_t count;
        std::function<void(ombrix_m3g::M3gObjectInputStream&)> read;
    };
    // Three data bytes follow each count, and 4 × 1, 2 × 2 and 1 × 4 each exceed them by one. The
    // huge counts wrap in 32 bits once multiplied by their element size (0x80000000 × 2 gives 0,
    // 0x40000001 × 4 gives 4), so refusing them needs a comparison that does not wrap.
    const Case cases[] = {
        {"bytes", 4, [](auto& in) { in.readByteArray(); }},
        {"bytes, huge", 0xFFFFFFFF, [](auto& in) { in.readByteArray(); }},
        {"uint16", 2, [](auto& in) { in.readUInt16Array(); }},
        {"uint16, huge", 0x80000000, [](auto& in) { in.readUInt16Array(); }},
        {"uint32", 1, [](auto& in) { in.readUInt32Array(); }},
        {"uint32, huge", 0x40000001, [](auto& in) { in.readUInt32Array(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The count is written as a uint32 and followed by three bytes.
        StreamOverBytes s(FieldWriter().uint32(c.count).raw({1, 2, 3}).bytes());
        EXPECT_THROW_EXACT(c.read(s.stream), std::runtime_error, ARRAY_TOO_LONG);
    }
}

TEST(M3gObjectInputStream, FieldCutShortByTheEndOfTheFileThrows)
{
    StreamOverBytes s(Bytes{1, 2, 3});
    // A failed read consumes nothing, so the next uint16 still starts at the first byte.
    EXPECT_THROW_EXACT(s.stream.readUInt32(), std::runtime_error, UNEXPECTED_END);
    EXPECT_EQ(s.stream.readUInt16(), 0x0201);
    EXPECT_THROW_EXACT(s.stream.readUInt16(), std::runtime_error, UNEXPECTED_END);
    EXPECT_EQ(s.stream.readByte(), 3);
    // The position stays counted at the end of the file.
    EXPECT_THROW_EXACT(s.stream.readByte(), std::runtime_error, UNEXPECTED_END);
    // After the last failed read, bytesLeft still reports one byte while bytesAvailable reports
    // none; the test pins both values.
    EXPECT_EQ(s.stream.bytesLeft(), 1u);
    EXPECT_EQ(s.stream.bytesAvailable(), 0u);
}

TEST(M3gObjectInputStream, ChecksumCoversTheBytesTakenFromTheFile)
{
    const Bytes data = {9, 8, 7, 6, 5, 4, 3, 2};
    StreamOverBytes s(data);
    // Adler-32 of no data is 1, so both a fresh checksum and a reset one read 1.
    EXPECT_EQ(s.stream.getChecksum(), 1u);
    s.stream.readUInt32();
    s.stream.readUInt16();
    s.stream.readByte();
    s.stream.readByte();
    // Reading all eight bytes through fields of mixed widths gives the same checksum as taking the
    // bytes in one run.
    EXPECT_EQ(s.stream.getChecksum(), adler(data));
    s.stream.resetChecksum();
    EXPECT_EQ(s.stream.getChecksum(), 1u);
}

TEST(M3gObjectInputStream, HeaderFieldsAreRead)
{
    ombrix_writer::HeaderFields fields;
    fields.versionMajor = 1;
    fields.versionMinor = 5;
    fields.hasExternalReferences = true;
    fields.totalFileSize = 1234;
    fields.approximateContentSize = 99;
    fields.authoringField = "made by hand";
    StreamOverBytes s(fileWithHeader(fields));
    s.stream.processHeader();
    EXPECT_EQ(s.stream.versionMajor(), 1);
    EXPECT_EQ(s.stream.versionMinor(), 5);
    EXPECT_TRUE(s.stream.hasExternalReferences());
    EXPECT_EQ(s.stream.totalFileSize(), 1234u);
    EXPECT_EQ(s.stream.approximateContentSize(), 99u);
    EXPECT_EQ(s.stream.authoringField(), "made by hand");
    EXPECT_EQ(s.stream.bytesAvailable(), 0u); // positioned at the first section
}

TEST(M3gObjectInputStream, VersionIsAcceptedWhenMajorIsOneOrMinorIsZero)
{
    const struct {
        uint8_t major, minor;
        bool accepted;
    } cases[] = {{1, 0, true}, {1, 5, true}, {1, 7, true}, {2, 0, true}, {3, 0, true}, {2, 1, false}, {0, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        ombrix_writer::HeaderFields fields;
        fields.versionMajor = c.major;
        fields.versionMinor = c.minor;
        StreamOverBytes s(fileWithHeader(fields));
        if (c.accepted)
            EXPECT_NO_THROW(s.stream.processHeader());
        else
            EXPECT_THROW_EXACT(s.stream.processHeader(), std::runtime_error, "M3gObjectInputStream: M3G version not correct");
    }
}

TEST(M3gObjectInputStream, MalformedHeadersAreRefused)
{
    const std::string badIdentifier = "M3gObjectInputStream::processHeader: M3G identifier incorrect";
    struct Case {
        const char* name;
        std::function<Bytes()> bytes;
        std::string message;
    };
    // Each case breaks one part of the header; an empty or short file fails the identifier check
    // rather than the end-of-data check.
    const Case cases[] = {
        {"identifier differs in its last byte",
         [] {
             ombrix_writer::M3gFile f;
             // Flips the lowest bit of the identifier's last byte.
             f.identifier.back() ^= 1;
             return f.bytes();
         },
         badIdentifier},
        {"identifier cut short", [] { return Bytes{0xAB, 0x4A, 0x53, 0x52, 0x31}; }, badIdentifier},
        {"empty file", [] { return Bytes{}; }, badIdentifier},
        {"compressed header section",
         [] {
             ombrix_writer::M3gFile f;
             f.headerSection.scheme = 1;
             return f.bytes();
         },
         "M3gObjectInputStream::processHeader: Header compression scheme incorrect"},
        {"first object is not the header",
         [] {
             ombrix_writer::M3gFile f;
             f.headerSection.objects = {ombrix_writer::headerObject({}, 0)};
             // Changes the first object's type from the header's type to 1.
             f.headerSection.objects[0].type = 1;
             return f.bytes();
         },
         "M3gObjectInputStream: Invalid object type for file header"},
        {"header cut inside its fields",
         [] {
             Bytes b = ombrix_writer::M3gFile().bytes();
             // Cuts a header-only file to 30 bytes, a length the case expects to fall inside the
             // header's fields.
             b.resize(12 + 9 + 5 + 4);
             return b;
         },
         UNEXPECTED_END},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamOverBytes s(c.bytes());
        EXPECT_THROW_EXACT(s.stream.processHeader(), std::runtime_error, c.message);
    }
}

TEST(M3gObjectInputStream, HeaderChecksumAndLengthsAreNeverChecked)
{
    // The checksum, both section lengths and the object's length are all corrupted, and
    // processHeader must still succeed.
    ombrix_writer::M3gFile f;
    f.headerSection.checksum = 0x12345678;
    f.headerSection.totalLength = 7;
    f.headerSection.uncompressedLength = 0xFFFFFFFF;
    f.headerSection.objects = {ombrix_writer::headerObject({}, 0)};
    f.headerSection.objects[0].length = 0xFFFFFFFF;
    StreamOverBytes s(f.bytes());
    EXPECT_NO_THROW(s.stream.processHeader());
}

TEST(M3gObjectInputStream, PrintHeaderWritesFiveLines)
{
    ombrix_writer::HeaderFields fields;
    fields.versionMinor = 0;
    fields.hasExternalReferences = true;
    fields.totalFileSize = 77;
    fields.approximateContentSize = 66;
    // 120 characters, which the desktop build must print in full.
    fields.authoringField = std::string(120, 'w'); // written whole, however long
    StreamOverBytes s(fileWithHeader(fields));
    s.stream.processHeader();
    ombrix_test::OutputCapture capture;
    s.stream.printHeader();
#ifdef OMBRIX_M3G_DESKTOP
    // On desktop the five fields are printed with labels; minor 0 with the default major prints as
    // 1.0.
    EXPECT_EQ(capture.out(), "M3G File Version 1.0\nHasEnternalReferences: 1\nTotalFileSize: 77\n"
                             "ApproximateContentSize: 66\nAuthoringField: " + std::string(120, 'w') + "\n");
#else
    // The handset build prints only the five line ends.
    EXPECT_EQ(capture.out(), "\n\n\n\n\n");
#endif
}

TEST(M3gObjectInputStream, UncompressDeliversTheInflatedDataThenStops)
{
    const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8};
    const Bytes packed = ombrix_writer::zlibCompress(data);
    // The file holds only 0xEE bytes, so any of them turning up before endObjects shows that the
    // buffer was overrun.
    StreamOverBytes s(Bytes{0xEE, 0xEE, 0xEE, 0xEE}); // file bytes that must never be read
    // uncompress returns the number of bytes inflated, 8 here.
    EXPECT_EQ(s.stream.uncompress(packed.data(), uint32_t(packed.size()), uint32_t(data.size())), 8);
    s.stream.beginBufferedObjects();
    EXPECT_TRUE(s.stream.hasBufferedData());
    EXPECT_EQ(s.stream.readUInt32(), 0x04030201u);
    EXPECT_EQ(s.stream.readUInt16(), 0x0605);
    // Only two bytes remain: a field needing four fails instead of running on into the file.
    EXPECT_THROW_EXACT(s.stream.readUInt32(), std::runtime_error, UNEXPECTED_END);
    // The failed read took nothing, so the last two bytes are still waiting.
    EXPECT_EQ(s.stream.readUInt16(), 0x0807);
    EXPECT_FALSE(s.stream.hasBufferedData());
    char c;
    // Once the buffer is drained, read returns 0 and the typed readers throw instead of falling
    // through to the file.
    EXPECT_EQ(s.stream.read(&c, 1), 0);
    EXPECT_THROW_EXACT(s.stream.readByte(), std::runtime_error, UNEXPECTED_END);
    s.stream.endObjects();
    // After endObjects, reading resumes at the file's first byte.
    EXPECT_EQ(s.stream.readUInt32(), 0xEEEEEEEEu);
}

TEST(M3gObjectInputStream, UncompressKeepsAtMostTheDeclaredLength)
{
    // 300000 bytes of the pattern i × 7, so every truncated output can be checked against a known
    // prefix.
    Bytes data(300000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7);
    const Bytes packed = ombrix_writer::zlibCompress(data);
    const struct {
        uint32_t declared;
        int64_t produced;
    } cases[] = {{100, 100}, {uint32_t(data.size()), int64_t(data.size())}, {0xFFFFFFFF, int64_t(data.size())}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declared);
        StreamOverBytes s(Bytes{});
        EXPECT_EQ(s.stream.uncompress(packed.data(), uint32_t(packed.size()), c.declared), c.produced);
        EXPECT_EQ(s.stream.hasBufferedData(), c.produced != 0);
        s.stream.beginBufferedObjects();
        EXPECT_EQ(s.stream.bytesAvailable(), uint64_t(c.produced));
        if (c.produced > 0) {
            Bytes out(size_t(c.produced));
            s.stream.readBytes(out.data(), out.size());
            EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
        }
    }
}

TEST(M3gObjectInputStream, UncompressOfBadDataYieldsNoBuffer)
{
    const Bytes data(1000, 'x');
    const Bytes packed = ombrix_writer::zlibCompress(data);
    const Bytes garbage = {0x12, 0x34, 0x56, 0x78, 0x9A};
    const Bytes cut(packed.begin(), packed.begin() + long(packed.size() / 2));
    StreamOverBytes s(Bytes{});
    // Bytes that are not a zlib stream return zlib's Z_DATA_ERROR and leave no buffer.
    EXPECT_EQ(s.stream.uncompress(garbage.data(), uint32_t(garbage.size()), 1000), Z_DATA_ERROR);
    EXPECT_FALSE(s.stream.hasBufferedData());
    // A stream cut short inflates as far as it goes.
    const int64_t produced = s.stream.uncompress(cut.data(), uint32_t(cut.size()), 1000);
    EXPECT_GE(produced, 0);
    EXPECT_LT(produced, 1000);
}

TEST(M3gObjectInputStream, StoredWindowEndsAtTheSectionsLastObjectByte)
{
    StreamOverBytes s(Bytes{1, 2, 3, 4, 5, 6, 7, 8});
    // Opens a window of 3 stored bytes over the eight-byte file.
    s.stream.beginStoredObjects(3);
    EXPECT_EQ(s.stream.bytesAvailable(), 3u);
    EXPECT_THROW_EXACT(s.stream.readUInt32(), std::runtime_error, UNEXPECTED_END);
    EXPECT_EQ(s.stream.readUInt16(), 0x0201);
    // skip throws the message it was given when the count passes the window's end: 2 are asked for
    // and 1 is left.
    EXPECT_THROW_EXACT(s.stream.skip(2, "too far"), std::runtime_error, "too far");
    s.stream.skip(1, "too far");
    s.stream.endObjects();
    // Leaving the window, reading continues in the file at byte 4, the first after the window.
    EXPECT_EQ(s.stream.readUInt32(), 0x07060504u);
    // Only the eighth byte remains, so a 2-byte window cannot be opened.
    EXPECT_THROW_EXACT(s.stream.beginStoredObjects(2), std::runtime_error, UNEXPECTED_END);
}
