/*
 * Java natives for vertex arrays: creating one, its three getters, and byte or short get and set
 * between a Java array and a range of vertices. The four transfer natives share transferValues. It
 * resolves the handle, checks the Java array against the vertex count times the component count,
 * then hands the fetched elements to a per-call lambda. Only the message for a short array differs
 * between get and set.
 */
#include "javax_microedition_m3g_VertexArray.h"

#include "Handles.h"
#include "JavaArray.h"
#include "NativeCall.h"

#include "ombrix_m3g/VertexArray.h"

#include <cstdint>

using namespace scenebridge;
using namespace ombrix_m3g;

namespace {

// get and set of either element size: the values array must hold numVertices whole vertices
// (a product in 64 bits; a negative count is the engine's to report).
template <class ArrayType, class Transfer>
void transferValues(JNIEnv* env, jlong handle, jint numVertices, ArrayType values, const char* tooShort,
                    Transfer transfer)
{
    runNative(
        env,
        [&] {
            VertexArray& array = *handleTo<VertexArray>(handle);
            // For example, with 3 components and numVertices 100 the array needs at least 300
            // elements. With 299 the native raises IllegalArgumentException with the caller's
            // message; a null array raises NullPointerException. The int64_t cast keeps a product
            // such as 4 × 600000000 from wrapping in int.
            JavaArray<ArrayType> elements(env, values,
                                          ArrayRules()
                                              .nonNull("Null values array for VertexArray")
                                              .atLeast(int64_t(array.getComponentCount()) * numVertices, tooShort));
            // The elements are released in mode 0 when the guard leaves scope. What get writes
            // into them therefore reaches the Java array after the lambda returns.
            transfer(array, elements.data());
        },
        as<std::invalid_argument>(java_exception::IllegalArgument),
        as<std::out_of_range>(java_exception::IndexOutOfBounds),
        as<std::logic_error>(java_exception::IllegalState));
}

// The short-array message for the get natives.
const char* const VALUES_TOO_SHORT = "Values array is too short";
// The short-array message for the set natives.
const char* const INSUFFICIENT_DATA = "Insufficient data to VertexArray";

}

JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_VertexArray_createVertexArrayN(JNIEnv* env, jclass,
                                                                                  jint numVertices,
                                                                                  jint numComponents,
                                                                                  jint componentSize)
{
    // Only std::invalid_argument is mapped, and it is raised with the fixed message given here.
    return runNative(
        env, [&] { return newObjectHandle(VertexArray::create(numVertices, numComponents, componentSize)); },
        as<std::invalid_argument>(java_exception::IllegalArgument, "Bad values to VertexArray constructor"));
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_VertexArray_getComponentCountN(JNIEnv* env, jclass, jlong array)
{
    // objectOf makes no class test, so the handle must belong to a VertexArray.
    return runNative(env, [&] { return jint(objectOf<VertexArray>(array).getComponentCount()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_VertexArray_getComponentTypeN(JNIEnv* env, jclass, jlong array)
{
    return runNative(env, [&] { return jint(objectOf<VertexArray>(array).getComponentType()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_VertexArray_getVertexCountN(JNIEnv* env, jclass, jlong array)
{
    return runNative(env, [&] { return jint(objectOf<VertexArray>(array).getVertexCount()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_VertexArray_getN__JII_3B(JNIEnv* env, jclass, jlong array,
                                                                           jint firstVertex, jint numVertices,
                                                                           jbyteArray values)
{
    // The lambda takes a const array and a writable jbyte pointer, which selects the engine's byte
    // get.
    transferValues(env, array, numVertices, values, VALUES_TOO_SHORT,
                   [&](const VertexArray& a, jbyte* v) { a.get(firstVertex, numVertices, v); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_VertexArray_getN__JII_3S(JNIEnv* env, jclass, jlong array,
                                                                           jint firstVertex, jint numVertices,
                                                                           jshortArray values)
{
    transferValues(env, array, numVertices, values, VALUES_TOO_SHORT,
                   [&](const VertexArray& a, jshort* v) { a.get(firstVertex, numVertices, v); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_VertexArray_setN__JII_3B(JNIEnv* env, jclass, jlong array,
                                                                           jint firstVertex, jint numVertices,
                                                                           jbyteArray values)
{
    // The set lambdas take a non-const array and read-only elements.
    transferValues(env, array, numVertices, values, INSUFFICIENT_DATA,
                   [&](VertexArray& a, const jbyte* v) { a.set(firstVertex, numVertices, v); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_VertexArray_setN__JII_3S(JNIEnv* env, jclass, jlong array,
                                                                           jint firstVertex, jint numVertices,
                                                                           jshortArray values)
{
    transferValues(env, array, numVertices, values, INSUFFICIENT_DATA,
                   [&](VertexArray& a, const jshort* v) { a.set(firstVertex, numVertices, v); });
}
