/*
 * JNI entry points for the Java MorphingMesh class. Both constructors read the morph target
 * handles through targetsOf, and the multi-submesh form also reads the submesh and appearance
 * arrays through SubmeshArrays, before one MorphingMesh::create call whose result becomes a new
 * handle. Weight transfer in either direction goes through withWeights, which sizes its check by
 * the mesh's morph target count. Target access resolves the mesh with objectOf and returns Java
 * peers.
 */
#include "javax_microedition_m3g_MorphingMesh.h"

#include "HandleArrays.h"
#include "Handles.h"
#include "JavaArray.h"
#include "NativeCall.h"
#include "Peers.h"
#include "SubmeshArrays.h"

#include "ombrix_m3g/MorphingMesh.h"
#include "ombrix_m3g/VertexBuffer.h"

using namespace scenebridge;
using namespace ombrix_m3g;

namespace {

// Converts the Java array of vertex buffer handles into a HandleArray. A null array is refused at
// this point with the given message, before the engine is reached.
HandleArray<VertexBuffer> targetsOf(JNIEnv* env, jlongArray targets)
{
    return HandleArray<VertexBuffer>(env, targets, ArrayRules().nonNull("Null target array for MorphingMesh"));
}

// The weights array holds one float per morph target; null is the engine's to report.
template <class Use>
void withWeights(JNIEnv* env, jlong mesh, jfloatArray weights, Use use)
{
    runNative(
        env,
        [&] {
            // handleTo is used rather than objectOf, so morphing is dereferenced with -> both for
            // the count and for the call passed to use.
            const auto morphing = handleTo<MorphingMesh>(mesh);
            // The weights array must hold at least one value per morph target. For example, with 3
            // targets an array of length 2 is refused with this message, while a longer array is
            // accepted.
            const ArrayRules rules = ArrayRules().atLeast(morphing->getMorphTargetCount(),
                                                          "Weights array is shorter than the morph target count");
            // The rules carry no nonNull, so a null weights array is not stopped here. That case
            // is left to the engine, and its std::invalid_argument becomes NullPointer.
            const JavaArray<jfloatArray> values(env, weights, rules);
            // use receives the raw float storage of the Java array, so one helper serves both
            // reading and writing the weights.
            use(*morphing, values.data());
        },
        as<std::invalid_argument>(java_exception::NullPointer));
}

}

JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_MorphingMesh_createMorphingMeshN__J_3JJJ(
    JNIEnv* env, jclass, jlong base, jlongArray targets, jlong submesh, jlong appearance)
{
    return runNative(
        env,
        [&] {
            // The targets are read before the mesh is built. A null targets array therefore fails
            // in targetsOf, and its checks run before the engine sees any of the handles.
            const HandleArray<VertexBuffer> targetBuffers = targetsOf(env, targets);
            return newObjectHandle(MorphingMesh::create(handleTo<VertexBuffer>(base), targetBuffers.data(),
                                                        targetBuffers.size(), handleTo<IndexBuffer>(submesh),
                                                        handleTo<Appearance>(appearance)));
        },
        as<std::invalid_argument>(java_exception::NullPointer));
}

JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_MorphingMesh_createMorphingMeshN__J_3J_3J_3J(
    JNIEnv* env, jclass, jlong base, jlongArray targets, jlongArray submeshes, jlongArray appearances)
{
    return runNative(
        env,
        [&] {
            const HandleArray<VertexBuffer> targetBuffers = targetsOf(env, targets);
            const SubmeshArrays arrays(env, submeshes, appearances);
            // The base buffer and the targets are passed as in the single-submesh constructor.
            // Here the engine's std::invalid_argument is mapped to IllegalArgument rather than
            // NullPointer.
            return newObjectHandle(MorphingMesh::create(handleTo<VertexBuffer>(base), targetBuffers.data(),
                                                        targetBuffers.size(), arrays.submeshes.data(),
                                                        arrays.appearances.data(), arrays.submeshes.size()));
        },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_MorphingMesh_getMorphTargetCountN(JNIEnv* env, jclass, jlong mesh)
{
    return runNative(env, [&] { return jint(objectOf<MorphingMesh>(mesh).getMorphTargetCount()); });
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_MorphingMesh_getMorphTargetN(JNIEnv* env, jclass, jlong mesh,
                                                                                  jint index)
{
    // A target index the engine refuses with std::out_of_range becomes IndexOutOfBounds, and a
    // valid index returns the target buffer's Java peer.
    return runNative(
        env, [&] { return javaPeer(env, objectOf<MorphingMesh>(mesh).getMorphTarget(index)); },
        as<std::out_of_range>(java_exception::IndexOutOfBounds));
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_MorphingMesh_getWeightsN(JNIEnv* env, jclass, jlong mesh,
                                                                           jfloatArray weights)
{
    // The engine writes its current weights into the Java array's storage, which withWeights has
    // already checked for length.
    withWeights(env, mesh, weights, [](MorphingMesh& morphing, jfloat* values) { morphing.getWeights(values); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_MorphingMesh_setWeightsN(JNIEnv* env, jclass, jlong mesh,
                                                                           jfloatArray weights)
{
    // The engine reads the new weights from the Java array, one per morph target.
    withWeights(env, mesh, weights, [](MorphingMesh& morphing, jfloat* values) { morphing.setWeights(values); });
}
