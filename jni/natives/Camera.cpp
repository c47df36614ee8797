/*
 * JNI natives for the Java Camera class. Each native except create resolves the camera handle
 * through self and forwards to the engine inside runNative. The parallel and perspective setters
 * map std::invalid_argument to java_exception::IllegalArgument. The generic setter requires a
 * Transform object. The two getProjection overloads either fill a Transform or copy the projection
 * parameters into a Java float array.
 */
#include "javax_microedition_m3g_Camera.h"

#include "Handles.h"
#include "JavaArray.h"
#include "NativeCall.h"
#include "RequiredObject.h"

#include "ombrix_m3g/Camera.h"

using namespace scenebridge;
using ombrix_m3g::Camera;
using ombrix_m3g::Transform;

namespace {

Camera& self(jlong c)
{
    return objectOf<Camera>(c);
}
}

JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_Camera_createCamera(JNIEnv* env, jclass)
{
    return runNative(env, [&] { return newObjectHandle(Camera::create()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Camera_setParallelN(JNIEnv* env, jclass, jlong c, jfloat height,
                                                                       jfloat aspectRatio, jfloat near, jfloat far)
{
    // Height, aspect ratio and clip planes go to the engine together; a std::invalid_argument
    // thrown for them is mapped to IllegalArgument.
    runNative(env, [&] { self(c).setParallel(height, aspectRatio, near, far); },
              as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Camera_setPerspectiveN(JNIEnv* env, jclass, jlong c, jfloat fovy,
                                                                          jfloat aspectRatio, jfloat near, jfloat far)
{
    runNative(env, [&] { self(c).setPerspective(fovy, aspectRatio, near, far); },
              as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Camera_setGenericN(JNIEnv* env, jclass, jlong c, jlong transform)
{
    // requiredObjectOf is given the text "transform is null" for the case where the handle names
    // no transform.
    runNative(env, [&] { self(c).setGeneric(requiredObjectOf<Transform>(transform, "transform is null")); });
}

// Without a transform only the projection type is returned.
JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Camera_getProjectionN__JJ(JNIEnv* env, jclass, jlong c,
                                                                             jlong transform)
{
    return runNative(env, [&] {
        // A nonzero handle is resolved through ownedObjectOf and filled by getProjection. A zero
        // handle instead calls getProjectionParams with a null array, and the returned type is
        // narrowed to jint.
        return jint(transform != 0 ? self(c).getProjection(*ownedObjectOf<Transform>(transform))
                                   : self(c).getProjectionParams(nullptr));
    });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Camera_getProjectionN__J_3F(JNIEnv* env, jclass, jlong c,
                                                                               jfloatArray params)
{
    return runNative(env, [&] {
        // The Java array is wrapped under an atLeast(4) rule carrying the message shown. The
        // engine writes its parameters through out.data(), and the projection type it returns goes
        // back as jint.
        JavaArray<jfloatArray> out(env, params, ArrayRules().atLeast(4, "params must hold at least 4 elements"));
        return jint(self(c).getProjectionParams(out.data()));
    });
}
