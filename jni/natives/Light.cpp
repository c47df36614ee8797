/*
 * JNI entry points for the Java Light class, each taking the jlong handle of an engine Light and
 * forwarding one getter or setter to it. self resolves the handle, and every call body runs inside
 * runNative. The handle comes from createLightN, so any other entry point here needs one it
 * returned. Only the attenuation, spot angle and spot exponent setters map an engine
 * std::invalid_argument to the Java IllegalArgument exception; the other calls pass runNative no
 * mapping.
 */
#include "javax_microedition_m3g_Light.h"

#include "Handles.h"
#include "NativeCall.h"

#include "ombrix_m3g/Light.h"

using namespace scenebridge;
using ombrix_m3g::Light;

namespace {

// Resolves a handle to the engine Light it names, so that each entry point below reads as a single
// call on the light.
Light& self(jlong l)
{
    return objectOf<Light>(l);
}
}

JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_Light_createLightN(JNIEnv* env, jclass)
{
    // Wraps a freshly created engine Light in a new object handle and returns it to Java as a
    // jlong, which every other call in this file then takes back as its l argument.
    return runNative(env, [&] { return newObjectHandle(Light::create()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Light_setModeN(JNIEnv* env, jclass, jlong l, jint mode)
{
    // The mode passes through as a raw jint, and no exception mapping is given here, unlike the
    // attenuation and spot setters further down.
    runNative(env, [&] { self(l).setMode(mode); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Light_getModeN(JNIEnv* env, jclass, jlong l)
{
    return runNative(env, [&] { return jint(self(l).getMode()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Light_setColorN(JNIEnv* env, jclass, jlong l, jint rgb)
{
    // The packed RGB colour is handed on as a jint, and getColorN casts the engine's value back to
    // jint on the way out.
    runNative(env, [&] { self(l).setColor(rgb); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Light_getColorN(JNIEnv* env, jclass, jlong l)
{
    return runNative(env, [&] { return jint(self(l).getColor()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Light_setIntensityN(JNIEnv* env, jclass, jlong l, jfloat intensity)
{
    runNative(env, [&] { self(l).setIntensity(intensity); });
}

JNIEXPORT jfloat JNICALL Java_javax_microedition_m3g_Light_getIntensityN(JNIEnv* env, jclass, jlong l)
{
    return runNative(env, [&] { return self(l).getIntensity(); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Light_setAttenuationN(JNIEnv* env, jclass, jlong l, jfloat constant,
                                                                         jfloat linear, jfloat quadratic)
{
    // The three attenuation factors are set in a single engine call. When the engine rejects the
    // values with std::invalid_argument, Java sees IllegalArgument.
    runNative(env, [&] { self(l).setAttenuation(constant, linear, quadratic); },
              as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jfloat JNICALL Java_javax_microedition_m3g_Light_getConstantAttenuationN(JNIEnv* env, jclass, jlong l)
{
    return runNative(env, [&] { return self(l).getConstantAttenuation(); });
}

JNIEXPORT jfloat JNICALL Java_javax_microedition_m3g_Light_getLinearAttenuationN(JNIEnv* env, jclass, jlong l)
{
    return runNative(env, [&] { return self(l).getLinearAttenuation(); });
}

JNIEXPORT jfloat JNICALL Java_javax_microedition_m3g_Light_getQuadraticAttenuationN(JNIEnv* env, jclass, jlong l)
{
    return runNative(env, [&] { return self(l).getQuadraticAttenuation(); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Light_setSpotAngleN(JNIEnv* env, jclass, jlong l, jfloat angle)
{
    // A spot angle the engine refuses with std::invalid_argument becomes IllegalArgument.
    runNative(env, [&] { self(l).setSpotAngle(angle); },
              as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jfloat JNICALL Java_javax_microedition_m3g_Light_getSpotAngleN(JNIEnv* env, jclass, jlong l)
{
    return runNative(env, [&] { return self(l).getSpotAngle(); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Light_setSpotExponentN(JNIEnv* env, jclass, jlong l, jfloat exponent)
{
    // The spot exponent uses the same std::invalid_argument to IllegalArgument mapping as the spot
    // angle.
    runNative(env, [&] { self(l).setSpotExponent(exponent); },
              as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jfloat JNICALL Java_javax_microedition_m3g_Light_getSpotExponentN(JNIEnv* env, jclass, jlong l)
{
    return runNative(env, [&] { return self(l).getSpotExponent(); });
}
