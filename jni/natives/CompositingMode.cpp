/*
 * JNI natives for the Java CompositingMode class, each resolving the jlong handle with
 * objectOf<CompositingMode> and forwarding to the engine inside runNative. The blending mode
 * crosses as jint and the alpha threshold and depth offset as jfloat. The four write and test
 * switches cross as jboolean, with any nonzero value taken as true. Only setAlphaThreshold gives
 * runNative a mapping, from std::invalid_argument to java_exception::IllegalArgument. No object
 * handles are passed, so nothing here goes through changeReferences.
 */
#include "javax_microedition_m3g_CompositingMode.h"

#include "Handles.h"
#include "NativeCall.h"

#include "ombrix_m3g/CompositingMode.h"

using namespace scenebridge;
using namespace ombrix_m3g;

JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_CompositingMode_createCompositingModeN(JNIEnv* env, jclass)
{
    // A new engine compositing mode, wrapped in a handle returned to Java.
    return runNative(env, [&] { return newObjectHandle(CompositingMode::create()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_CompositingMode_getBlendingN(JNIEnv* env, jclass, jlong mode)
{
    // The blending mode is narrowed to jint for Java.
    return runNative(env, [&] { return jint(objectOf<CompositingMode>(mode).getBlending()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_CompositingMode_setBlendingN(JNIEnv* env, jclass, jlong mode,
                                                                                jint blending)
{
    // The blending value reaches the engine as given; no exception type is mapped for it, unlike
    // the alpha threshold.
    runNative(env, [&] { objectOf<CompositingMode>(mode).setBlending(blending); });
}

JNIEXPORT jfloat JNICALL Java_javax_microedition_m3g_CompositingMode_getAlphaThresholdN(JNIEnv* env, jclass, jlong mode)
{
    // The threshold is converted to jfloat explicitly, as are the two depth offset getters below.
    return runNative(env, [&] { return jfloat(objectOf<CompositingMode>(mode).getAlphaThreshold()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_CompositingMode_setAlphaThresholdN(JNIEnv* env, jclass, jlong mode,
                                                                                      jfloat threshold)
{
    // A threshold the engine rejects with std::invalid_argument is mapped to
    // java_exception::IllegalArgument.
    runNative(
        env, [&] { objectOf<CompositingMode>(mode).setAlphaThreshold(threshold); },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jfloat JNICALL Java_javax_microedition_m3g_CompositingMode_getDepthOffsetFactorN(JNIEnv* env, jclass,
                                                                                           jlong mode)
{
    // The factor and the units are read by separate natives, though setDepthOffsetN writes both in
    // one engine call.
    return runNative(env, [&] { return jfloat(objectOf<CompositingMode>(mode).getDepthOffsetFactor()); });
}

JNIEXPORT jfloat JNICALL Java_javax_microedition_m3g_CompositingMode_getDepthOffsetUnitsN(JNIEnv* env, jclass,
                                                                                          jlong mode)
{
    return runNative(env, [&] { return jfloat(objectOf<CompositingMode>(mode).getDepthOffsetUnits()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_CompositingMode_setDepthOffsetN(JNIEnv* env, jclass, jlong mode,
                                                                                   jfloat factor, jfloat units)
{
    // Factor and units are set together and pass unchecked here, with no exception mapping.
    runNative(env, [&] { objectOf<CompositingMode>(mode).setDepthOffset(factor, units); });
}

JNIEXPORT jboolean JNICALL Java_javax_microedition_m3g_CompositingMode_isAlphaWriteEnabledN(JNIEnv* env, jclass,
                                                                                            jlong mode)
{
    // The engine's bool becomes a jboolean of 1 or 0, like the other three switch getters.
    return runNative(env, [&] { return jboolean(objectOf<CompositingMode>(mode).isAlphaWriteEnabled()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_CompositingMode_setAlphaWriteEnableN(JNIEnv* env, jclass, jlong mode,
                                                                                        jboolean enable)
{
    // Any nonzero jboolean enables alpha writes: 1 and 255 both give true, and only 0 gives false.
    runNative(env, [&] { objectOf<CompositingMode>(mode).setAlphaWriteEnable(enable != 0); });
}

JNIEXPORT jboolean JNICALL Java_javax_microedition_m3g_CompositingMode_isColorWriteEnabledN(JNIEnv* env, jclass,
                                                                                            jlong mode)
{
    return runNative(env, [&] { return jboolean(objectOf<CompositingMode>(mode).isColorWriteEnabled()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_CompositingMode_setColorWriteEnableN(JNIEnv* env, jclass, jlong mode,
                                                                                        jboolean enable)
{
    // The colour write switch uses the same nonzero test as the alpha switch.
    runNative(env, [&] { objectOf<CompositingMode>(mode).setColorWriteEnable(enable != 0); });
}

JNIEXPORT jboolean JNICALL Java_javax_microedition_m3g_CompositingMode_isDepthTestEnabledN(JNIEnv* env, jclass,
                                                                                           jlong mode)
{
    return runNative(env, [&] { return jboolean(objectOf<CompositingMode>(mode).isDepthTestEnabled()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_CompositingMode_setDepthTestEnableN(JNIEnv* env, jclass, jlong mode,
                                                                                       jboolean enable)
{
    // Depth testing is switched with the same nonzero test, so only a jboolean of 0 disables it.
    runNative(env, [&] { objectOf<CompositingMode>(mode).setDepthTestEnable(enable != 0); });
}

JNIEXPORT jboolean JNICALL Java_javax_microedition_m3g_CompositingMode_isDepthWriteEnabledN(JNIEnv* env, jclass,
                                                                                            jlong mode)
{
    return runNative(env, [&] { return jboolean(objectOf<CompositingMode>(mode).isDepthWriteEnabled()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_CompositingMode_setDepthWriteEnableN(JNIEnv* env, jclass, jlong mode,
                                                                                        jboolean enable)
{
    // Depth writes follow the same rule; this switch is set separately from the depth test switch
    // above.
    runNative(env, [&] { objectOf<CompositingMode>(mode).setDepthWriteEnable(enable != 0); });
}
