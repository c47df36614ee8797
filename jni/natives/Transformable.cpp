/*
 * Forwards Java Transformable calls to the engine object resolved with objectOf. It covers
 * rotations, scale and translation set from floats, reading them back into Java float arrays, and
 * getting and setting the whole matrix through a Java-owned Transform. The rotation setters pair
 * std::invalid_argument with IllegalArgument, while the scale and translation setters pass no
 * mapping. Array results are written through JavaArray under resultRules. Transform results are
 * written through requiredObjectOf, so a null target is reported with NULL_TRANSFORM.
 */
#include "javax_microedition_m3g_Transformable.h"

#include "Handles.h"
#include "JavaArray.h"
#include "NativeCall.h"
#include "RequiredObject.h"

#include "ombrix_m3g/Transform.h"
#include "ombrix_m3g/Transformable.h"

using namespace scenebridge;
using ombrix_m3g::Transform;
using ombrix_m3g::Transformable;

namespace {

const char* const NULL_TRANSFORM = "transform is null";

// h is resolved with objectOf, as an engine handle, while the Transform arguments below go through
// ownedObjectOf or requiredObjectOf.
Transformable& self(jlong h)
{
    return objectOf<Transformable>(h);
}

// An out array of at least `length` floats, written back when the native returns.
ArrayRules resultRules(const char* nullMessage, int length, const char* shortMessage)
{
    return ArrayRules().nonNull(nullMessage).atLeast(length, shortMessage);
}

}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Transformable_setOrientationN(JNIEnv* env, jclass, jlong h,
                                                                                 jfloat angle, jfloat ax, jfloat ay,
                                                                                 jfloat az)
{
    // angle and axis go to the engine unchecked, and its std::invalid_argument becomes
    // IllegalArgument; preRotateN and postRotateN do the same.
    runNative(env, [&] { self(h).setOrientation(angle, ax, ay, az); },
              as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Transformable_preRotateN(JNIEnv* env, jclass, jlong h,
                                                                            jfloat angle, jfloat ax, jfloat ay,
                                                                            jfloat az)
{
    runNative(env, [&] { self(h).preRotate(angle, ax, ay, az); },
              as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Transformable_postRotateN(JNIEnv* env, jclass, jlong h,
                                                                             jfloat angle, jfloat ax, jfloat ay,
                                                                             jfloat az)
{
    runNative(env, [&] { self(h).postRotate(angle, ax, ay, az); },
              as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Transformable_getOrientationN(JNIEnv* env, jclass, jlong h,
                                                                                 jfloatArray angleAxis)
{
    runNative(env, [&] {
        // angleAxis must hold 4 floats; a null or shorter array stops the call before
        // getOrientation writes.
        JavaArray<jfloatArray> out(env, angleAxis,
                                   resultRules("angleAxis is null", 4, "angleAxis must hold at least 4 elements"));
        self(h).getOrientation(out.data());
    });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Transformable_setScaleN(JNIEnv* env, jclass, jlong h, jfloat sx,
                                                                           jfloat sy, jfloat sz)
{
    runNative(env, [&] { self(h).setScale(sx, sy, sz); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Transformable_scaleN(JNIEnv* env, jclass, jlong h, jfloat sx,
                                                                        jfloat sy, jfloat sz)
{
    runNative(env, [&] { self(h).scale(sx, sy, sz); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Transformable_getScaleN(JNIEnv* env, jclass, jlong h,
                                                                           jfloatArray xyz)
{
    runNative(env, [&] {
        // Scale and translation each fill 3 floats, so xyz needs a length of 3 or more; for
        // example, an array of length 2 is rejected with the short message.
        JavaArray<jfloatArray> out(env, xyz, resultRules("xyz is null", 3, "xyz must hold at least 3 elements"));
        self(h).getScale(out.data());
    });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Transformable_setTranslationN(JNIEnv* env, jclass, jlong h,
                                                                                 jfloat tx, jfloat ty, jfloat tz)
{
    runNative(env, [&] { self(h).setTranslation(tx, ty, tz); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Transformable_translateN(JNIEnv* env, jclass, jlong h, jfloat tx,
                                                                            jfloat ty, jfloat tz)
{
    runNative(env, [&] { self(h).translate(tx, ty, tz); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Transformable_getTranslationN(JNIEnv* env, jclass, jlong h,
                                                                                 jfloatArray xyz)
{
    runNative(env, [&] {
        JavaArray<jfloatArray> out(env, xyz, resultRules("xyz is null", 3, "xyz must hold at least 3 elements"));
        self(h).getTranslation(out.data());
    });
}

// A null transform sets the identity.
JNIEXPORT void JNICALL Java_javax_microedition_m3g_Transformable_setTransformN(JNIEnv* env, jclass, jlong h,
                                                                               jlong transform)
{
    runNative(
        env,
        [&] {
            // Handle 0 is tested before any lookup, so the null case never reaches ownedObjectOf.
            if (transform == 0)
                self(h).setTransform(Transform());
            else
                self(h).setTransform(*ownedObjectOf<Transform>(transform));
        },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Transformable_getTransformN(JNIEnv* env, jclass, jlong h,
                                                                               jlong transform)
{
    // The engine writes into the Java-owned Transform; a null handle is reported with
    // NULL_TRANSFORM before the call.
    runNative(env, [&] { self(h).getTransform(requiredObjectOf<Transform>(transform, NULL_TRANSFORM)); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Transformable_getCompositeTransformN(JNIEnv* env, jclass, jlong h,
                                                                                        jlong transform)
{
    // Works like getTransformN, with the engine's composite result written into the target
    // Transform.
    runNative(env, [&] { self(h).getCompositeTransform(requiredObjectOf<Transform>(transform, NULL_TRANSFORM)); });
}
