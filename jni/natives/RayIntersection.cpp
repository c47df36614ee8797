/*
 * Backs the Java RayIntersection with a plain C++ RayIntersection that Java owns through a
 * raw-pointer handle, unlike the engine objects made with create and newObjectHandle.
 * createRayIntersectionN allocates the record with new, and the getters read it through self.
 * destroyRayIntersectionN hands the pointer to queueRelease with deleteOwnedObject as the deleter,
 * so a handle must not be used after destroy. Each getter copies one value or array out of the
 * record, and getIntersected turns the node into its Java peer.
 */
#include "javax_microedition_m3g_RayIntersection.h"

#include "Handles.h"
#include "JavaArray.h"
#include "NativeCall.h"
#include "Peers.h"
#include "ReleaseQueue.h"

#include "ombrix_m3g/Node.h"
#include "ombrix_m3g/RayIntersection.h"

using namespace scenebridge;
using ombrix_m3g::RayIntersection;

namespace {

// Dereferences with no null check, so every getter expects r to name a live record; the reference
// is const because no native here changes the record.
const RayIntersection& self(jlong r)
{
    return *ownedObjectOf<RayIntersection>(r);
}

}

JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_RayIntersection_createRayIntersectionN(JNIEnv* env, jclass)
{
    return runNative(env, [&] { return pointerToHandle(new RayIntersection()); });
}

// Called from the Cleaner's thread: the record is deleted later, by a thread calling in.
JNIEXPORT void JNICALL Java_javax_microedition_m3g_RayIntersection_destroyRayIntersectionN(JNIEnv* env, jclass,
                                                                                           jlong r)
{
    // This is the only native in the file that uses runUnlocked; the creator and the getters use
    // runNative.
    runUnlocked(env, [&] { queueRelease(r, &deleteOwnedObject<RayIntersection>); });
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_RayIntersection_getIntersectedN(JNIEnv* env, jclass, jlong r)
{
    return runNative(env, [&] { return javaPeer(env, self(r).getIntersected()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_RayIntersection_getRayN(JNIEnv* env, jclass, jlong r,
                                                                           jfloatArray ray)
{
    // The as<> mapping pairs std::invalid_argument with NullPointer here, where the SkinnedMesh
    // and Texture2D creators pair it with IllegalArgument.
    runNative(
        env,
        [&] {
            // ray needs at least 6 floats; a null or shorter array stops the call while out is
            // built, before getRay writes anything.
            JavaArray<jfloatArray> out(
                env, ray, ArrayRules().nonNull("ray is null").atLeast(6, "ray must hold at least 6 elements"));
            self(r).getRay(out.data());
        },
        as<std::invalid_argument>(java_exception::NullPointer));
}

JNIEXPORT jfloat JNICALL Java_javax_microedition_m3g_RayIntersection_getDistanceN(JNIEnv* env, jclass, jlong r)
{
    return runNative(env, [&] { return self(r).getDistance(); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_RayIntersection_getSubmeshIndexN(JNIEnv* env, jclass, jlong r)
{
    return runNative(env, [&] { return jint(self(r).getSubmeshIndex()); });
}

JNIEXPORT jfloat JNICALL Java_javax_microedition_m3g_RayIntersection_getTextureSN(JNIEnv* env, jclass, jlong r,
                                                                                  jint index)
{
    // index goes to the engine unchecked. A std::out_of_range it throws is paired with
    // IndexOutOfBounds, and getTextureTN does the same for T.
    return runNative(env, [&] { return self(r).getTextureS(index); },
                     as<std::out_of_range>(java_exception::IndexOutOfBounds));
}

JNIEXPORT jfloat JNICALL Java_javax_microedition_m3g_RayIntersection_getTextureTN(JNIEnv* env, jclass, jlong r,
                                                                                  jint index)
{
    return runNative(env, [&] { return self(r).getTextureT(index); },
                     as<std::out_of_range>(java_exception::IndexOutOfBounds));
}

JNIEXPORT jfloat JNICALL Java_javax_microedition_m3g_RayIntersection_getNormalXN(JNIEnv* env, jclass, jlong r)
{
    return runNative(env, [&] { return self(r).getNormalX(); });
}

JNIEXPORT jfloat JNICALL Java_javax_microedition_m3g_RayIntersection_getNormalYN(JNIEnv* env, jclass, jlong r)
{
    return runNative(env, [&] { return self(r).getNormalY(); });
}

JNIEXPORT jfloat JNICALL Java_javax_microedition_m3g_RayIntersection_getNormalZN(JNIEnv* env, jclass, jlong r)
{
    return runNative(env, [&] { return self(r).getNormalZ(); });
}
