/*
 * Tests Loader::load end to end by writing M3G, PNG and JPEG files to temporary paths and checking
 * the object list it fills. Files are built from object records through the writer helpers, then
 * placed with TempFile or TempDirectory. They are loaded through loadCapturing, which gathers
 * stdout, stderr and any runtime_error message into one Outcome. Expected results differ between
 * the desktop and handset builds, chosen by the OMBRIX_M3G_DESKTOP and OMBRIX_M3G_HANDSET macros.
 * External-reference tests switch the working directory with WorkingDirectory, because the loader
 * finds referenced names from there rather than from the M3G file's folder.
 */
#include "ExactThrow.h"
#include "GeneratedScene.h"
#include "ImageFiles.h"
#include "LoadFixture.h"
#include "M3gWriter.h"
#include "ObjectEncoders.h"
#include "OutputCapture.h"
#include "TempFile.h"
#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/Fog.h"
#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/Loader.h"
#include "ombrix_m3g/Material.h"
#include "ombrix_m3g/PolygonMode.h"
#include "ombrix_m3g/Texture2D.h"
#include "ombrix_m3g/World.h"

#include <gtest/gtest.h>

#include <boost/pointer_cast.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

using ombrix_m3g::Appearance;
using ombrix_m3g::Fog;
using ombrix_m3g::Image2D;
using ombrix_m3g::Loader;
using ombrix_m3g::Material;
using ombrix_m3g::ObjectList;
using ombrix_m3g::PolygonMode;
using ombrix_m3g::Texture2D;
using ombrix_writer::Bytes;
using ombrix_writer::FieldWriter;
using ombrix_writer::ObjectRecord;
using ombrix_test::TempFile;

namespace {

// Thrown messages are compared whole, so any change in the loader's wording, spacing or
// punctuation must be copied into these constants.
const char* const CANT_LOAD = "Loader::load:  Can't load file";
const char* const NOT_IMPLEMENTED = "This version of Loader::load() not implemented";
const char* const OBJECT_PAST_SECTION = "Loader::readObject: object runs past the end of its section";
const char* const NESTED_M3G = "Loader::processExternalRef Nested m3g files not supported yet";
const char* const NOT_PNG_OR_M3G = "Loader::processExternalRef  External reference is not PNG or M3G";
const char* const PNG_UNREADABLE = "Loader::readPNG Couldn't read PNG file";
const char* const NOT_PNG = "Loader::readPNG: External reference is not PNG";
const char* const JPEG_UNREADABLE = "Loader:readJPEG Couldn't read external JPEG file";
const char* const JPEG_SETUP = "Loader::readJPEG Couldn't setup JPEG decompression library";
const char* const BAD_IDENTIFIER = "M3gObjectInputStream::processHeader: M3G identifier incorrect";
const char* const MATERIAL_INDEX = "Appearance:.. invalid Material reference index";
const char* const MATERIAL_TARGET = "Appearance:.. invalid Material being set as attribute";

// Builds a Material record with default fields except its user ID, which the tests read back to
// tell objects of the same class apart.
ObjectRecord materialRecord(uint32_t userID)
{
    ombrix_writer::MaterialFields f;
    f.userID = userID;
    return ombrix_writer::materialRecord(f);
}

ObjectRecord fogRecord(uint32_t userID)
{
    ombrix_writer::FogFields f;
    f.userID = userID;
    return ombrix_writer::fogRecord(f);
}

// The material field is an ObjectIndex into the file: index n names the load's own entry n − 1, so
// 1 is the header's empty entry and 2 the first object after it.
ObjectRecord appearanceWithMaterial(uint32_t material, uint32_t userID = 0)
{
    ombrix_writer::AppearanceFields f;
    f.userID = userID;
    f.material = material;
    return ombrix_writer::appearanceRecord(f);
}

// An external reference is an object of type 255 whose only field is the URI string.
ObjectRecord externalReference(const std::string& uri)
{
    return ombrix_writer::object(255, FieldWriter().string(uri));
}

// Record of an arbitrary type with a raw body; a given length replaces the one the writer would
// compute, so a test can declare a body longer than the bytes present.
ObjectRecord unknownObject(uint8_t type, const Bytes& body, std::optional<uint32_t> length = std::nullopt)
{
    ObjectRecord r = ombrix_writer::object(type, FieldWriter().raw(body));
    r.length = length;
    return r;
}

// Encodes a whole M3G file with one section per inner vector, all sections using the same scheme
// (the tests use 0 for stored and 1 for compressed).
Bytes m3gBytes(const std::vector<std::vector<ObjectRecord>>& sections, uint8_t scheme = 0)
{
    ombrix_writer::M3gFile file;
    for (const auto& objects : sections) {
        ombrix_writer::Section s;
        s.scheme = scheme;
        s.objects = objects;
        file.sections.push_back(s);
    }
    return file.bytes();
}

// A 4 x 2 RGB image, small enough to spell out and a power of two for textures.
ombrix_test::PngImage smallPng()
{
    // 4 × 2 pixels × 3 bytes gives 24 row bytes, filled with 0, 10, …, 230 so each byte differs
    // and a misplaced byte shows in the pixel comparison.
    ombrix_test::PngImage png;
    png.width = 4;
    png.height = 2;
    png.colourType = ombrix_test::PNG_RGB;
    for (int i = 0; i < 24; ++i)
        png.rows.push_back(uint8_t(10 * i));
    return png;
}

Bytes smallPngBytes()
{
    return ombrix_test::writePng(smallPng());
}

// Builds a width × height JPEG of one colour at three bytes per pixel; the JPEG checks look only
// at size, format and mutability, never at decoded pixels.
Bytes flatJpegBytes(int width, int height)
{
    ombrix_test::JpegImage jpeg;
    jpeg.width = width;
    jpeg.height = height;
    for (int i = 0; i < width * height; ++i)
        jpeg.pixels.insert(jpeg.pixels.end(), {200, 100, 50});
    return ombrix_test::writeJpeg(jpeg);
}

// Copies width × height × bytes-per-pixel bytes, e.g. 4 × 2 × 3 = 24 for smallPng; an image
// without a pixel buffer gives an empty result.
Bytes pixelsOf(const Image2D& image)
{
    const uint8_t* p = image.getPixels();
    return p == nullptr ? Bytes() : Bytes(p, p + size_t(image.getWidth()) * image.getHeight() * image.getBytesPerPixel());
}

// What one Loader::load printed, and the message of what it threw, if anything.
struct Outcome {
    std::string out;
    std::string err;
    std::string thrown; // empty when nothing was thrown
};

// Only runtime_error is caught, so any other exception still fails the test. An empty what() is
// replaced, so an empty thrown field can only mean that nothing was thrown.
Outcome loadCapturing(const std::string& path, ObjectList& objects)
{
    Outcome o;
    ombrix_test::OutputCapture capture;
    try {
        Loader::load(path.c_str(), objects);
    } catch (const std::runtime_error& e) {
        o.thrown = e.what();
        if (o.thrown.empty())
            o.thrown = "(empty message)";
    }
    // Read after the try block, so output printed before a throw is kept as well.
    o.out = capture.out();
    o.err = capture.err();
    return o;
}

// A directory of its own for the files a test writes, removed with everything in it.
class TempDirectory {
public:
    TempDirectory()
    {
        // mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable array, not a
        // pointer to a literal.
        char pattern[] = "/tmp/ombrix-loader-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempDirectory()
    {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(m_path, ignored);
    }
    // Copying is barred so that two objects never remove the same directory.
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& path() const { return m_path; }

    // Writes bytes at a path relative to the directory, making its folders; returns the full path.
    std::string write(const std::string& relative, const Bytes& bytes) const
    {
        const std::filesystem::path full = std::filesystem::path(m_path) / relative;
        // Creates missing parent folders, e.g. tex for tex/wood.PNG; a bare file name gives the
        // directory itself, which already exists.
        std::filesystem::create_directories(full.parent_path());
        std::ofstream out(full, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Checked after the write, so both a failed open and a failed write end in the exception.
        if (!out)
            throw std::runtime_error("cannot write " + full.string());
        return full.string();
    }

private:
    std::string m_path;
};

// Makes a directory the working directory for the guard's lifetime.
class WorkingDirectory {
public:
    // The current directory is saved before the switch, so the destructor can restore it.
    explicit WorkingDirectory(const std::string& path) : m_saved(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~WorkingDirectory()
    {
        std::error_code ignored;
        // The non-throwing overload is used so that a failed restore is ignored rather than thrown
        // from a destructor.
        std::filesystem::current_path(m_saved, ignored);
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path m_saved;
};

// The line the loader prints for a reference: the whole URI on desktop, nothing on the handset.
std::string referenceLine(const std::string& uri)
{
#ifdef OMBRIX_M3G_DESKTOP
    return "External Reference: " + uri + "\n";
#else
    (void)uri;
    // On the handset only the newline is left, so the expected output reduces to the newline
    // followed by any "\tReference is" line.
    return "\n";
#endif
}

// The two objects a caller's list already holds before a load.
ObjectList callerList()
{
    // Two non-null entries that a load must keep at positions 0 and 1 and that a failed load must
    // leave unchanged.
    return {Material::create(), Image2D::create(Image2D::RGB, 1, 1)};
}

}

// --- Whole M3G files ---

TEST(LoaderLoad, HeaderOnlyFileGivesOneEmptyEntry)
{
    // Even a file without object sections puts one null entry, the header's place, into the list.
    const ombrix_test::LoadResult r = ombrix_test::loadFile(ombrix_writer::M3gFile());
    ASSERT_EQ(r.objects.size(), 1u);
    EXPECT_FALSE(r.objects[0]);
}

TEST(LoaderLoad, ObjectsFollowTheHeaderEntryInFileOrder)
{
    // User IDs 7, 8 and 9 mark each record, so the order check cannot pass on class alone when two
    // Materials are present.
    const ombrix_test::LoadResult r = ombrix_test::loadObjects({materialRecord(7), fogRecord(8), materialRecord(9)});
    ASSERT_EQ(r.objects.size(), 4u);
    EXPECT_FALSE(r.objects[0]);
    const auto first = boost::dynamic_pointer_cast<Material>(r.objects[1]);
    const auto second = boost::dynamic_pointer_cast<Fog>(r.objects[2]);
    const auto third = boost::dynamic_pointer_cast<Material>(r.objects[3]);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->getUserID(), 7);
    EXPECT_EQ(second->getUserID(), 8);
    EXPECT_EQ(third->getUserID(), 9);
}

TEST(LoaderLoad, GeneratedSceneOfEveryObjectTypeLoadsWhole)
{
    // Many sections, each referring back into earlier ones, stored and compressed.
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "stored");
        ombrix_writer::SceneShape shape;
        shape.meshes = 3;
        shape.compressed = compressed;
        shape.objectsPerSection = 7;
#ifdef OMBRIX_M3G_HANDSET
        shape.sprite = false; // the handset build has no Sprite3D and skips it
#endif
        const ombrix_test::LoadResult r = ombrix_test::loadFile(ombrix_writer::generateScene(shape));
        // Every generated object must take one non-null entry after the header's null entry, with
        // the World written last.
        ASSERT_EQ(r.objects.size(), size_t(1 + ombrix_writer::generatedObjectCount(shape)));
        EXPECT_FALSE(r.objects[0]);
        for (size_t i = 1; i < r.objects.size(); ++i)
            EXPECT_TRUE(r.objects[i]) << i;
        const auto world = boost::dynamic_pointer_cast<ombrix_m3g::World>(r.objects.back());
        ASSERT_TRUE(world);
        EXPECT_TRUE(world->getActiveCamera());
        EXPECT_TRUE(world->getBackground());
        EXPECT_EQ(world->getChildCount(), 2);
    }
}

TEST(LoaderLoad, LaterSectionsSeeObjectsOfEarlierOnes)
{
    // Runs once with stored sections (scheme 0) and once with compressed ones (scheme 1).
    for (uint8_t scheme : {0, 1}) {
        SCOPED_TRACE(int(scheme));
        // Indices 2, 3 and 4 name list positions 1, 2 and 3; the material and fog sit in the first
        // section, so resolving them crosses a section boundary.
        ombrix_writer::AppearanceFields a;
        a.material = 2;
        a.fog = 3;
        a.polygonMode = 4;
        ObjectList objects;
        TempFile file(m3gBytes({{materialRecord(1), fogRecord(2)},
                                {ombrix_writer::polygonModeRecord({}), ombrix_writer::appearanceRecord(a)}},
                               scheme));
        const Outcome o = loadCapturing(file.path(), objects);
        ASSERT_EQ(o.thrown, "");
        ASSERT_EQ(objects.size(), 5u);
        const auto appearance = boost::dynamic_pointer_cast<Appearance>(objects[4]);
        ASSERT_TRUE(appearance);
        EXPECT_EQ(appearance->getMaterial(), objects[1]);
        EXPECT_EQ(appearance->getFog(), objects[2]);
        EXPECT_EQ(appearance->getPolygonMode(), objects[3]);
    }
}

// The file's ObjectIndex values count from the load's own list, whatever the caller's list held.
TEST(LoaderLoad, CallersEntriesStayAndTheNewOnesFollow)
{
    ObjectList objects = callerList();
    const ObjectList before = objects;
    // The caller's two entries come first and the header's entry lands at position 2, so index 2,
    // the load's own entry 1, is position 3.
    TempFile file(m3gBytes({{materialRecord(5), appearanceWithMaterial(2, 6)}}));
    const Outcome o = loadCapturing(file.path(), objects);
    ASSERT_EQ(o.thrown, "");
    ASSERT_EQ(objects.size(), 5u);
    EXPECT_EQ(objects[0], before[0]);
    EXPECT_EQ(objects[1], before[1]);
    EXPECT_FALSE(objects[2]); // the header's place
    const auto material = boost::dynamic_pointer_cast<Material>(objects[3]);
    const auto appearance = boost::dynamic_pointer_cast<Appearance>(objects[4]);
    ASSERT_TRUE(material && appearance);
    EXPECT_EQ(material->getUserID(), 5);
    EXPECT_EQ(appearance->getMaterial(), material);
}

TEST(LoaderLoad, ReferencesResolveOnlyToEarlierObjectsOfTheRightClass)
{
    // The material is at index 2. Index 3 is the appearance itself and 4 a later object, neither
    // loaded yet, and 0xFFFFFFFF lies past any list. Index 1 (the null header entry) and a Fog at
    // index 2 pass the index check but fail the class check.
    struct Case {
        const char* name;
        std::vector<ObjectRecord> objects;
        const char* message;
    } cases[] = {
        {"the appearance's own position", {materialRecord(1), appearanceWithMaterial(3)}, MATERIAL_INDEX},
        {"the object after it", {materialRecord(1), appearanceWithMaterial(4), materialRecord(2)}, MATERIAL_INDEX},
        {"far past the list", {appearanceWithMaterial(0xFFFFFFFF)}, MATERIAL_INDEX},
        {"the header's empty entry", {materialRecord(1), appearanceWithMaterial(1)}, MATERIAL_TARGET},
        {"an object of another class", {fogRecord(1), appearanceWithMaterial(2)}, MATERIAL_TARGET},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW_EXACT(ombrix_test::loadObjects(c.objects), std::runtime_error, c.message);
    }
}

TEST(LoaderLoad, FailedLoadLeavesTheCallersListAsItWas)
{
    // Each case fails after at least one object has already loaded, so the check proves that
    // objects built so far are dropped rather than appended.
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    } cases[] = {
        {"forward reference after a good object", m3gBytes({{materialRecord(1), appearanceWithMaterial(3)}}),
         MATERIAL_INDEX},
        {"forward reference in a later section",
         m3gBytes({{materialRecord(1)}, {materialRecord(2), appearanceWithMaterial(4)}}), MATERIAL_INDEX},
        {"nested M3G reference", m3gBytes({{materialRecord(1), externalReference("other.m3g")}}), NESTED_M3G},
        {"unknown object longer than its section", m3gBytes({{materialRecord(1), unknownObject(23, {}, 0xFFFFFFFF)}}),
         OBJECT_PAST_SECTION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectList objects = callerList();
        const ObjectList before = objects;
        TempFile file(c.file);
        const Outcome o = loadCapturing(file.path(), objects);
        EXPECT_EQ(o.thrown, c.message);
        // Compared entry by entry with the saved copy, so the size and the identity of the
        // caller's entries must both be unchanged.
        EXPECT_EQ(objects, before);
    }
}

// An unknown object takes no place, so every later ObjectIndex names the object one further on.
TEST(LoaderLoad, UnknownObjectTypeIsSkippedAndShiftsLaterIndices)
{
    // Counting the unknown object, its writer meant index 4 for the material with ID 2.
    const ombrix_test::LoadResult r = ombrix_test::loadObjects(
        {materialRecord(1), unknownObject(23, {1, 2, 3, 4, 5}), materialRecord(2), materialRecord(3),
         appearanceWithMaterial(4, 9)});
    // The skipped object is reported on stderr with its type number, and the load carries on.
    EXPECT_EQ(r.err, "Error, Unknown object type (23)\n");
    // Five entries: the header's null, materials 1, 2 and 3, and the appearance; nothing stands
    // for the unknown object.
    ASSERT_EQ(r.objects.size(), 5u);
    const auto appearance = boost::dynamic_pointer_cast<Appearance>(r.objects[4]);
    ASSERT_TRUE(appearance);
    EXPECT_EQ(appearance->getUserID(), 9);
    ASSERT_TRUE(appearance->getMaterial());
    // Index 4 reaches material 3, not material 2, because the skipped object left no place in the
    // list.
    EXPECT_EQ(appearance->getMaterial()->getUserID(), 3);
    EXPECT_EQ(appearance->getMaterial(), r.objects[3]);
}

TEST(LoaderLoad, UnknownObjectWithAHugeLengthFailsAtOnce)
{
    // 6 is one byte past the 5-byte body; the other two lengths lie at the top of the 32-bit
    // range.
    for (uint32_t length : {0xFFFFFFFFu, 0x80000000u, 6u}) {
        SCOPED_TRACE(length);
        // The section holds 5 bytes of body: any length past them is refused before reading on.
        EXPECT_THROW_EXACT(ombrix_test::loadObjects({unknownObject(23, {1, 2, 3, 4, 5}, length)}), std::runtime_error,
                           OBJECT_PAST_SECTION);
    }
}

TEST(LoaderLoad, ChecksumMismatchDoesNotStopTheLoad)
{
    // The first section's checksum is corrupted. The load prints an error but keeps that section's
    // material and reads on, so the next section's appearance still resolves index 2 to it.
    ombrix_writer::M3gFile file;
    ombrix_writer::Section bad;
    bad.objects = {materialRecord(1)};
    bad.corruptChecksum = true;
    ombrix_writer::Section good;
    good.objects = {appearanceWithMaterial(2)};
    file.sections = {bad, good};
    const ombrix_test::LoadResult r = ombrix_test::loadFile(file);
    EXPECT_NE(r.out.find("Error in parsing M3G file.\n"), std::string::npos) << r.out;
    ASSERT_EQ(r.objects.size(), 3u);
    const auto appearance = boost::dynamic_pointer_cast<Appearance>(r.objects[2]);
    ASSERT_TRUE(appearance);
    EXPECT_EQ(appearance->getMaterial(), r.objects[1]);
}

// After a section with an unknown scheme, reading goes on right behind its two length fields.
TEST(LoaderLoad, UnknownCompressionSchemeDoesNotStopTheLoad)
{
    // A valid one-section file, after which the unknown-scheme fields and one more normal section
    // are appended.
    Bytes bytes = m3gBytes({{materialRecord(1)}});
    const Bytes unknownSchemeFields = {2, 0xEE, 0xEE, 0xEE, 0xEE, 0xDD, 0xDD, 0xDD, 0xDD};
    ombrix_writer::Section following;
    following.objects = {fogRecord(2)};
    const Bytes tail = ombrix_writer::encodeSection(following);
    bytes.insert(bytes.end(), unknownSchemeFields.begin(), unknownSchemeFields.end());
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    ObjectList objects;
    TempFile file(bytes);
    const Outcome o = loadCapturing(file.path(), objects);
    ASSERT_EQ(o.thrown, "");
    // Three entries: nothing comes from the unknown section, and the fog in the section after it
    // is still read.
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_TRUE(boost::dynamic_pointer_cast<Material>(objects[1]));
    EXPECT_TRUE(boost::dynamic_pointer_cast<Fog>(objects[2]));
}

TEST(LoaderLoad, UnopenableFileIsRefused)
{
    ObjectList objects = callerList();
    const ObjectList before = objects;
    // A missing directory and an empty path both fail at opening, and the caller's list stays
    // untouched.
    EXPECT_THROW_EXACT(Loader::load("/nonexistent-directory/scene.m3g", objects), std::runtime_error, CANT_LOAD);
    EXPECT_THROW_EXACT(Loader::load("", objects), std::runtime_error, CANT_LOAD);
    EXPECT_EQ(objects, before);
}

TEST(LoaderLoad, LoadingFromMemoryIsNotImplemented)
{
    const Bytes bytes = m3gBytes({{materialRecord(1)}});
    ObjectList objects = callerList();
    const ObjectList before = objects;
    // The memory overload refuses whatever it is given, whether valid M3G bytes or a null pointer.
    EXPECT_THROW_EXACT(Loader::load(bytes.data(), int(bytes.size()), 0, objects), std::runtime_error, NOT_IMPLEMENTED);
    EXPECT_THROW_EXACT(Loader::load(static_cast<const uint8_t*>(nullptr), 0, 0, objects), std::runtime_error,
                       NOT_IMPLEMENTED);
    EXPECT_EQ(objects, before);
}

// --- The name decides how a file is read ---

namespace {

enum class Content { M3G, PNG, JPEG };

enum class Expect {
    M3G,       // the M3G list: the header's empty entry and one Material
    PngImage,  // just the 4 x 2 image
    JpegImage, // just the decoded image on desktop, the 1 x 1 white image on the handset
};

// One body per kind of content; the same bytes are loaded under many names to show that the name,
// not the content, picks the reader.
Bytes contentBytes(Content c)
{
    switch (c) {
    case Content::M3G:
        return m3gBytes({{materialRecord(1)}});
    case Content::PNG:
        return smallPngBytes();
    case Content::JPEG:
        return flatJpegBytes(8, 16);
    }
    return {};
}

// On desktop the file is decoded into an immutable RGB image of the given size. On the handset the
// result is a mutable 1 × 1 white image whatever the file holds, so width and height go unused
// there.
void expectJpegImage(const boost::shared_ptr<ombrix_m3g::Object3D>& object, int width, int height)
{
    const auto image = boost::dynamic_pointer_cast<Image2D>(object);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getFormat(), Image2D::RGB);
#ifdef OMBRIX_M3G_DESKTOP
    EXPECT_EQ(image->getWidth(), width);
    EXPECT_EQ(image->getHeight(), height);
    EXPECT_FALSE(image->isMutable());
#else
    (void)width;
    (void)height;
    EXPECT_EQ(image->getWidth(), 1);
    EXPECT_EQ(image->getHeight(), 1);
    EXPECT_TRUE(image->isMutable());
    EXPECT_EQ(pixelsOf(*image), (Bytes{0xFF, 0xFF, 0xFF}));
#endif
}

}

TEST(LoaderLoad, NameDecidesTheReader)
{
    // Each suffix is appended to the temporary file's name. ".png" with its point, anywhere and in
    // any case, picks PNG and is checked before ".jpg" and ".jpeg"; any other name is read as M3G.
    struct Case {
        const char* suffix;
        Content content;
        Expect expect;
    } cases[] = {
        {".png", Content::PNG, Expect::PngImage},
        {".PNG", Content::PNG, Expect::PngImage},
        {".png.m3g", Content::PNG, Expect::PngImage}, // ".png" anywhere in the name
        {".pNg.jpg", Content::PNG, Expect::PngImage}, // PNG is tested first
        {".jpg", Content::JPEG, Expect::JpegImage},
        {".JPG", Content::JPEG, Expect::JpegImage},
        {".jpeg", Content::JPEG, Expect::JpegImage},
        {".JpEg", Content::JPEG, Expect::JpegImage},
        {".jpg.m3g", Content::JPEG, Expect::JpegImage},
        {".m3g", Content::M3G, Expect::M3G},
        {"", Content::M3G, Expect::M3G},
        {"png.m3g", Content::M3G, Expect::M3G}, // no point before the extension names
        {"jpeg.m3g", Content::M3G, Expect::M3G},
        {"_jpg", Content::M3G, Expect::M3G},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix);
        ObjectList objects;
        TempFile file(contentBytes(c.content), c.suffix);
        const Outcome o = loadCapturing(file.path(), objects);
        // Every case must load; a wrong reader would either throw or leave the wrong shape of
        // list.
        ASSERT_EQ(o.thrown, "");
        switch (c.expect) {
        case Expect::M3G:
            ASSERT_EQ(objects.size(), 2u);
            EXPECT_FALSE(objects[0]);
            EXPECT_TRUE(boost::dynamic_pointer_cast<Material>(objects[1]));
            break;
        case Expect::PngImage: {
            ASSERT_EQ(objects.size(), 1u);
            const auto image = boost::dynamic_pointer_cast<Image2D>(objects[0]);
            ASSERT_TRUE(image);
            EXPECT_EQ(image->getWidth(), 4);
            EXPECT_EQ(image->getHeight(), 2);
            // The pixels must equal the 24 source bytes exactly, since PNG is lossless.
            EXPECT_EQ(pixelsOf(*image), smallPng().rows);
            break;
        }
        case Expect::JpegImage:
            ASSERT_EQ(objects.size(), 1u);
            expectJpegImage(objects[0], 8, 16);
            break;
        }
    }
}

TEST(LoaderLoad, ImageFileIsAppendedToTheCallersList)
{
    // Unlike an M3G load, an image file adds no null header entry, so the image follows the
    // caller's two entries directly.
    ObjectList objects = callerList();
    const ObjectList before = objects;
    TempFile file(smallPngBytes(), ".png");
    const Outcome o = loadCapturing(file.path(), objects);
    ASSERT_EQ(o.thrown, "");
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0], before[0]);
    EXPECT_EQ(objects[1], before[1]);
    EXPECT_TRUE(boost::dynamic_pointer_cast<Image2D>(objects[2]));
}

TEST(LoaderLoad, ContentThatDoesNotMatchTheNameFailsInTheNamedReader)
{
    struct Case {
        const char* suffix;
        Content content;
        const char* message; // on the handset, a JPEG name never fails
    } cases[] = {
        {".png", Content::M3G, NOT_PNG},
        {".png", Content::JPEG, NOT_PNG},
        {".jpeg", Content::M3G, JPEG_SETUP},
        {".jpg", Content::PNG, JPEG_SETUP},
        {".m3g", Content::PNG, BAD_IDENTIFIER},
        {".m3g", Content::JPEG, BAD_IDENTIFIER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.suffix) + " " + c.message);
        ObjectList objects = callerList();
        const ObjectList before = objects;
        TempFile file(contentBytes(c.content), c.suffix);
        const Outcome o = loadCapturing(file.path(), objects);
#ifdef OMBRIX_M3G_HANDSET
        // The handset's JPEG reader does not fail on foreign content; it appends its white image
        // after the caller's two entries instead.
        if (std::string(c.message) == JPEG_SETUP) {
            ASSERT_EQ(o.thrown, "");
            ASSERT_EQ(objects.size(), 3u);
            expectJpegImage(objects[2], 0, 0);
            continue;
        }
#endif
        EXPECT_EQ(o.thrown, c.message);
        EXPECT_EQ(objects, before);
    }
}

TEST(LoaderLoad, MissingImageFiles)
{
    ObjectList objects;
    // A missing PNG fails inside the PNG reader, not with the generic open message, and nothing is
    // appended.
    EXPECT_THROW_EXACT(Loader::load("/nonexistent-directory/wood.png", objects), std::runtime_error, PNG_UNREADABLE);
    EXPECT_TRUE(objects.empty());
#ifdef OMBRIX_M3G_DESKTOP
    EXPECT_THROW_EXACT(Loader::load("/nonexistent-directory/wood.jpg", objects), std::runtime_error,
                       JPEG_UNREADABLE);
    EXPECT_TRUE(objects.empty());
#else
    // On the handset a missing JPEG still yields the 1 × 1 image.
    Loader::load("/nonexistent-directory/wood.jpg", objects);
    ASSERT_EQ(objects.size(), 1u);
    expectJpegImage(objects[0], 0, 0);
#endif
}

// --- External references ---

TEST(LoaderExternalReference, PngIsReadFromTheWorkingDirectoryAndTakesTheReferencesPlace)
{
    TempDirectory dir;
    // The upper-case extension shows that the reference check ignores case, while the name on disk
    // must still match exactly.
    dir.write("tex/wood.PNG", smallPngBytes());
    ombrix_writer::Texture2DFields texture;
    // Texture index 3 names the reference (material at 2, reference at 3), so it has to resolve to
    // the image that replaced the reference.
    texture.image = 3;
    const std::string m3g =
        dir.write("scene.m3g", m3gBytes({{materialRecord(1), externalReference("tex/wood.PNG"),
                                          ombrix_writer::texture2DRecord(texture), materialRecord(2)}}));
    // The reference is relative, so it is found only while the working directory is the temporary
    // directory.
    WorkingDirectory cwd(dir.path());
    ObjectList objects;
    const Outcome o = loadCapturing(m3g, objects);
    ASSERT_EQ(o.thrown, "");
    // Only a substring is searched for, since the loader may print other lines around it.
    EXPECT_NE(o.out.find(referenceLine("tex/wood.PNG") + "\tReference is PNG\n"), std::string::npos) << o.out;
    // Five entries: the header's null, a material, the image in the reference's place, the texture
    // and a material.
    ASSERT_EQ(objects.size(), 5u);
    EXPECT_TRUE(boost::dynamic_pointer_cast<Material>(objects[1]));
    const auto image = boost::dynamic_pointer_cast<Image2D>(objects[2]);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getFormat(), Image2D::RGB);
    EXPECT_EQ(pixelsOf(*image), smallPng().rows);
    const auto tex = boost::dynamic_pointer_cast<Texture2D>(objects[3]);
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->getImage(), image);
    const auto last = boost::dynamic_pointer_cast<Material>(objects[4]);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->getUserID(), 2);
}

TEST(LoaderExternalReference, RelativeNamesAreNotFoundFromTheM3gFilesDirectory)
{
    TempDirectory dir;
    dir.write("scene/tex/wood.png", smallPngBytes());
    const std::string m3g = dir.write("scene/scene.m3g", m3gBytes({{externalReference("tex/wood.png")}}));
    {
        WorkingDirectory cwd(dir.path());
        ObjectList objects;
        // With the working directory one level above scene/, tex/wood.png is not found even though
        // it sits beside the M3G file.
        EXPECT_EQ(loadCapturing(m3g, objects).thrown, PNG_UNREADABLE);
    }
    {
        WorkingDirectory cwd(dir.path() + "/scene");
        ObjectList objects;
        EXPECT_EQ(loadCapturing(m3g, objects).thrown, "");
        // The header's entry plus the loaded image.
        EXPECT_EQ(objects.size(), 2u);
    }
}

TEST(LoaderExternalReference, UriDecidesTheReader)
{
    TempDirectory dir;
    dir.write("wood.png", smallPngBytes());
    // PNG bytes under a name ending in .m3g, for the case where the earlier ".png" in the name
    // wins.
    dir.write("scene.png.m3g", smallPngBytes());
    dir.write("photo.jpg", flatJpegBytes(8, 16));
    dir.write("photo.JPEG", flatJpegBytes(8, 16));
    // JPEG bytes under names with unusual or no extensions, so each outcome depends only on the
    // reference's name.
    dir.write("photojpeg", flatJpegBytes(8, 16));
    dir.write("photo.gif", flatJpegBytes(8, 16));
    // A long relative path checks that the printed reference line holds the whole URI.
    const std::string longName =
        "textures/a-directory-name-long-enough-to-run-past-any-line-buffer-of-the-printer/wood.png";
    dir.write(longName, smallPngBytes());

    // PNG and JPEG cases expect that reader's line after the reference line, and FAILS expects
    // neither; a null message means the load must succeed.
    enum Kind { PNG, JPEG, FAILS };
    struct Case {
        std::string uri;
        Kind kind;
        const char* message;
    } cases[] = {
        {"wood.png", PNG, nullptr},
        {"./WOOD.png", PNG, PNG_UNREADABLE}, // read as PNG, but names are case-sensitive
        {"scene.png.m3g", PNG, nullptr},     // ".png" wins over ".m3g"
        {longName, PNG, nullptr},
        {"missing.png", PNG, PNG_UNREADABLE},
        {"other.m3g", FAILS, NESTED_M3G},
        {"models/Other.M3G", FAILS, NESTED_M3G},
        {"photo.m3g.jpg", FAILS, NESTED_M3G}, // ".m3g" is tested before the JPEG names
        {"photo.jpg", JPEG, nullptr},
        {"photo.JPEG", JPEG, nullptr},
        {"photojpeg", JPEG, nullptr}, // "jpeg" needs no point here
        {"missing.jpg", JPEG, JPEG_UNREADABLE},
        {"photo.gif", FAILS, NOT_PNG_OR_M3G},
        {"photojpg", FAILS, NOT_PNG_OR_M3G}, // but "jpg" does
        {"", FAILS, NOT_PNG_OR_M3G},
    };
    // All URIs are resolved from the temporary directory.
    WorkingDirectory cwd(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        // scene.m3g is rewritten for each case and holds a material followed by the reference.
        const std::string m3g = dir.write("scene.m3g", m3gBytes({{materialRecord(1), externalReference(c.uri)}}));
        ObjectList objects;
        const Outcome o = loadCapturing(m3g, objects);
        std::string expectedOut = referenceLine(c.uri);
        if (c.kind == PNG)
            expectedOut += "\tReference is PNG\n";
        if (c.kind == JPEG)
            expectedOut += "\tReference is JPEG\n";
        EXPECT_NE(o.out.find(expectedOut), std::string::npos) << o.out;
        // A reader that was not chosen must print nothing, which pins down the order in which the
        // names are tested.
        if (c.kind != PNG) {
            EXPECT_EQ(o.out.find("\tReference is PNG"), std::string::npos) << o.out;
        }
        if (c.kind != JPEG) {
            EXPECT_EQ(o.out.find("\tReference is JPEG"), std::string::npos) << o.out;
        }

        const char* message = c.message;
#ifdef OMBRIX_M3G_HANDSET
        if (c.kind == JPEG)
            message = nullptr; // the handset reads no JPEG file at all
#endif
        if (message != nullptr) {
            EXPECT_EQ(o.thrown, message);
            continue;
        }
        ASSERT_EQ(o.thrown, "");
        // The header's entry, the material and the image that replaced the reference.
        ASSERT_EQ(objects.size(), 3u);
        if (c.kind == PNG) {
            const auto image = boost::dynamic_pointer_cast<Image2D>(objects[2]);
            ASSERT_TRUE(image);
            EXPECT_EQ(pixelsOf(*image), smallPng().rows);
        } else {
            expectJpegImage(objects[2], 8, 16);
        }
    }
}

TEST(LoaderExternalReference, ReferenceInACompressedSection)
{
    TempDirectory dir;
    dir.write("wood.png", smallPngBytes());
    // Scheme 1 puts the reference inside a compressed section, where it must resolve the same way
    // as in a stored one.
    const std::string m3g = dir.write("scene.m3g", m3gBytes({{externalReference("wood.png")}}, 1));
    WorkingDirectory cwd(dir.path());
    ObjectList objects;
    const Outcome o = loadCapturing(m3g, objects);
    ASSERT_EQ(o.thrown, "");
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_TRUE(boost::dynamic_pointer_cast<Image2D>(objects[1]));
}
