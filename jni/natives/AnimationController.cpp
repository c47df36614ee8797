/*
 * JNI natives for the Java AnimationController class. Each native except the create one resolves
 * the jlong handle through self and forwards its arguments to the engine method of the same name
 * inside runNative. The create native wraps a new engine controller with newObjectHandle and
 * returns that handle to Java. Only setActiveInterval and setWeight give runNative a mapping, from
 * std::invalid_argument to java_exception::IllegalArgument. Integer results are narrowed to jint
 * on the way out.
 */
#include "javax_microedition_m3g_AnimationController.h"

#include "Handles.h"
#include "NativeCall.h"

#include "ombrix_m3g/AnimationController.h"

using namespace scenebridge;
using ombrix_m3g::AnimationController;

namespace {

// Turns a Java-side handle into a reference to the engine controller it names; every native below
// except the create one goes through here.
AnimationController& self(jlong c)
{
    return objectOf<AnimationController>(c);
}
}

JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_AnimationController_createAnimationControllerN(JNIEnv* env, jclass)
{
    return runNative(env, [&] { return newObjectHandle(AnimationController::create()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_AnimationController_setActiveIntervalN(JNIEnv* env, jclass, jlong c,
                                                                                          jint start, jint end)
{
    // If the engine throws std::invalid_argument for this interval, the mapping given to runNative
    // pairs it with java_exception::IllegalArgument.
    runNative(env, [&] { self(c).setActiveInterval(start, end); },
              as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_AnimationController_getActiveIntervalStartN(JNIEnv* env, jclass,
                                                                                               jlong c)
{
    return runNative(env, [&] { return jint(self(c).getActiveIntervalStart()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_AnimationController_getActiveIntervalEndN(JNIEnv* env, jclass,
                                                                                             jlong c)
{
    return runNative(env, [&] { return jint(self(c).getActiveIntervalEnd()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_AnimationController_setSpeedN(JNIEnv* env, jclass, jlong c,
                                                                                 jfloat speed, jint worldTime)
{
    // The world time travels with the speed into the engine call, and no exception type is mapped
    // here, unlike setActiveInterval.
    runNative(env, [&] { self(c).setSpeed(speed, worldTime); });
}

JNIEXPORT jfloat JNICALL Java_javax_microedition_m3g_AnimationController_getSpeedN(JNIEnv* env, jclass, jlong c)
{
    return runNative(env, [&] { return self(c).getSpeed(); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_AnimationController_setPositionN(JNIEnv* env, jclass, jlong c,
                                                                                    jfloat sequenceTime, jint worldTime)
{
    runNative(env, [&] { self(c).setPosition(sequenceTime, worldTime); });
}

JNIEXPORT jfloat JNICALL Java_javax_microedition_m3g_AnimationController_getPositionN(JNIEnv* env, jclass, jlong c,
                                                                                    jint worldTime)
{
    // The only getter here that takes an argument: the position returned depends on the world time
    // given.
    return runNative(env, [&] { return self(c).getPosition(worldTime); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_AnimationController_getRefWorldTimeN(JNIEnv* env, jclass, jlong c)
{
    // The engine's reference world time is narrowed to jint for Java.
    return runNative(env, [&] { return jint(self(c).getRefWorldTime()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_AnimationController_setWeightN(JNIEnv* env, jclass, jlong c,
                                                                                  jfloat weight)
{
    // Like setActiveInterval, a std::invalid_argument thrown for the weight is mapped to
    // java_exception::IllegalArgument.
    runNative(env, [&] { self(c).setWeight(weight); }, as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jfloat JNICALL Java_javax_microedition_m3g_AnimationController_getWeightN(JNIEnv* env, jclass, jlong c)
{
    return runNative(env, [&] { return self(c).getWeight(); });
}
