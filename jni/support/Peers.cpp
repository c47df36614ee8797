/*
 * Builds Object3D[] results, calling stopIfPending after each JNI step that can fail.
 */
#include "Peers.h"

namespace scenebridge {

jobjectArray newObject3DArray(JNIEnv* env, jsize length)
{
    jclass cls = env->FindClass("javax/microedition/m3g/Object3D");
    stopIfPending(env);
    jobjectArray array = env->NewObjectArray(length, cls, nullptr);
    env->DeleteLocalRef(cls);
    stopIfPending(env);
    return array;
}

void storeAndDelete(JNIEnv* env, jobjectArray array, jsize index, jobject localRef)
{
    env->SetObjectArrayElement(array, index, localRef);
    // Deleted before the check, so a failed store leaks no local reference.
    env->DeleteLocalRef(localRef);
    stopIfPending(env);
}

}
