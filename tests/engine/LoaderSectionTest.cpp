/*
 * Tests Loader::readSection on files built with the test writer: stored (scheme 0) and compressed
 * (scheme 1) sections, checksum mismatches, unknown schemes, section and object lengths that do
 * not fit, and odd inflate results. Each file is wrapped in a stream, and processHeader consumes
 * the header before any readSection call. Most sections hold objects of unknown types, so the only
 * trace of reading them is the error line the reader writes for each one. readAllSections collects
 * these lines together with every return code.
 */
#include "ExactThrow.h"
#include "M3gWriter.h"
#include "OutputCapture.h"
#include "StreamOverBytes.h"
#include "ombrix_m3g/Loader.h"

#include <gtest/gtest.h>

using ombrix_m3g::Loader;
using ombrix_writer::Bytes;
using ombrix_writer::FieldWriter;
using ombrix_writer::Section;

namespace {

// Exact texts of the two length errors, shared by several cases.
const char* const BAD_SECTION_LENGTH = "Loader::readSection: section length does not fit the file";
const char* const OBJECT_PAST_SECTION = "Loader::readObject: object runs past the end of its section";

// An object of a type no class reads: the reader reports and skips it.
ombrix_writer::ObjectRecord unknownObject(uint8_t type, const Bytes& body = {})
{
    // The body defaults to empty.
    return ombrix_writer::object(type, FieldWriter().raw(body));
}

// Other section fields keep their defaults; tests override them to write lengths, payloads or
// checksums that do not match.
Section section(uint8_t scheme, std::vector<ombrix_writer::ObjectRecord> objects)
{
    Section s;
    s.scheme = scheme;
    s.objects = std::move(objects);
    return s;
}

// results holds one return code per readSection call, in order. out and err hold what was printed
// to stdout and stderr, and objects is the list the reader appends to.
struct SectionRun {
    std::vector<int> results;
    std::string out;
    std::string err;
    ombrix_m3g::ObjectList objects;
};

// Reads the header, then section after section until the end of the file.
SectionRun readAllSections(const Bytes& file)
{
    ombrix_test::StreamOverBytes s(file);
    // Sections begin after the header, so the header must be consumed first.
    s.stream.processHeader();
    SectionRun run;
    // Capture starts after the header, so only the output of section reading is recorded.
    ombrix_test::OutputCapture capture;
    while (s.stream.bytesAvailable() > 0)
        run.results.push_back(Loader::readSection(s.stream, run.objects));
    // Checks that a call at end of data returns 0, so every expected results vector ends with one
    // extra 0.
    run.results.push_back(Loader::readSection(s.stream, run.objects)); // at the end: 0, reads nothing
    run.out = capture.out();
    run.err = capture.err();
    return run;
}

Bytes fileOf(std::vector<Section> sections)
{
    ombrix_writer::M3gFile f;
    f.sections = std::move(sections);
    return f.bytes();
}

}

TEST(LoaderReadSection, HeaderOnlyFileHasNoSections)
{
    const SectionRun run = readAllSections(fileOf({}));
    // Only the end-of-data call runs.
    EXPECT_EQ(run.results, (std::vector<int>{0}));
    EXPECT_TRUE(run.objects.empty());
    EXPECT_EQ(run.out, "");
}

TEST(LoaderReadSection, StoredAndCompressedSectionsReadTheSameObjects)
{
    const std::vector<ombrix_writer::ObjectRecord> objects = {unknownObject(23, {1, 2, 3}), unknownObject(200)};
    for (uint8_t scheme : {0, 1}) {
        SCOPED_TRACE(int(scheme));
        const SectionRun run = readAllSections(fileOf({section(scheme, objects), section(scheme, {unknownObject(24)})}));
        // Two sections plus the end call.
        EXPECT_EQ(run.results, (std::vector<int>{0, 0, 0}));
        // Unknown objects are reported on stderr in file order and skipped; nothing goes to
        // stdout.
        EXPECT_EQ(run.err, "Error, Unknown object type (23)\nError, Unknown object type (200)\n"
                           "Error, Unknown object type (24)\n");
        EXPECT_EQ(run.out, "");
    }
}

TEST(LoaderReadSection, ChecksumMismatchIsReportedAndReadingGoesOn)
{
    Section bad = section(0, {unknownObject(30)});
    bad.checksum = 12345;
    // Encodes the same section with its correct checksum, which is stored little-endian in the
    // last four bytes; the value is reassembled here to predict the printed computed value.
    const Bytes stored = ombrix_writer::encodeSection(section(0, {unknownObject(30)}));
    const uint32_t computed = uint32_t(stored[stored.size() - 4]) | uint32_t(stored[stored.size() - 3]) << 8
        | uint32_t(stored[stored.size() - 2]) << 16 | uint32_t(stored[stored.size() - 1]) << 24;

    const SectionRun run = readAllSections(fileOf({bad, section(1, {unknownObject(31)})}));
    // The mismatch is returned only for the bad section; the next section reads normally.
    EXPECT_EQ(run.results, (std::vector<int>{Loader::SECTION_CHECKSUM_MISMATCH, 0, 0}));
    EXPECT_EQ(run.out, "Error in parsing M3G file.\nFileChecksum   = 12345\nComputed value = "
                           + std::to_string(computed) + "\n");
    // The objects of the section were read all the same.
    EXPECT_EQ(run.err, "Error, Unknown object type (30)\nError, Unknown object type (31)\n");
}

TEST(LoaderReadSection, ChecksumOfACompressedSectionCoversTheStoredBytes)
{
    // 500 repeated bytes make the stored bytes differ from the inflated ones; the clean read and
    // the corrupted failure tie the checksum to the bytes as written.
    Section packed = section(1, {unknownObject(40, Bytes(500, 'z'))});
    const SectionRun good = readAllSections(fileOf({packed}));
    EXPECT_EQ(good.results, (std::vector<int>{0, 0}));
    packed.corruptChecksum = true;
    const SectionRun bad = readAllSections(fileOf({packed}));
    EXPECT_EQ(bad.results, (std::vector<int>{Loader::SECTION_CHECKSUM_MISMATCH, 0}));
}

TEST(LoaderReadSection, UnknownSchemeStopsRightBehindTheLengthFields)
{
    // The next call reads a new section from the byte after the two lengths, so a section
    // placed there is read normally.
    Bytes file = fileOf({});
    // Scheme 7, total length 0xFFFFFFFF, uncompressed length 0. The unknown scheme is returned
    // before the total length is checked, otherwise this would throw the length error.
    const Bytes oddBytes = FieldWriter().byte(7).uint32(0xFFFFFFFF).uint32(0).bytes();
    const Bytes next = ombrix_writer::encodeSection(section(0, {unknownObject(50)}));
    file.insert(file.end(), oddBytes.begin(), oddBytes.end());
    file.insert(file.end(), next.begin(), next.end());

    const SectionRun run = readAllSections(file);
    // The inserted section is read by the second call.
    EXPECT_EQ(run.results, (std::vector<int>{Loader::SECTION_UNKNOWN_COMPRESSION, 0, 0}));
    EXPECT_EQ(run.err, "Error, Unknown object type (50)\n");
}

TEST(LoaderReadSection, SectionLengthsThatDoNotFitAreRefused)
{
    const struct {
        const char* name;
        uint32_t totalLength;
    } cases[] = {{"zero", 0}, {"below 13", 12}, {"one beyond the file", 22}, {"huge", 0xFFFFFFFF}};
    for (const auto& c : cases) {
        for (uint8_t scheme : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + " scheme " + std::to_string(scheme));
            Section s = section(scheme, {});
            s.payload = Bytes(8, 0);
            s.storedPayload = Bytes(8, 0);
            s.totalLength = c.totalLength; // the honest length is 21
            ombrix_test::StreamOverBytes in(fileOf({s}));
            in.stream.processHeader();
            ombrix_m3g::ObjectList objects;
            EXPECT_THROW_EXACT(Loader::readSection(in.stream, objects), std::runtime_error, BAD_SECTION_LENGTH);
        }
    }
}

TEST(LoaderReadSection, FileCutInsideASectionIsRefused)
{
    Bytes file = fileOf({section(0, {unknownObject(23, {1, 2, 3, 4})})});
    // Two bytes short, so the declared length now exceeds what is left.
    file.resize(file.size() - 2);
    ombrix_test::StreamOverBytes in(file);
    in.stream.processHeader();
    ombrix_m3g::ObjectList objects;
    EXPECT_THROW_EXACT(Loader::readSection(in.stream, objects), std::runtime_error, BAD_SECTION_LENGTH);
}

TEST(LoaderReadSection, ObjectsRunningPastTheirSectionAreRefused)
{
    struct Case {
        const char* name;
        Bytes payload;
        std::string message;
    };
    // An object is a type byte, then a 4-byte length. The cases are: 10 declared with 3 bytes
    // present, the largest 32-bit length, and only 2 length bytes, which fails inside the stream
    // read.
    const Case cases[] = {
        {"length beyond the section", FieldWriter().byte(23).uint32(10).raw({1, 2, 3}).bytes(), OBJECT_PAST_SECTION},
        {"length of 4 GiB", FieldWriter().byte(23).uint32(0xFFFFFFFF).bytes(), OBJECT_PAST_SECTION},
        {"object header cut", FieldWriter().byte(23).raw({0, 0}).bytes(), "M3gObjectInputStream: unexpected end of data"},
    };
    for (const Case& c : cases) {
        for (uint8_t scheme : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + " scheme " + std::to_string(scheme));
            Section s = section(scheme, {});
            s.payload = c.payload;
            // Bytes after the section must not be taken for the object's rest.
            Bytes file = fileOf({s, section(0, {unknownObject(60, Bytes(32, 0))})});
            ombrix_test::StreamOverBytes in(file);
            in.stream.processHeader();
            ombrix_m3g::ObjectList objects;
            // Silences any output the reader prints before it throws.
            ombrix_test::OutputCapture quiet;
            EXPECT_THROW_EXACT(Loader::readSection(in.stream, objects), std::runtime_error, c.message);
        }
    }
}

TEST(LoaderReadSection, InflatedDataIsCutAtTheDeclaredLength)
{
    // 8 bytes of object, declared as 6: the object's body is cut and the object runs past it.
    Section cut = section(1, {unknownObject(23, {1, 2, 3})});
    // 1 type byte + 4 length bytes + 3 body bytes = 8 inflated bytes. Cut to 6, the length says 3
    // but only 1 body byte remains.
    cut.uncompressedLength = 6;
    ombrix_test::StreamOverBytes in(fileOf({cut}));
    in.stream.processHeader();
    ombrix_m3g::ObjectList objects;
    ombrix_test::OutputCapture quiet;
    EXPECT_THROW_EXACT(Loader::readSection(in.stream, objects), std::runtime_error, OBJECT_PAST_SECTION);
}

TEST(LoaderReadSection, DeclaredLengthBeyondTheInflatedDataReadsWhatThereIs)
{
    Section generous = section(1, {unknownObject(23, {1, 2, 3})});
    // Reading stops at the end of the 8 inflated bytes; the object is reported and 0 is returned.
    generous.uncompressedLength = 0xFFFFFFFF;
    const SectionRun run = readAllSections(fileOf({generous}));
    EXPECT_EQ(run.results, (std::vector<int>{0, 0}));
    EXPECT_EQ(run.err, "Error, Unknown object type (23)\n");
}

TEST(LoaderReadSection, CorruptZlibDataYieldsNoObjectsButTheChecksumIsStillCompared)
{
    Section broken = section(1, {});
    broken.payload = Bytes(16, 0);
    // These stored bytes cannot be inflated. The reader returns 0 with no error line and goes on
    // to the next section.
    broken.storedPayload = Bytes{0x12, 0x34, 0x56, 0x78};
    const SectionRun run = readAllSections(fileOf({broken, section(0, {unknownObject(70)})}));
    EXPECT_EQ(run.results, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(run.err, "Error, Unknown object type (70)\n");

    // Even with nothing inflated, a wrong checksum is still reported.
    broken.corruptChecksum = true;
    EXPECT_EQ(readAllSections(fileOf({broken})).results, (std::vector<int>{Loader::SECTION_CHECKSUM_MISMATCH, 0}));
}

TEST(LoaderReadSection, HeaderTypeInsideASectionCreatesNothingAndSkipsNothing)
{
    // A type-0 object's length bytes are read as the next objects.
    Section s = section(0, {});
    // Type 0 with length 5, then a type-80 object of length 0. Those 5 declared bytes are exactly
    // the type-80 object, which is read next as an unknown type, and nothing is added to objects.
    s.payload = FieldWriter().byte(0).uint32(5).byte(80).uint32(0).bytes();
    const SectionRun run = readAllSections(fileOf({s}));
    EXPECT_EQ(run.results, (std::vector<int>{0, 0}));
    EXPECT_EQ(run.err, "Error, Unknown object type (80)\n");
    EXPECT_TRUE(run.objects.empty());
}
