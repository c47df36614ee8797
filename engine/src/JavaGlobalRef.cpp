/*
 * Deletes a JNI global or weak global reference from any native thread. It finds the thread's
 * JNIEnv, attaches the thread if it has none and detaches it afterwards only in that case; a null
 * VM or reference does nothing.
 */
#include "ombrix_m3g/JavaGlobalRef.h"

#ifdef OMBRIX_M3G_DESKTOP

namespace ombrix_m3g {

void releaseJavaGlobalRef(JavaVM* vm, jobject ref, JavaRefKind kind)
{
    if (vm == nullptr || ref == nullptr)
        return;
    JNIEnv* env = nullptr;
    // GetEnv is tried up to three times before falling back to attaching.
    for (int attempt = 0; attempt < 3 && env == nullptr; ++attempt) {
        void* found = nullptr;
        if (vm->GetEnv(&found, JNI_VERSION_1_1) == JNI_OK)
            env = static_cast<JNIEnv*>(found);
    }
    bool attachedHere = false;
    if (env == nullptr) {
        void* attached = nullptr;
        if (vm->AttachCurrentThread(&attached, nullptr) != JNI_OK || attached == nullptr)
            return;
        env = static_cast<JNIEnv*>(attached);
        attachedHere = true;
    }
    if (kind == JavaRefKind::Weak)
        env->DeleteWeakGlobalRef(static_cast<jweak>(ref));
    else
        env->DeleteGlobalRef(ref);
    // A thread that was already attached is left attached.
    if (attachedHere)
        vm->DetachCurrentThread();
}

}

#endif
