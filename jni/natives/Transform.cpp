/*
 * Backs the Java Transform with a C++ Transform that Java owns through a raw-pointer handle. The
 * object is created with new, either fresh or copied from another handle, and released through
 * queueRelease when the Java object is cleaned. Most natives run under runUnlocked and touch only
 * Transform objects. The vertex-array transform is the one that uses runNative and resolves an
 * engine handle with handleTo. Transform arguments are fetched with requiredObjectOf and the
 * shared NULL_TRANSFORM message, and matrices cross as 16-float arrays checked by matrixRules.
 */
#include "javax_microedition_m3g_Transform.h"

#include "Handles.h"
#include "JavaArray.h"
#include "NativeCall.h"
#include "ReleaseQueue.h"
#include "RequiredObject.h"

#include "ombrix_m3g/Transform.h"
#include "ombrix_m3g/VertexArray.h"

using namespace scenebridge;
using ombrix_m3g::Transform;
using ombrix_m3g::VertexArray;

namespace {

// Every requiredObjectOf call in this file passes this message for a null Transform argument.
const char* const NULL_TRANSFORM = "transform is null";

Transform& self(jlong t)
{
    // There is no null check, so t must name a live Transform made by one of the creators below.
    return *ownedObjectOf<Transform>(t);
}

// A row-major 4x4 matrix argument.
ArrayRules matrixRules()
{
    return ArrayRules().nonNull("matrix is null").atLeast(16, "matrix must hold at least 16 elements");
}

}

JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_Transform_createTransformN__(JNIEnv* env, jclass)
{
    return runUnlocked(env, [&] { return pointerToHandle(new Transform()); });
}

JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_Transform_createTransformN__J(JNIEnv* env, jclass, jlong other)
{
    // Copies other into a new Transform; requiredObjectOf is given NULL_TRANSFORM, so a null
    // source is reported with that text.
    return runUnlocked(
        env, [&] { return pointerToHandle(new Transform(requiredObjectOf<Transform>(other, NULL_TRANSFORM))); });
}

// Called from the Cleaner's thread: the Transform is deleted later, by a thread calling in.
JNIEXPORT void JNICALL Java_javax_microedition_m3g_Transform_destroyTransformN(JNIEnv* env, jclass, jlong t)
{
    runUnlocked(env, [&] { queueRelease(t, &deleteOwnedObject<Transform>); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Transform_setN__JJ(JNIEnv* env, jclass, jlong t, jlong other)
{
    runUnlocked(env, [&] { self(t).set(requiredObjectOf<Transform>(other, NULL_TRANSFORM)); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Transform_setN__J_3F(JNIEnv* env, jclass, jlong t,
                                                                        jfloatArray matrix)
{
    runUnlocked(env, [&] {
        // readOnly marks the matrix as input only, since set reads the 16 values without changing
        // them.
        JavaArray<jfloatArray> rows(env, matrix, matrixRules().readOnly());
        self(t).set(rows.data());
    });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Transform_getN(JNIEnv* env, jclass, jlong t, jfloatArray matrix)
{
    runUnlocked(env, [&] {
        // No readOnly here, because get fills the 16 values and they must reach the Java array.
        JavaArray<jfloatArray> rows(env, matrix, matrixRules());
        self(t).get(rows.data());
    });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Transform_setIdentityN(JNIEnv* env, jclass, jlong t)
{
    runUnlocked(env, [&] { self(t).setIdentity(); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Transform_invertN(JNIEnv* env, jclass, jlong t)
{
    // asAny pairs whatever invert throws with Arithmetic and the fixed message, with no mapping
    // per exception type.
    runUnlocked(
        env, [&] { self(t).invert(); }, asAny(java_exception::Arithmetic, "Unable to invert matrix"));
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Transform_transposeN(JNIEnv* env, jclass, jlong t)
{
    runUnlocked(env, [&] { self(t).transpose(); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Transform_postMultiplyN(JNIEnv* env, jclass, jlong t, jlong other)
{
    runUnlocked(env, [&] { self(t).postMultiply(requiredObjectOf<Transform>(other, NULL_TRANSFORM)); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Transform_postScaleN(JNIEnv* env, jclass, jlong t, jfloat sx,
                                                                        jfloat sy, jfloat sz)
{
    runUnlocked(env, [&] { self(t).postScale(sx, sy, sz); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Transform_postRotateN(JNIEnv* env, jclass, jlong t, jfloat angle,
                                                                         jfloat ax, jfloat ay, jfloat az)
{
    runUnlocked(
        env, [&] { self(t).postRotate(angle, ax, ay, az); },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Transform_postRotateQuatN(JNIEnv* env, jclass, jlong t, jfloat qx,
                                                                             jfloat qy, jfloat qz, jfloat qw)
{
    runUnlocked(
        env, [&] { self(t).postRotateQuat(qx, qy, qz, qw); },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Transform_postTranslateN(JNIEnv* env, jclass, jlong t, jfloat tx,
                                                                            jfloat ty, jfloat tz)
{
    runUnlocked(env, [&] { self(t).postTranslate(tx, ty, tz); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Transform_transformN__J_3F(JNIEnv* env, jclass, jlong t,
                                                                              jfloatArray vectors)
{
    runUnlocked(
        env,
        [&] {
            JavaArray<jfloatArray> values(env, vectors, ArrayRules().nonNull("vectors is null"));
            // The whole float count of the array is passed, not a count of vectors; how the floats
            // split into vectors is left to the engine.
            self(t).transform(values.size(), values.data());
        },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

// Every check comes before out's elements are fetched; the length product is taken in 64 bits,
// so no vertex count makes it wrap.
JNIEXPORT void JNICALL Java_javax_microedition_m3g_Transform_transformN__JJ_3FZ(JNIEnv* env, jclass, jlong t,
                                                                                jlong vertexArray, jfloatArray out,
                                                                                jboolean w)
{
    runNative(env, [&] {
        const boost::shared_ptr<VertexArray> in = handleTo<VertexArray>(vertexArray);
        // in is checked before out, so when both are null the message names in.
        if (!in)
            raiseJava(java_exception::NullPointer, "in is null");
        if (out == nullptr)
            raiseJava(java_exception::NullPointer, "out is null");
        // out must hold 4 floats per vertex whatever the component count; for example, 10 vertices
        // need at least 40 floats.
        if (lengthOf(env, out) < 4LL * in->getVertexCount())
            raiseJava(java_exception::IllegalArgument, "Array length too short in transform method");
        // Only arrays with 2 or 3 components pass. This check comes after the length check, so a
        // short array is reported first.
        if (in->getComponentCount() > 3)
            raiseJava(java_exception::IllegalArgument, "May only transform 2 or 3 dimensional vertex arrays.");
        JavaArray<jfloatArray> values(env, out);
        self(t).transform(in, values.data(), w != 0);
    });
}
