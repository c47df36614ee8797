/*
 * JNI natives for the Java AnimationTrack class. The create native builds an engine track from a
 * KeyframeSequence handle and a target property and returns a new handle for it. setController
 * runs its change inside changeReferences on the track's handle. The getters hand Java the peers
 * of the engine's controller and sequence through javaPeer.
 */
#include "javax_microedition_m3g_AnimationTrack.h"

#include "Handles.h"
#include "NativeCall.h"
#include "Peers.h"

#include "ombrix_m3g/AnimationController.h"
#include "ombrix_m3g/AnimationTrack.h"
#include "ombrix_m3g/KeyframeSequence.h"

using namespace scenebridge;
using ombrix_m3g::AnimationController;
using ombrix_m3g::AnimationTrack;
using ombrix_m3g::KeyframeSequence;

namespace {

AnimationTrack& self(jlong t)
{
    return objectOf<AnimationTrack>(t);
}
}

// A null sequence is refused by the engine before it is read.
JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_AnimationTrack_createAnimationTrackN(JNIEnv* env, jclass,
                                                                                         jlong sequence, jint property)
{
    return runNative(env, [&] {
        return newObjectHandle(AnimationTrack::create(handleTo<KeyframeSequence>(sequence), property));
    });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_AnimationTrack_setControllerN(JNIEnv* env, jclass, jlong t,
                                                                                 jlong controller)
{
    // The controller is swapped as a callback of changeReferences keyed by the track handle t, not
    // directly. The controller handle is passed to handleTo as it comes from Java.
    runNative(env, [&] {
        changeReferences(env, t, [&] { self(t).setController(handleTo<AnimationController>(controller)); });
    });
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_AnimationTrack_getControllerN(JNIEnv* env, jclass, jlong t)
{
    return runNative(env, [&] { return javaPeer(env, self(t).getController()); });
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_AnimationTrack_getKeyframeSequenceN(JNIEnv* env, jclass, jlong t)
{
    return runNative(env, [&] { return javaPeer(env, self(t).getKeyframeSequence()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_AnimationTrack_getTargetPropertyN(JNIEnv* env, jclass, jlong t)
{
    // The property stored in the track is narrowed to jint for Java.
    return runNative(env, [&] { return jint(self(t).getTargetProperty()); });
}
