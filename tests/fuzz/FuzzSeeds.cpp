// Writes the seed inputs of the fuzz targets: `fuzz_seeds <folder>` fills <folder>/loader with
// M3G files (every object type, stored and compressed sections, the less common encodings,
// external references) and <folder>/image with PNG and JPEG files behind the image target's
// selector byte. The seeds kept in the repository were written by it.
#include "FuzzFiles.h"
#include "GeneratedScene.h"
#include "ImageFiles.h"
#include "ObjectEncoders.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

using namespace ombrix_test;
using namespace ombrix_writer;

// Writes the bytes to path, replacing any file there; throws std::runtime_error when opening or
// writing failed, which main does not catch, so the run ends.
void writeSeed(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// Wraps the records in a file of a single section; scheme 0 is the default, and writeLoaderSeeds
// passes 1 for the compressed variant.
M3gFile oneSection(const std::vector<ObjectRecord>& objects, uint8_t scheme = 0)
{
    M3gFile file;
    Section section;
    section.scheme = scheme;
    section.objects = objects;
    file.sections.push_back(section);
    return file;
}

// Encodings and modes the generated scene does not use, one small object each.
std::vector<ObjectRecord> encodingVariety()
{
    // The trailing numbers are the indices each record gets, starting at 2; later records refer to
    // earlier ones by them (the background names 14, the track names 8 and 20), so adding or
    // removing a record shifts every reference after it.
    std::vector<ObjectRecord> records;
    VertexArrayFields delta;
    delta.componentSize = 1;
    delta.componentCount = 2;
    delta.encoding = 1;
    delta.vertexCount = 3;
    delta.values = {1, 2, 3, 4, 5, 6};
    records.push_back(vertexArrayRecord(delta)); // 2
    for (uint8_t encoding : {1, 2, 128, 129, 130}) {
        TriangleStripArrayFields strip;
        strip.encoding = encoding;
        strip.startIndex = 1;
        strip.indices = {0, 1, 2, 2, 1, 0};
        // With encodings from 128 up the lengths add to 6, the count of listed indices; below 128
        // they add to 7.
        strip.stripLengths = {3, encoding >= 128 ? 3u : 4u};
        records.push_back(triangleStripArrayRecord(strip)); // 3..7
    }
    for (uint8_t encoding : {1, 2}) {
        KeyframeSequenceFields sequence;
        sequence.interpolation = encoding == 1 ? 177 : 178; // SLERP, SPLINE
        sequence.encoding = encoding;
        sequence.duration = 100;
        sequence.validRangeLast = 1;
        sequence.times = {0, 50};
        sequence.vectorBias = {0, 0, 0, 0};
        sequence.vectorScale = {1, 1, 1, 1};
        sequence.quantized = {{1, 2, 3, 4}, {5, 6, 7, 8}};
        records.push_back(keyframeSequenceRecord(sequence)); // 8, 9
    }
    for (uint8_t format : {96, 97, 98, 100}) {
        Image2DFields image;
        image.format = format;
        image.width = 2;
        image.height = 2;
        // Four pixels times a byte width picked per format: 2 for 98, 4 for 100, 1 otherwise, so
        // format 100 gets 16 bytes.
        image.pixels.assign(4 * (format == 98 ? 2 : format == 100 ? 4 : 1), 0x55);
        records.push_back(image2DRecord(image)); // 10..13
    }
    Image2DFields mutableImage;
    mutableImage.isMutable = true;
    mutableImage.width = 3;
    mutableImage.height = 5;
    records.push_back(image2DRecord(mutableImage)); // 14
    CameraFields generic;
    generic.generalTransform = std::array<float, 16>{1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};
    records.push_back(cameraRecord(generic)); // 15
    CameraFields parallel;
    parallel.projectionType = 49;
    records.push_back(cameraRecord(parallel)); // 16
    LightFields spot;
    spot.mode = 131;
    spot.spotAngle = 30;
    spot.spotExponent = 2;
    records.push_back(lightRecord(spot)); // 17
    GroupFields aligned;
    aligned.alignment = Alignment{FILE_Z_AXIS, FILE_ORIGIN, 15, 0};
    records.push_back(groupRecord(aligned)); // 18
    BackgroundFields cropped;
    // Index 14 is the mutable 3 by 5 image.
    cropped.image = 14;
    cropped.imageModeX = 33; // REPEAT
    cropped.cropX = -1;
    cropped.cropWidth = 7;
    cropped.cropHeight = 3;
    records.push_back(backgroundRecord(cropped)); // 19
    records.push_back(animationControllerRecord(AnimationControllerFields())); // 20
    AnimationTrackFields orientation;
    // Index 8 is the SLERP sequence, index 20 the controller just added.
    orientation.keyframeSequence = 8;
    orientation.animationController = 20;
    orientation.propertyID = 268; // ORIENTATION
    records.push_back(animationTrackRecord(orientation)); // 21
    MaterialFields withParameters;
    // One parameter with no bytes and one with 100.
    withParameters.userParameters = {{7, {}}, {8, Bytes(100, 'x')}};
    records.push_back(materialRecord(withParameters)); // 22
    records.push_back(object(23, FieldWriter().uint32(5)));    // unknown type, skipped
    return records;
}

void writeLoaderSeeds(const std::filesystem::path& folder)
{
    // One SceneShape is changed step by step, so each later scene keeps the earlier changes: the
    // one-section scene is stored, not compressed, too.
    SceneShape small;
    writeSeed(folder / "scene-compressed.m3g", generateScene(small).bytes());
    small.compressed = false;
    small.objectsPerSection = 25;
    writeSeed(folder / "scene-stored.m3g", generateScene(small).bytes());
    small.meshes = 1;
    small.sprite = false;
    // Large enough that the one-mesh scene without sprite fits in one section, as the file name
    // expects.
    small.objectsPerSection = 1000;
    writeSeed(folder / "scene-one-section.m3g", generateScene(small).bytes());

    writeSeed(folder / "encodings.m3g", oneSection(encodingVariety()).bytes());
    // The same records again under scheme 1.
    writeSeed(folder / "encodings-compressed.m3g", oneSection(encodingVariety(), 1).bytes());

    M3gFile references = oneSection({object(255, FieldWriter().string(ombrix_fuzz::REFERENCED_PNG)),
                                     object(255, FieldWriter().string(ombrix_fuzz::REFERENCED_JPEG))});
    Texture2DFields texture;
    // By the numbering of encodingVariety, index 2 is this section's first object, the PNG
    // reference.
    texture.image = 2;
    references.sections[0].objects.push_back(texture2DRecord(texture));
    writeSeed(folder / "external-references.m3g", references.bytes());

    // Two failures in one file: a first section whose checksum is wrong, then a section with
    // scheme 7, which no other seed uses.
    M3gFile damaged = oneSection({materialRecord(MaterialFields())});
    damaged.sections[0].corruptChecksum = true;
    Section unknownScheme;
    unknownScheme.scheme = 7;
    unknownScheme.objects = {fogRecord(FogFields())};
    damaged.sections.push_back(unknownScheme);
    writeSeed(folder / "damaged-sections.m3g", damaged.bytes());

    // No sections at all.
    writeSeed(folder / "header-only.m3g", M3gFile().bytes());
}

Bytes selected(uint8_t selector, const Bytes& file)
{
    // One byte longer than the file, selector first; a 100-byte PNG becomes 101 bytes.
    Bytes bytes(file.size() + 1);
    bytes[0] = selector;
    std::copy(file.begin(), file.end(), bytes.begin() + 1);
    return bytes;
}

void writeImageSeeds(const std::filesystem::path& folder)
{
    // 0 and 1 are even and odd, matching the image target's data[0] % 2 test.
    const uint8_t png = ombrix_fuzz::IMAGE_AS_PNG;
    const uint8_t jpeg = ombrix_fuzz::IMAGE_AS_JPEG;
    writeSeed(folder / "rgb.png", selected(png, ombrix_fuzz::referencedPng()));

    PngImage palette;
    palette.width = 3;
    palette.height = 2;
    palette.colourType = PNG_PALETTE;
    palette.bitDepth = 4;
    // Two rows of three 4-bit indices, each row padded to 2 bytes; the palette has three colours
    // and the transparency covers the first two.
    palette.rows = {0x01, 0x20, 0x12, 0x00};
    palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    palette.transparency = {0x80, 0xFF};
    writeSeed(folder / "palette-transparency.png", selected(png, writePng(palette)));

    PngImage grey;
    grey.width = 9;
    grey.height = 2;
    grey.colourType = PNG_GREY;
    grey.bitDepth = 1;
    // Nine 1-bit pixels take 2 bytes per row, 4 for both rows.
    grey.rows = {0xA5, 0x80, 0x5A, 0x00};
    writeSeed(folder / "grey-1bit.png", selected(png, writePng(grey)));

    PngImage deep;
    deep.width = 2;
    deep.height = 2;
    deep.colourType = PNG_RGBA;
    deep.bitDepth = 16;
    deep.interlaced = true;
    // 2 by 2 pixels of four 16-bit channels is 8 bytes each, 32 in all; i * 17 wraps past 255 from
    // i = 16.
    deep.rows.assign(2 * 2 * 8, 0);
    for (size_t i = 0; i < deep.rows.size(); ++i)
        deep.rows[i] = uint8_t(i * 17);
    writeSeed(folder / "rgba-16bit-interlaced.png", selected(png, writePng(deep)));

    PngImage greyAlpha;
    greyAlpha.width = 2;
    greyAlpha.height = 1;
    greyAlpha.colourType = PNG_GREY_ALPHA;
    greyAlpha.rows = {10, 200, 30, 40};
    writeSeed(folder / "grey-alpha.png", selected(png, writePng(greyAlpha)));

    writeSeed(folder / "rgb.jpg", selected(jpeg, ombrix_fuzz::referencedJpeg()));
    JpegImage greyJpeg;
    greyJpeg.width = 16;
    greyJpeg.height = 9;
    greyJpeg.colourSpace = JpegColourSpace::Grey;
    // One byte per grey pixel, 144 in all; 9 rows is not a multiple of 8.
    greyJpeg.pixels.assign(16 * 9, 0);
    for (size_t i = 0; i < greyJpeg.pixels.size(); ++i)
        greyJpeg.pixels[i] = uint8_t(i * 3);
    writeSeed(folder / "grey.jpg", selected(jpeg, writeJpeg(greyJpeg)));
    JpegImage subsampled;
    subsampled.width = 17;
    subsampled.height = 5;
    // 17 by 5 RGB pixels at three bytes each, 255 bytes of one value; neither side is a multiple
    // of 8.
    subsampled.pixels.assign(17 * 5 * 3, 0x40);
    subsampled.subsampleChroma = true;
    subsampled.quality = 75;
    writeSeed(folder / "subsampled.jpg", selected(jpeg, writeJpeg(subsampled)));
}

}

int main(int argc, char** argv)
{
    // Exactly one folder argument; otherwise status 2 and nothing is written.
    if (argc != 2) {
        std::cerr << "usage: fuzz_seeds <folder>\n";
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    // Both subfolders must exist before writeSeed opens files in them; create_directories also
    // makes root and leaves existing folders as they are.
    std::filesystem::create_directories(root / "loader");
    std::filesystem::create_directories(root / "image");
    writeLoaderSeeds(root / "loader");
    writeImageSeeds(root / "image");
    return 0;
}
