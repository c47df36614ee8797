/*
 * Reads an engine IndexBuffer's indices, through a jlong handle, into a Java int array supplied by
 * the caller.
 */
#include "javax_microedition_m3g_IndexBuffer.h"

#include "Handles.h"
#include "JavaArray.h"
#include "NativeCall.h"

#include "ombrix_m3g/IndexBuffer.h"

using namespace scenebridge;
using namespace ombrix_m3g;

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_IndexBuffer_getIndexCountN(JNIEnv* env, jclass, jlong buffer)
{
    return runNative(env, [&] { return jint(objectOf<IndexBuffer>(buffer).getIndexCount()); });
}

// The engine writes exactly getIndexCount() indices; the rest of the array keeps its contents.
JNIEXPORT void JNICALL Java_javax_microedition_m3g_IndexBuffer_getIndicesN(JNIEnv* env, jclass, jlong buffer,
                                                                          jintArray indices)
{
    runNative(env, [&] {
        const IndexBuffer& indexBuffer = *handleTo<IndexBuffer>(buffer);
        // The array must be non-null and at least getIndexCount() long. With 6 indices, for
        // example, an array of 4 is refused before the engine writes anything.
        const JavaArray<jintArray> out(env, indices,
                                       ArrayRules()
                                           .nonNull("Null indices array for getIndices")
                                           .atLeast(indexBuffer.getIndexCount(),
                                                    "Array passed to getIndices is too short."));
        indexBuffer.getIndices(out.data());
    });
}
