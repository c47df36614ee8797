/*
 * Exposes a PolygonMode engine object to Java through static natives. Each one takes the jlong
 * handle, resolves it with objectOf<PolygonMode> and forwards to one getter or setter inside
 * runNative. createPolygonModeN is the only entry that makes a handle, and every other native
 * expects a handle it returned. Culling, shading and winding cross as plain jint values in both
 * directions, and the three lighting and correction flags cross as jboolean. No call here gives
 * runNative an as<> exception mapping.
 */
#include "javax_microedition_m3g_PolygonMode.h"

#include "Handles.h"
#include "NativeCall.h"

#include "ombrix_m3g/PolygonMode.h"

using namespace scenebridge;
using namespace ombrix_m3g;

JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_PolygonMode_createPolygonModeN(JNIEnv* env, jclass)
{
    // newObjectHandle wraps what PolygonMode::create returns, and the jlong it yields is the mode
    // argument of every native below.
    return runNative(env, [&] { return newObjectHandle(PolygonMode::create()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_PolygonMode_getCullingN(JNIEnv* env, jclass, jlong mode)
{
    // The engine's culling value is cast to jint, so Java sees the same kind of number that
    // setCullingN takes.
    return runNative(env, [&] { return jint(objectOf<PolygonMode>(mode).getCulling()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_PolygonMode_setCullingN(JNIEnv* env, jclass, jlong mode,
                                                                           jint culling)
{
    // culling is forwarded unchecked; which values are accepted is left to
    // PolygonMode::setCulling.
    runNative(env, [&] { objectOf<PolygonMode>(mode).setCulling(culling); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_PolygonMode_getShadingN(JNIEnv* env, jclass, jlong mode)
{
    return runNative(env, [&] { return jint(objectOf<PolygonMode>(mode).getShading()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_PolygonMode_setShadingN(JNIEnv* env, jclass, jlong mode,
                                                                           jint shading)
{
    // shading, like culling and winding, passes as a raw jint with no range check in this file.
    runNative(env, [&] { objectOf<PolygonMode>(mode).setShading(shading); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_PolygonMode_getWindingN(JNIEnv* env, jclass, jlong mode)
{
    return runNative(env, [&] { return jint(objectOf<PolygonMode>(mode).getWinding()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_PolygonMode_setWindingN(JNIEnv* env, jclass, jlong mode,
                                                                           jint winding)
{
    runNative(env, [&] { objectOf<PolygonMode>(mode).setWinding(winding); });
}

JNIEXPORT jboolean JNICALL Java_javax_microedition_m3g_PolygonMode_isTwoSidedLightingEnabledN(JNIEnv* env, jclass,
                                                                                              jlong mode)
{
    // Converting a bool to jboolean yields 0 or 1, whatever the engine stores.
    return runNative(env, [&] { return jboolean(objectOf<PolygonMode>(mode).isTwoSidedLightingEnabled()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_PolygonMode_setTwoSidedLightingEnableN(JNIEnv* env, jclass,
                                                                                          jlong mode, jboolean enable)
{
    // Any nonzero jboolean byte counts as enabled, not only JNI_TRUE; for example, a byte of 2
    // becomes true. The other two flag setters below do the same.
    runNative(env, [&] { objectOf<PolygonMode>(mode).setTwoSidedLightingEnable(enable != 0); });
}

JNIEXPORT jboolean JNICALL Java_javax_microedition_m3g_PolygonMode_isLocalCameraLightingEnabledN(JNIEnv* env, jclass,
                                                                                                 jlong mode)
{
    return runNative(env, [&] { return jboolean(objectOf<PolygonMode>(mode).isLocalCameraLightingEnabled()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_PolygonMode_setLocalCameraLightingEnableN(JNIEnv* env, jclass,
                                                                                             jlong mode,
                                                                                             jboolean enable)
{
    runNative(env, [&] { objectOf<PolygonMode>(mode).setLocalCameraLightingEnable(enable != 0); });
}

JNIEXPORT jboolean JNICALL Java_javax_microedition_m3g_PolygonMode_isPerspectiveCorrectionEnabledN(JNIEnv* env, jclass,
                                                                                                   jlong mode)
{
    return runNative(env, [&] { return jboolean(objectOf<PolygonMode>(mode).isPerspectiveCorrectionEnabled()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_PolygonMode_setPerspectiveCorrectionEnableN(JNIEnv* env, jclass,
                                                                                               jlong mode,
                                                                                               jboolean enable)
{
    runNative(env, [&] { objectOf<PolygonMode>(mode).setPerspectiveCorrectionEnable(enable != 0); });
}
