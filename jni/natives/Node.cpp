/*
 * JNI entry points for the Java Node class. Each resolves the node handle through self and makes
 * one engine call inside runNative, with some entry points mapping particular engine exceptions to
 * Java ones. The alignment setter runs inside changeReferences because it swaps the node's z and y
 * reference nodes. Exceptions from alignN are routed through alignFailure, so the engine's message
 * text decides between IllegalState and the default exception.
 */
#include "javax_microedition_m3g_Node.h"

#include "Handles.h"
#include "NativeCall.h"
#include "Peers.h"
#include "RequiredObject.h"

#include "ombrix_m3g/Node.h"

#include <cstring>

using namespace scenebridge;
using ombrix_m3g::Node;
using ombrix_m3g::Transform;

namespace {

// Resolves a handle to the engine Node it names.
Node& self(jlong n)
{
    return objectOf<Node>(n);
}

// Alignment failures the engine reports as "Node.align..." are a state of the scene graph.
const char* alignFailure(const std::exception& e, const char* otherwise)
{
    // Compares the first 10 characters of the message, the length of "Node.align". A message such
    // as "Node.align: reference unreachable" gives IllegalState, and any other message gives
    // otherwise.
    return std::strncmp(e.what(), "Node.align", 10) == 0 ? java_exception::IllegalState : otherwise;
}

}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Node_setRenderingEnableN(JNIEnv* env, jclass, jlong n,
                                                                            jboolean enable)
{
    // The comparison with zero turns the jboolean into a C++ bool, so any nonzero byte counts as
    // enabled.
    runNative(env, [&] { self(n).setRenderingEnable(enable != 0); });
}

JNIEXPORT jboolean JNICALL Java_javax_microedition_m3g_Node_isRenderingEnabledN(JNIEnv* env, jclass, jlong n)
{
    return runNative(env, [&] { return jboolean(self(n).isRenderingEnabled()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Node_setPickingEnableN(JNIEnv* env, jclass, jlong n, jboolean enable)
{
    runNative(env, [&] { self(n).setPickingEnable(enable != 0); });
}

JNIEXPORT jboolean JNICALL Java_javax_microedition_m3g_Node_isPickingEnabledN(JNIEnv* env, jclass, jlong n)
{
    return runNative(env, [&] { return jboolean(self(n).isPickingEnabled()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Node_setScopeN(JNIEnv* env, jclass, jlong n, jint scope)
{
    runNative(env, [&] { self(n).setScope(scope); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Node_getScopeN(JNIEnv* env, jclass, jlong n)
{
    return runNative(env, [&] { return jint(self(n).getScope()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Node_setAlphaFactorN(JNIEnv* env, jclass, jlong n, jfloat alpha)
{
    // An alpha factor the engine refuses with std::invalid_argument is reported as
    // IllegalArgument.
    runNative(env, [&] { self(n).setAlphaFactor(alpha); }, as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jfloat JNICALL Java_javax_microedition_m3g_Node_getAlphaFactorN(JNIEnv* env, jclass, jlong n)
{
    return runNative(env, [&] { return self(n).getAlphaFactor(); });
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_Node_getParentN(JNIEnv* env, jclass, jlong n)
{
    // The parent is returned as its Java peer, converted by javaPeer.
    return runNative(env, [&] { return javaPeer(env, self(n).getParent()); });
}

JNIEXPORT jboolean JNICALL Java_javax_microedition_m3g_Node_getTransformToN(JNIEnv* env, jclass, jlong n, jlong target,
                                                                            jlong transform)
{
    return runNative(
        env,
        [&] {
            // The output transform is required, and requiredObjectOf fails with this message when
            // the handle is missing. The target goes through handleTo and is left to the engine to
            // check.
            Transform& out = requiredObjectOf<Transform>(transform, "transform is null");
            // The engine fills out and reports through its boolean result whether a transform to
            // the target was found. A std::runtime_error becomes Arithmetic and a
            // std::invalid_argument becomes NullPointer.
            return jboolean(self(n).getTransformTo(handleTo<Node>(target), out));
        },
        as<std::runtime_error>(java_exception::Arithmetic), as<std::invalid_argument>(java_exception::NullPointer));
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Node_setAlignmentN(JNIEnv* env, jclass, jlong n, jlong zReference,
                                                                      jint zTarget, jlong yReference, jint yTarget)
{
    runNative(
        env,
        [&] {
            // Passes 2 to changeReferences, where single-reference setters such as
            // Mesh.setAppearanceN pass nothing, matching the z and y reference nodes this call
            // sets together.
            changeReferences(
                env, n,
                [&] { self(n).setAlignment(handleTo<Node>(zReference), zTarget, handleTo<Node>(yReference), yTarget); },
                2);
        },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Node_getAlignmentTargetN(JNIEnv* env, jclass, jlong n, jint axis)
{
    // An axis the engine does not accept (std::invalid_argument) becomes IllegalArgument.
    return runNative(env, [&] { return jint(self(n).getAlignmentTarget(axis)); },
                     as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_Node_getAlignmentReferenceN(JNIEnv* env, jclass, jlong n,
                                                                                  jint axis)
{
    // This uses the same axis rule as getAlignmentTargetN, and returns the reference node's Java
    // peer.
    return runNative(env, [&] { return javaPeer(env, self(n).getAlignmentReference(axis)); },
                     as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Node_alignN(JNIEnv* env, jclass, jlong n, jlong reference)
{
    // Both exception types are passed through alignFailure. A runtime_error becomes IllegalState
    // when its message starts with "Node.align" and Arithmetic otherwise, and an invalid_argument
    // becomes IllegalState under the same test and IllegalArgument otherwise.
    runNative(env, [&] { self(n).align(handleTo<Node>(reference)); },
              asPicked<std::runtime_error>(
                  [](const std::runtime_error& e) { return alignFailure(e, java_exception::Arithmetic); }),
              asPicked<std::invalid_argument>(
                  [](const std::invalid_argument& e) { return alignFailure(e, java_exception::IllegalArgument); }));
}
