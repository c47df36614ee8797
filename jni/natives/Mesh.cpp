/*
 * JNI entry points for the Java Mesh class. The two constructors take handles to a vertex buffer
 * plus either one submesh and appearance pair or two parallel handle arrays, and return a new mesh
 * handle. Getters resolve the mesh with objectOf and convert each engine object they return into
 * its Java peer with javaPeer. The appearance setter runs inside changeReferences on the mesh
 * handle, because it replaces an object the mesh refers to. Index-based calls map the engine's
 * std::out_of_range to IndexOutOfBounds.
 */
#include "javax_microedition_m3g_Mesh.h"

#include "Handles.h"
#include "NativeCall.h"
#include "Peers.h"
#include "SubmeshArrays.h"

#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/IndexBuffer.h"
#include "ombrix_m3g/Mesh.h"
#include "ombrix_m3g/VertexBuffer.h"

using namespace scenebridge;
using namespace ombrix_m3g;

JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_Mesh_createMeshN__JJJ(JNIEnv* env, jclass, jlong vertices,
                                                                        jlong submesh, jlong appearance)
{
    return runNative(
        env,
        [&] {
            // handleTo gives the engine each part as its own pointer type. A part the engine
            // refuses with std::invalid_argument is reported as NullPointer here, whereas the
            // array form below reports the same exception as IllegalArgument.
            return newObjectHandle(Mesh::create(handleTo<VertexBuffer>(vertices), handleTo<IndexBuffer>(submesh),
                                                handleTo<Appearance>(appearance)));
        },
        as<std::invalid_argument>(java_exception::NullPointer));
}

JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_Mesh_createMeshN__J_3J_3J(JNIEnv* env, jclass, jlong vertices,
                                                                            jlongArray submeshes,
                                                                            jlongArray appearances)
{
    return runNative(
        env,
        [&] {
            // SubmeshArrays reads the two Java handle arrays into parallel vectors, and the
            // submesh count passed to the engine is the size of the submeshes vector.
            const SubmeshArrays arrays(env, submeshes, appearances);
            return newObjectHandle(Mesh::create(handleTo<VertexBuffer>(vertices), arrays.submeshes.data(),
                                                arrays.appearances.data(), arrays.submeshes.size()));
        },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_Mesh_getAppearanceN(JNIEnv* env, jclass, jlong mesh, jint index)
{
    // An index outside the mesh's submeshes throws std::out_of_range, which Java sees as
    // IndexOutOfBounds. A valid index yields the appearance's Java peer.
    return runNative(
        env, [&] { return javaPeer(env, objectOf<Mesh>(mesh).getAppearance(index)); },
        as<std::out_of_range>(java_exception::IndexOutOfBounds));
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_Mesh_getIndexBufferN(JNIEnv* env, jclass, jlong mesh, jint index)
{
    // This uses the same index rule as getAppearanceN, but returns the peer of that submesh's
    // index buffer.
    return runNative(
        env, [&] { return javaPeer(env, objectOf<Mesh>(mesh).getIndexBuffer(index)); },
        as<std::out_of_range>(java_exception::IndexOutOfBounds));
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Mesh_getSubmeshCountN(JNIEnv* env, jclass, jlong mesh)
{
    return runNative(env, [&] { return jint(objectOf<Mesh>(mesh).getSubmeshCount()); });
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_Mesh_getVertexBufferN(JNIEnv* env, jclass, jlong mesh)
{
    // The engine's vertex buffer is returned as its Java peer rather than as a handle.
    return runNative(env, [&] { return javaPeer(env, objectOf<Mesh>(mesh).getVertexBuffer()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Mesh_setAppearanceN(JNIEnv* env, jclass, jlong mesh, jint index,
                                                                       jlong appearance)
{
    runNative(
        env,
        [&] {
            // Swapping the appearance changes what the mesh references, so the engine call runs
            // inside changeReferences keyed by the mesh handle.
            changeReferences(env, mesh,
                             [&] { objectOf<Mesh>(mesh).setAppearance(index, handleTo<Appearance>(appearance)); });
        },
        as<std::out_of_range>(java_exception::IndexOutOfBounds));
}
