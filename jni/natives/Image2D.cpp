/*
 * Builds Image2D engine objects from Java arguments and copies pixel data into them. Each creator
 * checks the format and sides, works out the bytes needed with requiredLength and
 * bytesPerPixelForFormat, and only then reads the Java array through JavaArray. setN applies the
 * same length rule against an existing image's format. Engine std::invalid_argument failures reach
 * Java as IllegalArgumentException.
 */
#include "javax_microedition_m3g_Image2D.h"

#include "Handles.h"
#include "JavaArray.h"
#include "NativeCall.h"

#include "ombrix_m3g/Image2D.h"

#include <cstdint>
#include <stdexcept>

using namespace scenebridge;
using namespace ombrix_m3g;

namespace {

// Bytes of one pixel or palette entry; the natives' own table, checked inside the try block so
// a bad format reaches Java through the IllegalArgumentException clause.
int64_t bytesPerPixelForFormat(int format)
{
    switch (format) {
    case Image2D::ALPHA:
    case Image2D::LUMINANCE:
        return 1;
    case Image2D::LUMINANCE_ALPHA:
        return 2;
    case Image2D::RGB:
        return 3;
    case Image2D::RGBA:
        return 4;
    default:
        throw std::invalid_argument("Invalid format for Image2D");
    }
}

void checkDimensions(jint width, jint height)
{
    // A zero side is refused as well, so a 0 x 5 image raises IllegalArgumentException.
    if (width <= 0 || height <= 0)
        raiseJava(java_exception::IllegalArgument, "Bad dimension for Image2D");
}

const char* const NULL_IMAGE = "Null image for Image2D";
const char* const INSUFFICIENT_IMAGE = "Insufficient image data for Image2D construction";

// The bytes that width × height × bytesPerUnit take, or the first length beyond any Java array
// when the product passes that. Each factor is tested before it is multiplied, so no product
// can overflow. A side of 0 or below takes nothing: the sides are checked elsewhere.
int64_t requiredLength(jint width, jint height, int64_t bytesPerUnit)
{
    // This is 2^31, one past the largest int32. No Java array can reach this length, so any
    // atLeast check against it fails.
    const int64_t beyondAnyArray = int64_t(INT32_MAX) + 1;
    if (width <= 0 || height <= 0)
        return 0;
    const int64_t units = int64_t(width) * int64_t(height); // below 2^62
    // For 65536 x 65536 RGBA, units is 2^32, which exceeds 2^31 / 4 = 2^29, so 2^31 is returned.
    // For 4 x 3 RGB the result is 12 x 3 = 36.
    return units > beyondAnyArray / bytesPerUnit ? beyondAnyArray : units * bytesPerUnit;
}

const uint8_t* bytes(const jbyte* elements)
{
    return reinterpret_cast<const uint8_t*>(elements);
}

}

// Sizes of 0 or below, and sizes beyond the engine's pixel limit, are refused.
JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_Image2D_createImage2DN__III(JNIEnv* env, jclass, jint format,
                                                                               jint width, jint height)
{
    return runNative(
        env,
        [&] {
            // Formats are accepted only between ALPHA and RGBA inclusive.
            if (format < Image2D::ALPHA || format > Image2D::RGBA)
                raiseJava(java_exception::IllegalArgument, "Invalid format passed to Image2D constructor");
            checkDimensions(width, height);
            return newObjectHandle(Image2D::create(format, width, height));
        },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_Image2D_createImage2DN__III_3B(JNIEnv* env, jclass, jint format,
                                                                                  jint width, jint height,
                                                                                  jbyteArray image)
{
    return runNative(
        env,
        [&] {
            if (image == nullptr)
                raiseJava(java_exception::NullPointer, NULL_IMAGE);
            checkDimensions(width, height);
            // bytesPerPixelForFormat throws for an unknown format, so such a format is refused
            // here before the array is read.
            const int64_t needed = requiredLength(width, height, bytesPerPixelForFormat(format));
            // An array that is too short is refused with INSUFFICIENT_IMAGE; for example, 2 x 2
            // RGBA needs 16 bytes.
            const JavaArray<jbyteArray> pixels(env, image, ArrayRules().atLeast(needed, INSUFFICIENT_IMAGE));
            return newObjectHandle(Image2D::create(format, width, height, bytes(pixels.data())));
        },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_Image2D_createImage2DN__III_3B_3B(JNIEnv* env, jclass,
                                                                                     jint format, jint width,
                                                                                     jint height, jbyteArray image,
                                                                                     jbyteArray palette)
{
    return runNative(
        env,
        [&] {
            if (image == nullptr)
                raiseJava(java_exception::NullPointer, NULL_IMAGE);
            if (palette == nullptr)
                raiseJava(java_exception::NullPointer, "Null palette for Image2D");
            checkDimensions(width, height);
            // A palettized image takes one index byte per pixel, so the image array must hold
            // width x height bytes whatever the format.
            if (lengthOf(env, image) < requiredLength(width, height, 1))
                raiseJava(java_exception::IllegalArgument, INSUFFICIENT_IMAGE);
            // The palette must hold 256 entries: 768 bytes for RGB and 1024 for RGBA.
            const int64_t paletteBytes = 256 * bytesPerPixelForFormat(format);
            if (lengthOf(env, palette) < paletteBytes)
                raiseJava(java_exception::IllegalArgument, "Insufficient palette data for Image2D construction");
            const JavaArray<jbyteArray> indices(env, image);
            const JavaArray<jbyteArray> entries(env, palette);
            // The whole palette array length is passed, which may be more than the 256 entries
            // checked above.
            return newObjectHandle(Image2D::create(format, width, height, bytes(indices.data()),
                                                   bytes(entries.data()), size_t(entries.size())));
        },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Image2D_getFormatN(JNIEnv* env, jclass, jlong image)
{
    return runNative(env, [&] { return jint(objectOf<Image2D>(image).getFormat()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Image2D_getWidthN(JNIEnv* env, jclass, jlong image)
{
    return runNative(env, [&] { return jint(objectOf<Image2D>(image).getWidth()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Image2D_getHeightN(JNIEnv* env, jclass, jlong image)
{
    return runNative(env, [&] { return jint(objectOf<Image2D>(image).getHeight()); });
}

JNIEXPORT jboolean JNICALL Java_javax_microedition_m3g_Image2D_isMutableN(JNIEnv* env, jclass, jlong image)
{
    return runNative(env, [&] { return jboolean(objectOf<Image2D>(image).isMutable()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Image2D_setN(JNIEnv* env, jclass, jlong image, jint x, jint y,
                                                               jint width, jint height, jbyteArray pixels)
{
    // An engine std::runtime_error here becomes IllegalStateException.
    runNative(
        env,
        [&] {
            Image2D& target = *handleTo<Image2D>(image);
            // requiredLength returns 0 for sides of 0 or below, so the region's sides and position
            // are left to the engine's set.
            const int64_t needed = requiredLength(width, height, bytesPerPixelForFormat(target.getFormat()));
            const JavaArray<jbyteArray> elements(env, pixels,
                                                 ArrayRules()
                                                     .nonNull("Null image for Image2D.set")
                                                     .atLeast(needed, "Insufficient data to set image"));
            target.set(x, y, width, height, bytes(elements.data()));
        },
        as<std::invalid_argument>(java_exception::IllegalArgument),
        as<std::runtime_error>(java_exception::IllegalState));
}
