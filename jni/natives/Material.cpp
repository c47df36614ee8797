/*
 * JNI entry points for the Java Material class, each resolving a jlong handle with
 * objectOf<Material> and making one engine call inside runNative. Colours are addressed by a
 * target code that the engine checks itself. The colour getter and setter and the shininess setter
 * turn the engine's std::invalid_argument into the Java IllegalArgument exception. The remaining
 * calls convert only the value types between JNI and the engine.
 */
#include "javax_microedition_m3g_Material.h"

#include "Handles.h"
#include "NativeCall.h"

#include "ombrix_m3g/Material.h"

using namespace scenebridge;
using namespace ombrix_m3g;

JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_Material_createMaterialN(JNIEnv* env, jclass)
{
    // Returns the handle that every other entry point in this file takes as its material argument.
    return runNative(env, [&] { return newObjectHandle(Material::create()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Material_getColorN(JNIEnv* env, jclass, jlong material, jint target)
{
    // The target selects which of the material's colours to read. A target the engine does not
    // accept throws std::invalid_argument, so even this getter can raise IllegalArgument.
    return runNative(
        env, [&] { return jint(objectOf<Material>(material).getColor(target)); },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Material_setColorN(JNIEnv* env, jclass, jlong material, jint target,
                                                                      jint argb)
{
    // The same target check applies as in getColorN, and the ARGB value is passed through
    // unchanged as a jint.
    runNative(
        env, [&] { objectOf<Material>(material).setColor(target, argb); },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jfloat JNICALL Java_javax_microedition_m3g_Material_getShininessN(JNIEnv* env, jclass, jlong material)
{
    // The engine's shininess is cast to jfloat before it is returned to Java.
    return runNative(env, [&] { return jfloat(objectOf<Material>(material).getShininess()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Material_setShininessN(JNIEnv* env, jclass, jlong material,
                                                                          jfloat shininess)
{
    // Shininess the engine rejects (std::invalid_argument) is reported as IllegalArgument.
    runNative(
        env, [&] { objectOf<Material>(material).setShininess(shininess); },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jboolean JNICALL Java_javax_microedition_m3g_Material_isVertexColorTrackingEnabledN(JNIEnv* env, jclass,
                                                                                              jlong material)
{
    return runNative(env, [&] { return jboolean(objectOf<Material>(material).isVertexColorTrackingEnabled()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Material_setVertexColorTrackingEnableN(JNIEnv* env, jclass,
                                                                                          jlong material,
                                                                                          jboolean enable)
{
    // The comparison with zero turns the jboolean into a C++ bool, so any nonzero byte counts as
    // enabled.
    runNative(env, [&] { objectOf<Material>(material).setVertexColorTrackingEnable(enable != 0); });
}
