/*
 * Reads M3G files and PNG or JPEG images into lists of Object3D. A file name goes to an image
 * decoder by its extension, or else is opened as an M3G stream. That stream's header is processed
 * and its sections are read one after another. Each section is stored or compressed; readObject
 * reads its objects, dispatching on their type byte to each class's load, and the section checksum
 * is compared at the end. Each object's load gets the list loaded so far, so it can refer to
 * earlier objects by position in that list.
 */
#include "ombrix_m3g/Loader.h"
#include "ombrix_m3g/AnimationController.h"
#include "ombrix_m3g/AnimationTrack.h"
#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/Background.h"
#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/CompositingMode.h"
#include "ombrix_m3g/Fog.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/KeyframeSequence.h"
#include "ombrix_m3g/Light.h"
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/M3gObjectType.h"
#include "ombrix_m3g/Material.h"
#include "ombrix_m3g/Mesh.h"
#include "ombrix_m3g/MorphingMesh.h"
#include "ombrix_m3g/PolygonMode.h"
#include "ombrix_m3g/SkinnedMesh.h"
#include "ombrix_m3g/Sprite3D.h"
#include "ombrix_m3g/Texture2D.h"
#include "ombrix_m3g/TriangleStripArray.h"
#include "ombrix_m3g/VertexArray.h"
#include "ombrix_m3g/VertexBuffer.h"
#include "ombrix_m3g/World.h"

#include "ombrix_m3g/ImageDecoding.h"
#include "ombrix_m3g/Print.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <memory>
#include <stdexcept>

namespace ombrix_m3g {

namespace {

// Together the two constants give the bytes of a section that are not object data: 1 + 4 + 4
// before the objects and a 4-byte checksum after.
const uint32_t SECTION_FIELDS_SIZE = 9; // scheme byte and the two lengths
const uint32_t SECTION_OVERHEAD = 13;   // the fields above and the checksum

// Called between the begin and end calls of a section, it reads objects until the stream reports
// no bytes left. Null results, such as headers and unknown types, are not added to the list.
void readObjects(M3gObjectInputStream& stream, ObjectList& objects)
{
    while (stream.bytesAvailable() > 0) {
        boost::shared_ptr<Object3D> object = Loader::readObject(stream, objects);
        if (object)
            objects.push_back(object);
    }
}

}

// Builds a default T and lets it read its own fields, with the objects read so far for its
// references.
template <class T>
boost::shared_ptr<Object3D> Loader::loadObject(M3gObjectInputStream& stream, const ObjectList& objects)
{
    boost::shared_ptr<T> object(new T);
    object->load(stream, objects);
    return object;
}

namespace {

// Lowercases byte by byte through unsigned char, so bytes above 127 are passed to tolower without
// a negative value.
std::string lowerCase(const std::string& text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// An open file, closed on every path.
struct File {
    explicit File(const std::string& name) : handle(std::fopen(name.c_str(), "rb")) {}
    ~File()
    {
        if (handle != nullptr)
            std::fclose(handle);
    }
    std::FILE* handle;
};

// A three-channel image becomes RGB; any other channel count is made RGBA.
boost::shared_ptr<Image2D> imageFrom(const DecodedImage& decoded)
{
    return Image2D::create(decoded.channels == 3 ? Image2D::RGB : Image2D::RGBA, decoded.width, decoded.height,
                           decoded.pixels);
}

}

void Loader::load(const uint8_t*, int, int, ObjectList&)
{
    throw std::runtime_error("This version of Loader::load() not implemented");
}

boost::shared_ptr<Image2D> Loader::readPNG(const std::string& name)
{
    File file(name);
    if (file.handle == nullptr)
        throw std::runtime_error("Loader::readPNG Couldn't read PNG file");
    DecodedImage decoded;
    // Each decoder status maps to its own message; any status not listed falls through to the last
    // one.
    switch (decodePng(file.handle, &decoded)) {
    case DecodeStatus::Ok:
        return imageFrom(decoded);
    case DecodeStatus::NotThisFormat:
        throw std::runtime_error("Loader::readPNG: External reference is not PNG");
    case DecodeStatus::OutOfMemory:
        throw std::runtime_error("Loader::readPNG: Problem allocating data for PNG structures");
    case DecodeStatus::TooLarge:
        throw std::runtime_error("Loader::readPNG: image too large");
    default:
        throw std::runtime_error("Loader::readPNG: Problem calling setjmp");
    }
}

#ifdef OMBRIX_M3G_DESKTOP
boost::shared_ptr<Image2D> Loader::readJPEG(const std::string& name)
{
    File file(name);
    if (file.handle == nullptr)
        throw std::runtime_error("Loader:readJPEG Couldn't read external JPEG file");
    DecodedImage decoded;
    switch (decodeJpeg(file.handle, &decoded)) {
    case DecodeStatus::Ok:
        return imageFrom(decoded);
    case DecodeStatus::TooLarge:
        throw std::runtime_error("Loader::readJPEG: image too large");
    default:
        throw std::runtime_error("Loader::readJPEG Couldn't setup JPEG decompression library");
    }
}
#else
boost::shared_ptr<Image2D> Loader::readJPEG(const std::string&)
{
    return Image2D::create(Image2D::RGB, 1, 1); // mutable, so white
}
#endif

boost::shared_ptr<Object3D> Loader::processExternalRef(M3gObjectInputStream& stream)
{
    const std::string uri = stream.readString();
    printFieldWhole("External Reference: %s", uri.c_str());
    // The extension test is a case-insensitive substring search, so "Photo.PNG" is read as PNG.
    const std::string lower = lowerCase(uri);
    if (contains(lower, ".png")) {
        printLine("\tReference is PNG");
        return readPNG(uri);
    }
    if (contains(lower, ".m3g"))
        throw std::runtime_error("Loader::processExternalRef Nested m3g files not supported yet");
    if (contains(lower, ".jpg") || contains(lower, "jpeg")) {
        printLine("\tReference is JPEG");
        return readJPEG(uri);
    }
    throw std::runtime_error("Loader::processExternalRef  External reference is not PNG or M3G");
}

void Loader::load(const char* name, ObjectList& objects)
{
    // An image file gives exactly one Image2D; anything else is read as M3G.
    const std::string lower = lowerCase(name);
    if (contains(lower, ".png")) {
        objects.push_back(readPNG(name));
        return;
    }
    if (contains(lower, ".jpg") || contains(lower, ".jpeg")) {
        objects.push_back(readJPEG(name));
        return;
    }
    M3gObjectInputStream stream;
    stream.open(name, std::ios::in | std::ios::binary);
    if (!stream.is_open())
        throw std::runtime_error("Loader::load:  Can't load file");
    stream.processHeader();
    stream.printHeader();

    // Read into a list of our own, so that the caller's entries never shift an ObjectIndex.
    ObjectList loaded;
    loaded.reserve(1000);
    // The two empty slots make an object's position in loaded match its ObjectIndex in the file.
    // The first object read lands at index 2.
    loaded.resize(2); // ObjectIndex 0 (none) and 1 (the header)
    while (stream.bytesAvailable() > 0)
        readSection(stream, loaded);
    // Copies from index 1 on, so the caller gets the header slot and every object read, but not
    // slot 0.
    objects.insert(objects.end(), loaded.begin() + 1, loaded.end());
}

int Loader::readSection(M3gObjectInputStream& stream, ObjectList& objects)
{
    // Reset first, so the checksum covers the scheme byte, both lengths and the object data.
    stream.resetChecksum();
    uint8_t scheme;
    if (stream.read(&scheme, 1) == 0)
        return 0; // end of the file: no more sections
    const uint32_t totalLength = stream.readUInt32();
    const uint32_t uncompressedLength = stream.readUInt32();
    // Only scheme 0 (stored) and 1 (compressed) are read; any other value is reported to the
    // caller as unknown compression.
    if (scheme > 1)
        return SECTION_UNKNOWN_COMPRESSION;
    // totalLength counts the 9 bytes already read, so totalLength - 9 is what must still be in the
    // file. For example, a length of 13 means no objects, with only the 4-byte checksum left.
    if (totalLength < SECTION_OVERHEAD || totalLength - SECTION_FIELDS_SIZE > stream.bytesAvailable())
        throw std::runtime_error("Loader::readSection: section length does not fit the file");

    const uint32_t objectsLength = totalLength - SECTION_OVERHEAD;
    if (scheme == 0) {
        stream.beginStoredObjects(objectsLength);
        readObjects(stream, objects);
    } else {
        int64_t inflated;
        {
            // The compressed bytes are freed at the end of this block, before the inflated objects
            // are parsed.
            std::unique_ptr<uint8_t[]> compressed(new uint8_t[objectsLength]);
            stream.readBytes(compressed.get(), objectsLength);
            inflated = stream.uncompress(compressed.get(), objectsLength, uncompressedLength);
        }
        stream.beginBufferedObjects();
        // Objects are read only when uncompress reports inflated bytes, but endObjects is still
        // called either way.
        if (inflated > 0)
            readObjects(stream, objects);
    }
    stream.endObjects();

    // Taken before the stored checksum is read, so those 4 bytes do not enter the sum.
    const uint32_t computed = stream.getChecksum();
    const uint32_t stored = stream.readUInt32();
    if (stored != computed) {
        std::cout << "Error in parsing M3G file.\n"
                  << "FileChecksum   = " << stored << "\n"
                  << "Computed value = " << computed << std::endl;
        return SECTION_CHECKSUM_MISMATCH;
    }
    return 0;
}

boost::shared_ptr<Object3D> Loader::readObject(M3gObjectInputStream& stream, ObjectList& objects)
{
    const uint8_t type = stream.readByte();
    // The length is used only to skip over objects of unknown type; every known type reads its own
    // fields.
    const uint32_t length = stream.readUInt32();
    switch (type) {
    case M3G_HEADER:
        // Creates nothing; its length bytes are read as the next objects.
        return boost::shared_ptr<Object3D>();
    case M3G_ANIMATION_CONTROLLER:
        return loadObject<AnimationController>(stream, objects);
    case M3G_ANIMATION_TRACK:
        return loadObject<AnimationTrack>(stream, objects);
    case M3G_APPEARANCE:
        return loadObject<Appearance>(stream, objects);
    case M3G_BACKGROUND:
        return loadObject<Background>(stream, objects);
    case M3G_CAMERA:
        return loadObject<Camera>(stream, objects);
    case M3G_COMPOSITING_MODE:
        return loadObject<CompositingMode>(stream, objects);
    case M3G_FOG:
        return loadObject<Fog>(stream, objects);
    case M3G_POLYGON_MODE:
        return loadObject<PolygonMode>(stream, objects);
    case M3G_GROUP:
        return loadObject<Group>(stream, objects);
    case M3G_IMAGE2D:
        return loadObject<Image2D>(stream, objects);
    case M3G_KEYFRAME_SEQUENCE:
        return loadObject<KeyframeSequence>(stream, objects);
    case M3G_LIGHT:
        return loadObject<Light>(stream, objects);
    case M3G_MATERIAL:
        return loadObject<Material>(stream, objects);
    case M3G_MESH:
        return loadObject<Mesh>(stream, objects);
    case M3G_MORPHING_MESH:
        return loadObject<MorphingMesh>(stream, objects);
    case M3G_SKINNED_MESH:
        return loadObject<SkinnedMesh>(stream, objects);
#ifdef OMBRIX_M3G_DESKTOP
    // Sprite3D is loaded only in desktop builds; elsewhere its type byte falls to the unknown-type
    // branch.
    case M3G_SPRITE3D:
        return loadObject<Sprite3D>(stream, objects);
#endif
    case M3G_TEXTURE2D:
        return loadObject<Texture2D>(stream, objects);
    case M3G_TRIANGLE_STRIP_ARRAY:
        return loadObject<TriangleStripArray>(stream, objects);
    case M3G_VERTEX_ARRAY:
        return loadObject<VertexArray>(stream, objects);
    case M3G_VERTEX_BUFFER:
        return loadObject<VertexBuffer>(stream, objects);
    case M3G_WORLD:
        return loadObject<World>(stream, objects);
    case M3G_EXTERNAL_REFERENCE:
        return processExternalRef(stream);
    default:
        std::cerr << "Error, Unknown object type (" << unsigned(type) << ")\n";
        stream.skip(length, "Loader::readObject: object runs past the end of its section");
        return boost::shared_ptr<Object3D>();
    }
}

}
