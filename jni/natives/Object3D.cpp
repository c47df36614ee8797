#include "javax_microedition_m3g_Object3D.h"

#include "Handles.h"
#include "JavaArray.h"
#include "JavaUserObject.h"
#include "NativeCall.h"
#include "Peers.h"

#include "ombrix_m3g/AnimationTrack.h"
#include "ombrix_m3g/Object3D.h"

#include <boost/make_shared.hpp>

#include <vector>

using namespace scenebridge;
using ombrix_m3g::AnimationTrack;
using ombrix_m3g::Object3D;

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Object3D_setBackReference(JNIEnv* env, jobject self, jlong handle)
{
    runNative(env, [&] {
        if (handle != 0)
            objectOf(handle).setBackReference(env, self, handleToPointer<ObjectHandle>(handle));
    });
}

// Called from the Cleaner's thread: the cell is deleted later, by a thread calling in.
JNIEXPORT void JNICALL Java_javax_microedition_m3g_Object3D_destroyObject3DN(JNIEnv*, jclass, jlong handle)
{
    queueRelease(handle, &deleteObjectHandle);
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_Object3D_duplicateN(JNIEnv* env, jclass, jlong handle)
{
    return runNative(env, [&] { return javaPeer(env, objectOf(handle).duplicate()); });
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_Object3D_findN(JNIEnv* env, jclass, jlong handle, jint userID)
{
    return runNative(env, [&] { return javaPeer(env, objectOf(handle).find(userID)); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Object3D_getReferencesN(JNIEnv* env, jclass, jlong handle,
                                                                           jobjectArray references)
{
    return runNative(
        env,
        [&] {
            const jsize length = lengthOf(env, references);
            // Never a null buffer for an empty array: that would only count.
            std::vector<boost::shared_ptr<Object3D>> found(size_t(length) + 1);
            const int count = objectOf(handle).getReferences(references != nullptr ? found.data() : nullptr, length);
            for (int i = 0; i < count && i < length; ++i)
                storeAndDelete(env, references, i, javaPeer(env, found[size_t(i)]));
            return jint(count);
        },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Object3D_addAnimationTrackN(JNIEnv* env, jclass, jlong handle,
                                                                               jlong track)
{
    runNative(env, [&] { objectOf(handle).addAnimationTrack(handleTo<AnimationTrack>(track)); },
              as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Object3D_removeAnimationTrackN(JNIEnv* env, jclass, jlong handle,
                                                                                  jlong track)
{
    runNative(env, [&] { objectOf(handle).removeAnimationTrack(handleTo<AnimationTrack>(track)); });
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_Object3D_getAnimationTrackN(JNIEnv* env, jclass, jlong handle,
                                                                                  jint index)
{
    return runNative(
        env, [&] { return javaPeer(env, objectOf(handle).getAnimationTrack(unsigned(index))); },
        as<std::out_of_range>(java_exception::IndexOutOfBounds));
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Object3D_getAnimationTrackCountN(JNIEnv* env, jclass, jlong handle)
{
    return runNative(env, [&] { return jint(objectOf(handle).getAnimationTrackCount()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Object3D_animateN(JNIEnv* env, jclass, jlong handle, jint worldTime)
{
    return runNative(
        env, [&] { return jint(objectOf(handle).animate(worldTime)); },
        as<std::logic_error>(java_exception::IllegalState), as<std::runtime_error>(java_exception::IllegalState));
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Object3D_setUserIDN(JNIEnv* env, jclass, jlong handle, jint id)
{
    runNative(env, [&] { objectOf(handle).setUserID(id); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Object3D_getUserIDN(JNIEnv* env, jclass, jlong handle)
{
    return runNative(env, [&] { return jint(objectOf(handle).getUserID()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Object3D_setUserObjectN(JNIEnv* env, jclass, jlong handle,
                                                                           jobject userObject)
{
    runNative(env, [&] { objectOf(handle).setUserObject(boost::make_shared<JavaUserObject>(env, userObject)); });
}

// A user object read from a file (user parameters) is no Java object: null.
JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_Object3D_getUserObjectN(JNIEnv* env, jclass, jlong handle)
{
    return runNative(env, [&]() -> jobject {
        const auto* user = dynamic_cast<const JavaUserObject*>(objectOf(handle).getUserObject().get());
        return user != nullptr && user->getObject() != nullptr ? env->NewLocalRef(user->getObject()) : nullptr;
    });
}
