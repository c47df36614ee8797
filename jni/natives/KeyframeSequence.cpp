/*
 * Wraps the engine's KeyframeSequence for Java through jlong handles. The constructor checks the
 * interpolation mode and total size before the engine allocates anything. Keyframe reads and
 * writes go through JavaArray, with length rules built from the sequence's component count. The
 * remaining natives forward single getters and setters, with engine exceptions mapped separately
 * for each call.
 */
#include "javax_microedition_m3g_KeyframeSequence.h"

#include "Handles.h"
#include "JavaArray.h"
#include "NativeCall.h"

#include "ombrix_m3g/KeyframeSequence.h"

#include <cstdint>

using namespace scenebridge;
using ombrix_m3g::KeyframeSequence;

namespace {

KeyframeSequence& self(jlong k)
{
    return objectOf<KeyframeSequence>(k);
}
}

// The keyframe storage is sized by keyframes x components, taken in 64 bits: a product that a
// Java array could never hold is refused before anything is allocated.
JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_KeyframeSequence_createKeyframeSequence(JNIEnv* env, jclass,
                                                                                           jint numKeyframes,
                                                                                           jint numComponents,
                                                                                           jint interpolation)
{
    return runNative(
        env,
        [&] {
            // Interpolation must fall between LINEAR and STEP inclusive.
            if (interpolation < KeyframeSequence::LINEAR || interpolation > KeyframeSequence::STEP)
                raiseJava(java_exception::IllegalArgument,
                          "Invalid interpolation mode in KeyframeSequence constructor");
            // Only positive counts are multiplied. For example, 65536 keyframes x 65536 components
            // is 2^32, above INT32_MAX, and raises OutOfMemoryError. Counts of 0 or below skip
            // this test and go to the engine.
            if (numKeyframes > 0 && numComponents > 0 && int64_t(numKeyframes) * numComponents > INT32_MAX)
                raiseJava(java_exception::OutOfMemory,
                          "KeyframeSequence too large: keyframes x components exceeds 2^31 - 1");
            return newObjectHandle(KeyframeSequence::create(numKeyframes, numComponents, interpolation));
        },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_KeyframeSequence_getComponentCountN(JNIEnv* env, jclass, jlong k)
{
    return runNative(env, [&] { return jint(self(k).getComponentCount()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_KeyframeSequence_getKeyframeCountN(JNIEnv* env, jclass, jlong k)
{
    return runNative(env, [&] { return jint(self(k).getKeyframeCount()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_KeyframeSequence_getInterpolationTypeN(JNIEnv* env, jclass, jlong k)
{
    return runNative(env, [&] { return jint(self(k).getInterpolationType()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_KeyframeSequence_setKeyframeN(JNIEnv* env, jclass, jlong k,
                                                                                 jint index, jint time,
                                                                                 jfloatArray value)
{
    runNative(
        env,
        [&] {
            KeyframeSequence& sequence = self(k);
            // The array must be non-null and hold at least one value per component; three
            // components, for example, need at least three floats.
            JavaArray<jfloatArray> values(env, value,
                                          ArrayRules()
                                              .nonNull("null value array to setKeyframe")
                                              .atLeast(sequence.getComponentCount(),
                                                       "Value array to setKeyframe is too short.")
                                              .readOnly());
            // A bad index from the engine (std::out_of_range) becomes IndexOutOfBoundsException,
            // and a std::invalid_argument becomes IllegalArgumentException.
            sequence.setKeyframe(index, time, values.data());
        },
        as<std::out_of_range>(java_exception::IndexOutOfBounds),
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

// Without a value array only the time is returned.
JNIEXPORT jint JNICALL Java_javax_microedition_m3g_KeyframeSequence_getKeyframeN(JNIEnv* env, jclass, jlong k,
                                                                                 jint index, jfloatArray value)
{
    return runNative(
        env,
        [&] {
            const KeyframeSequence& sequence = self(k);
            // Unlike setKeyframeN, there is no nonNull rule here, so the rules do not refuse a
            // null array.
            JavaArray<jfloatArray> values(env, value,
                                          ArrayRules().atLeast(sequence.getComponentCount(), "Keyframe too short"));
            // An engine std::invalid_argument here reaches Java as IndexOutOfBoundsException.
            return jint(sequence.getKeyframe(index, values.data()));
        },
        as<std::invalid_argument>(java_exception::IndexOutOfBounds));
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_KeyframeSequence_setValidRangeN(JNIEnv* env, jclass, jlong k,
                                                                                   jint first, jint last)
{
    // Maps std::invalid_argument to IndexOutOfBoundsException, so a bad first or last index
    // surfaces as an index error.
    runNative(env, [&] { self(k).setValidRange(first, last); },
              as<std::invalid_argument>(java_exception::IndexOutOfBounds));
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_KeyframeSequence_getValidRangeFirstN(JNIEnv* env, jclass, jlong k)
{
    return runNative(env, [&] { return jint(self(k).getValidRangeFirst()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_KeyframeSequence_getValidRangeLastN(JNIEnv* env, jclass, jlong k)
{
    return runNative(env, [&] { return jint(self(k).getValidRangeLast()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_KeyframeSequence_setDurationN(JNIEnv* env, jclass, jlong k,
                                                                                 jint duration)
{
    // Duration checks stay in the engine, and its std::invalid_argument becomes
    // IllegalArgumentException.
    runNative(env, [&] { self(k).setDuration(duration); }, as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_KeyframeSequence_getDurationN(JNIEnv* env, jclass, jlong k)
{
    return runNative(env, [&] { return jint(self(k).getDuration()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_KeyframeSequence_setRepeatModeN(JNIEnv* env, jclass, jlong k,
                                                                                   jint mode)
{
    runNative(env, [&] {
        // Only CONSTANT and LOOP pass. This check runs in the native before the engine is called.
        if (mode != KeyframeSequence::CONSTANT && mode != KeyframeSequence::LOOP)
            raiseJava(java_exception::IllegalArgument, "Bad repeat mode for setRepeatMode");
        self(k).setRepeatMode(mode);
    });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_KeyframeSequence_getRepeatModeN(JNIEnv* env, jclass, jlong k)
{
    return runNative(env, [&] { return jint(self(k).getRepeatMode()); });
}
