// The fixture writer checked against files written out by hand, so that the writer and the
// reader cannot share a mistake unnoticed.
#include "GeneratedScene.h"
#include "LoadFixture.h"
#include "M3gWriter.h"
#include "StreamOverBytes.h"

#include <gtest/gtest.h>

#include <string>

using ombrix_writer::Bytes;

namespace {

const Bytes HEADER_ONLY_FILE = {
    0xAB, 0x4A, 0x53, 0x52, 0x31, 0x38, 0x34, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A, // identifier
    0x00,                   // stored
    0x20, 0x00, 0x00, 0x00, // total section length 32
    0x13, 0x00, 0x00, 0x00, // uncompressed length 19
    0x00,                   // header object
    0x0E, 0x00, 0x00, 0x00, // its length 14
    0x01, 0x00,             // version 1.0
    0x00,                   // no external references
    0x40, 0x00, 0x00, 0x00, // total file size
    0x10, 0x00, 0x00, 0x00, // approximate content size
    0x61, 0x62, 0x00,       // authoring field "ab"
    0x56, 0x01, 0x52, 0x0B, // Adler-32
};

const Bytes SECTION_WITH_ONE_OBJECT = {
    0x00, 0x15, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, // stored, 21 bytes, 8 inflated
    0x17, 0x03, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03,       // object type 23, 3 bytes
    0x3E, 0x00, 0x98, 0x02,                               // Adler-32
};

}

TEST(FixtureWriter, HeaderOnlyFileMatchesHandWrittenBytes)
{
    ombrix_writer::HeaderFields fields;
    fields.totalFileSize = 0x40;
    fields.approximateContentSize = 0x10;
    fields.authoringField = "ab";
    ombrix_writer::M3gFile file;
    file.header = fields;
    EXPECT_EQ(file.bytes(), HEADER_ONLY_FILE);
}

TEST(FixtureWriter, StoredSectionMatchesHandWrittenBytes)
{
    ombrix_writer::Section section;
    section.objects.push_back(ombrix_writer::object(23, ombrix_writer::FieldWriter().raw({1, 2, 3})));
    EXPECT_EQ(ombrix_writer::encodeSection(section), SECTION_WITH_ONE_OBJECT);
}

TEST(FixtureWriter, FieldsAreLittleEndianInFileOrder)
{
    const Bytes bytes = ombrix_writer::FieldWriter()
                            .int16(-2)
                            .uint32(0x01020304)
                            .float32(1.0f)
                            .colorRGB(0x00112233)
                            .colorRGBA(0x44112233)
                            .uint16Array({0xABCD})
                            .bytes();
    const Bytes expected = {
        0xFE, 0xFF,                   // -2
        0x04, 0x03, 0x02, 0x01,       // 0x01020304
        0x00, 0x00, 0x80, 0x3F,       // 1.0f
        0x11, 0x22, 0x33,             // red, green, blue
        0x11, 0x22, 0x33, 0x44,       // red, green, blue, alpha
        0x01, 0x00, 0x00, 0x00, 0xCD, 0xAB, // count 1, then the element
    };
    EXPECT_EQ(bytes, expected);
}

TEST(FixtureWriter, HeaderCarriesTheWrittenFileSize)
{
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed sections" : "stored sections");
        ombrix_writer::SceneShape shape;
        shape.compressed = compressed;
        shape.sprite = false; // the handset build has no Sprite3D
        const ombrix_writer::M3gFile file = ombrix_writer::generateScene(shape);
        const Bytes bytes = file.bytes();
        ombrix_test::StreamOverBytes s(bytes);
        s.stream.processHeader();
        EXPECT_EQ(s.stream.totalFileSize(), bytes.size());
        EXPECT_EQ(s.stream.approximateContentSize(), bytes.size());

        const ombrix_test::LoadResult r = ombrix_test::loadFile(file);
        EXPECT_EQ(r.objects.size(), size_t(1 + ombrix_writer::generatedObjectCount(shape)));
#ifdef OMBRIX_M3G_DESKTOP
        const std::string size = std::to_string(bytes.size());
        EXPECT_NE(r.out.find("TotalFileSize: " + size + "\nApproximateContentSize: " + size + "\n"), std::string::npos)
            << r.out;
#endif
    }
}
