/*
 * Java natives for vertex buffers. They create a buffer, read its vertex count, attach or read
 * back the position, texture-coordinate, normal and color arrays, and set or read the default
 * color. Setters that change which arrays the buffer refers to make the engine call inside
 * changeReferences for the buffer. Getters turn the engine array they get back into its Java peer
 * with javaPeer. Optional float arrays carry the bias in and the scale-and-bias result out,
 * checked only for length.
 */
#include "javax_microedition_m3g_VertexBuffer.h"

#include "Handles.h"
#include "JavaArray.h"
#include "NativeCall.h"
#include "Peers.h"

#include "ombrix_m3g/VertexArray.h"
#include "ombrix_m3g/VertexBuffer.h"

using namespace scenebridge;
using namespace ombrix_m3g;

namespace {

// A bias may be null (none); given, it holds x, y and z.
const ArrayRules BIAS = ArrayRules().atLeast(3, "Bias array must hold at least 3 floats");
// A scale-and-bias result may be null (not wanted); given, it takes the scale and x, y, z.
const ArrayRules SCALE_BIAS = ArrayRules().atLeast(4, "Scale and bias array must hold at least 4 floats");

}

JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_VertexBuffer_createVertexBufferN(JNIEnv* env, jclass)
{
    // The handle is a new ObjectHandle cell sharing ownership of the buffer.
    return runNative(env, [&] { return newObjectHandle(VertexBuffer::create()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_VertexBuffer_getVertexCountN(JNIEnv* env, jclass, jlong buffer)
{
    return runNative(env, [&] { return jint(objectOf<VertexBuffer>(buffer).getVertexCount()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_VertexBuffer_setPositionsN(JNIEnv* env, jclass, jlong buffer,
                                                                             jlong array, jfloat scale,
                                                                             jfloatArray bias)
{
    runNative(
        env,
        [&] {
            // The bias is checked and fetched before changeReferences starts, so a short bias
            // stops the native before the buffer changes.
            const JavaArray<jfloatArray> biasElements(env, bias, BIAS);
            changeReferences(env, buffer, [&] {
                // handleTo gives an empty pointer for a 0 handle or for an object that is not a
                // VertexArray.
                objectOf<VertexBuffer>(buffer).setPositions(handleTo<VertexArray>(array), scale, biasElements.data());
            });
        },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_VertexBuffer_getPositionsN(JNIEnv* env, jclass, jlong buffer,
                                                                                jfloatArray scaleBias)
{
    return runNative(env, [&] {
        // A null scaleBias is allowed, and the engine then gets nullptr as the result pointer.
        const JavaArray<jfloatArray> out(env, scaleBias, SCALE_BIAS);
        return javaPeer(env, objectOf<VertexBuffer>(buffer).getPositions(out.data()));
    });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_VertexBuffer_setTexCoordsN(JNIEnv* env, jclass, jlong buffer,
                                                                             jint index, jlong array, jfloat scale,
                                                                             jfloatArray bias)
{
    runNative(
        env,
        [&] {
            // This is the same bias check and ordering as setPositionsN, applied to the texture
            // unit at index.
            const JavaArray<jfloatArray> biasElements(env, bias, BIAS);
            changeReferences(env, buffer, [&] {
                objectOf<VertexBuffer>(buffer).setTexCoords(index, handleTo<VertexArray>(array), scale,
                                                            biasElements.data());
            });
        },
        as<std::out_of_range>(java_exception::IndexOutOfBounds),
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_VertexBuffer_getTexCoordsN(JNIEnv* env, jclass, jlong buffer,
                                                                                jint index, jfloatArray scaleBias)
{
    return runNative(
        env,
        [&] {
            const JavaArray<jfloatArray> out(env, scaleBias, SCALE_BIAS);
            // The scale and bias of the given unit are written into out, which is copied back when
            // the guard is released.
            return javaPeer(env, objectOf<VertexBuffer>(buffer).getTexCoords(index, out.data()));
        },
        as<std::out_of_range>(java_exception::IndexOutOfBounds));
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_VertexBuffer_setNormalsN(JNIEnv* env, jclass, jlong buffer,
                                                                            jlong array)
{
    runNative(
        env,
        [&] {
            // Normals and colors take no scale or bias, so no float array is read.
            changeReferences(env, buffer,
                             [&] { objectOf<VertexBuffer>(buffer).setNormals(handleTo<VertexArray>(array)); });
        },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_VertexBuffer_getNormalsN(JNIEnv* env, jclass, jlong buffer)
{
    return runNative(env, [&] { return javaPeer(env, objectOf<VertexBuffer>(buffer).getNormals()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_VertexBuffer_setColorsN(JNIEnv* env, jclass, jlong buffer,
                                                                           jlong array)
{
    runNative(
        env,
        [&] {
            changeReferences(env, buffer,
                             [&] { objectOf<VertexBuffer>(buffer).setColors(handleTo<VertexArray>(array)); });
        },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_VertexBuffer_getColorsN(JNIEnv* env, jclass, jlong buffer)
{
    return runNative(env, [&] { return javaPeer(env, objectOf<VertexBuffer>(buffer).getColors()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_VertexBuffer_setDefaultColorN(JNIEnv* env, jclass, jlong buffer,
                                                                                jint argb)
{
    // The ARGB value is passed on unchanged, and no engine exception is mapped.
    runNative(env, [&] { objectOf<VertexBuffer>(buffer).setDefaultColor(argb); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_VertexBuffer_getDefaultColorN(JNIEnv* env, jclass, jlong buffer)
{
    // The engine value is returned as a Java int.
    return runNative(env, [&] { return jint(objectOf<VertexBuffer>(buffer).getDefaultColor()); });
}
