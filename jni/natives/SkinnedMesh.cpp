/*
 * Forwards Java SkinnedMesh calls to the engine SkinnedMesh: two constructors, bone binding
 * through addTransform, and queries on bones and the skeleton. Object arguments arrive as jlong
 * handles and become shared pointers through handleTo, while the mesh itself is resolved with
 * objectOf. Each call gives runNative as<> pairs that name which Java exception a given std
 * exception type becomes. getBoneTransformN is the one call that writes into a Java-owned
 * Transform, reached through ownedObjectOf.
 */
#include "javax_microedition_m3g_SkinnedMesh.h"

#include "Handles.h"
#include "JavaArray.h"
#include "NativeCall.h"
#include "Peers.h"
#include "SubmeshArrays.h"

#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/SkinnedMesh.h"
#include "ombrix_m3g/Transform.h"
#include "ombrix_m3g/VertexBuffer.h"

#include <algorithm>
#include <vector>

using namespace scenebridge;
using namespace ombrix_m3g;

JNIEXPORT void JNICALL Java_javax_microedition_m3g_SkinnedMesh_addTransformN(JNIEnv* env, jclass, jlong mesh,
                                                                            jlong bone, jint weight,
                                                                            jint firstVertex, jint numVertices)
{
    // Three mappings are given: std::out_of_range to IndexOutOfBounds, std::invalid_argument to
    // IllegalArgument, and std::runtime_error to Arithmetic. Neither of the first two types
    // derives from std::runtime_error, so the three types do not overlap.
    runNative(
        env, [&] { objectOf<SkinnedMesh>(mesh).addTransform(handleTo<Node>(bone), weight, firstVertex, numVertices); },
        as<std::out_of_range>(java_exception::IndexOutOfBounds),
        as<std::invalid_argument>(java_exception::IllegalArgument), as<std::runtime_error>(java_exception::Arithmetic));
}

JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_SkinnedMesh_createSkinnedMeshN__JJJJ(JNIEnv* env, jclass,
                                                                                       jlong vertices, jlong submesh,
                                                                                       jlong appearance,
                                                                                       jlong skeleton)
{
    return runNative(
        env,
        [&] {
            // The engine's std::invalid_argument is paired with NullPointer here, while the array
            // overload below pairs it with IllegalArgument.
            return newObjectHandle(SkinnedMesh::create(handleTo<VertexBuffer>(vertices),
                                                       handleTo<IndexBuffer>(submesh),
                                                       handleTo<Appearance>(appearance), handleTo<Group>(skeleton)));
        },
        as<std::invalid_argument>(java_exception::NullPointer));
}

JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_SkinnedMesh_createSkinnedMeshN__J_3J_3JJ(
    JNIEnv* env, jclass, jlong vertices, jlongArray submeshes, jlongArray appearances, jlong skeleton)
{
    return runNative(
        env,
        [&] {
            // SubmeshArrays resolves both jlong arrays. A single count, arrays.submeshes.size(),
            // is passed for both pointer arrays, so the appearance array is read at that same
            // length.
            const SubmeshArrays arrays(env, submeshes, appearances);
            return newObjectHandle(SkinnedMesh::create(handleTo<VertexBuffer>(vertices), arrays.submeshes.data(),
                                                       arrays.appearances.data(), arrays.submeshes.size(),
                                                       handleTo<Group>(skeleton)));
        },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_SkinnedMesh_getBoneTransformN(JNIEnv* env, jclass, jlong mesh,
                                                                                jlong bone, jlong transform)
{
    runNative(
        env,
        [&] {
            Transform* out = ownedObjectOf<Transform>(transform);
            // Checked here because ownedObjectOf yields a raw pointer that the next line
            // dereferences; the check raises before the engine is called.
            if (out == nullptr)
                raiseJava(java_exception::NullPointer, "transform is null");
            objectOf<SkinnedMesh>(mesh).getBoneTransform(handleTo<Node>(bone), *out);
        },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

// Indices are copied back only when the engine succeeds; weights are written in place.
JNIEXPORT jint JNICALL Java_javax_microedition_m3g_SkinnedMesh_getBoneVerticesN(JNIEnv* env, jclass, jlong mesh,
                                                                               jlong bone, jintArray indices,
                                                                               jfloatArray weights)
{
    return runNative(
        env,
        [&] {
            JavaArray<jintArray> indexElements(env, indices);
            const JavaArray<jfloatArray> weightElements(env, weights);
            // found has one slot more than indices, so it has storage even when indices is empty.
            std::vector<int> found(size_t(indexElements.size()) + 1);
            // capacity is the shorter array's length, or 0 when either array is null; for example,
            // 5 indices and 3 weights give 3.
            const int capacity = indices != nullptr && weights != nullptr
                ? std::min(indexElements.size(), weightElements.size())
                : 0;
            const int count = objectOf<SkinnedMesh>(mesh).getBoneVertices(
                handleTo<Node>(bone), indices != nullptr ? found.data() : nullptr, weightElements.data(), capacity);
            if (indices != nullptr)
                std::copy_n(found.begin(), std::min(count, indexElements.size()), indexElements.data());
            return jint(count);
        },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_SkinnedMesh_getSkeletonN(JNIEnv* env, jclass, jlong mesh)
{
    return runNative(env, [&] { return javaPeer(env, objectOf<SkinnedMesh>(mesh).getSkeleton()); });
}
