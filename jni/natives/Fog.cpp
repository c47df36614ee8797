/*
 * Exposes a Fog engine object to Java through a jlong handle. createFogN wraps a new Fog in a
 * handle, and each other native turns the handle back into the Fog with objectOf and forwards one
 * getter or setter. Every call is passed to runNative, and the lambda's result is returned to
 * Java.
 */
#include "javax_microedition_m3g_Fog.h"

#include "Handles.h"
#include "NativeCall.h"

#include "ombrix_m3g/Fog.h"

using namespace scenebridge;
using namespace ombrix_m3g;

JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_Fog_createFogN(JNIEnv* env, jclass)
{
    return runNative(env, [&] { return newObjectHandle(Fog::create()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Fog_getModeN(JNIEnv* env, jclass, jlong fog)
{
    // The engine's mode and color are narrowed to jint for Java; density and the distances are
    // passed as jfloat.
    return runNative(env, [&] { return jint(objectOf<Fog>(fog).getMode()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Fog_setModeN(JNIEnv* env, jclass, jlong fog, jint mode)
{
    runNative(env, [&] { objectOf<Fog>(fog).setMode(mode); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Fog_getColorN(JNIEnv* env, jclass, jlong fog)
{
    return runNative(env, [&] { return jint(objectOf<Fog>(fog).getColor()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Fog_setColorN(JNIEnv* env, jclass, jlong fog, jint rgb)
{
    runNative(env, [&] { objectOf<Fog>(fog).setColor(rgb); });
}

JNIEXPORT jfloat JNICALL Java_javax_microedition_m3g_Fog_getDensityN(JNIEnv* env, jclass, jlong fog)
{
    return runNative(env, [&] { return jfloat(objectOf<Fog>(fog).getDensity()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Fog_setDensityN(JNIEnv* env, jclass, jlong fog, jfloat density)
{
    // setDensityN is the only native here that maps an engine std::invalid_argument to
    // IllegalArgumentException. The other setters pass no clause.
    runNative(
        env, [&] { objectOf<Fog>(fog).setDensity(density); },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jfloat JNICALL Java_javax_microedition_m3g_Fog_getNearDistanceN(JNIEnv* env, jclass, jlong fog)
{
    return runNative(env, [&] { return jfloat(objectOf<Fog>(fog).getNearDistance()); });
}

JNIEXPORT jfloat JNICALL Java_javax_microedition_m3g_Fog_getFarDistanceN(JNIEnv* env, jclass, jlong fog)
{
    return runNative(env, [&] { return jfloat(objectOf<Fog>(fog).getFarDistance()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Fog_setLinearN(JNIEnv* env, jclass, jlong fog, jfloat nearDistance,
                                                                  jfloat farDistance)
{
    // Near and far are set together in one engine call. Java has no separate setter for either
    // distance here.
    runNative(env, [&] { objectOf<Fog>(fog).setLinear(nearDistance, farDistance); });
}
