/*
 * Java natives that build a triangle strip array and return a handle to it. One takes strip
 * lengths plus a first index, so the indices are implied; the other takes an explicit index array
 * as well. Both run their body through runNative, so an engine std::out_of_range reaches Java as
 * IndexOutOfBoundsException and a std::invalid_argument as IllegalArgumentException.
 */
#include "javax_microedition_m3g_TriangleStripArray.h"

#include "Handles.h"
#include "JavaArray.h"
#include "NativeCall.h"

#include "ombrix_m3g/TriangleStripArray.h"

using namespace scenebridge;
using namespace ombrix_m3g;

// Null arrays reach the engine as null pointers with length 0, and the engine reports them.
// The engine copies what it is given.

JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_TriangleStripArray_createTriangleStripArrayN__I_3I(
    JNIEnv* env, jclass, jint firstIndex, jintArray stripLengths)
{
    return runNative(
        env,
        [&] {
            // No rules are given, so a null array passes. The guard releases the elements only
            // when the lambda ends, after create has returned.
            const JavaArray<jintArray> lengths(env, stripLengths);
            // The handle is the address of a new ObjectHandle cell that shares ownership of the
            // created array.
            return newObjectHandle(TriangleStripArray::create(firstIndex, lengths.data(), lengths.size()));
        },
        as<std::out_of_range>(java_exception::IndexOutOfBounds),
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_TriangleStripArray_createTriangleStripArrayN___3I_3I(
    JNIEnv* env, jclass, jintArray indices, jintArray stripLengths)
{
    return runNative(
        env,
        [&] {
            // Both guards stay alive until the lambda returns, so both pointers stay valid
            // throughout create.
            const JavaArray<jintArray> indexElements(env, indices);
            const JavaArray<jintArray> lengths(env, stripLengths);
            return newObjectHandle(TriangleStripArray::create(indexElements.data(), indexElements.size(),
                                                              lengths.data(), lengths.size()));
        },
        as<std::out_of_range>(java_exception::IndexOutOfBounds),
        as<std::invalid_argument>(java_exception::IllegalArgument));
}
