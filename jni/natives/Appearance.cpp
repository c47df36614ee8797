/*
 * JNI natives for the Java Appearance class, each resolving the jlong handle with
 * objectOf<Appearance> and forwarding to the engine inside runNative. Every setter that takes
 * another object's handle runs its change inside changeReferences keyed by the appearance handle.
 * The matching getters return Java peers of the engine's component objects through javaPeer. The
 * layer setter and both texture natives map std::out_of_range to java_exception::IndexOutOfBounds;
 * no other native here gives runNative a mapping.
 */
#include "javax_microedition_m3g_Appearance.h"

#include "Handles.h"
#include "NativeCall.h"
#include "Peers.h"

#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/CompositingMode.h"
#include "ombrix_m3g/Fog.h"
#include "ombrix_m3g/Material.h"
#include "ombrix_m3g/PolygonMode.h"
#include "ombrix_m3g/Texture2D.h"

using namespace scenebridge;
using namespace ombrix_m3g;

JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_Appearance_createAppearance(JNIEnv* env, jclass)
{
    // The engine appearance is created with no arguments and wrapped in a new handle for Java.
    return runNative(env, [&] { return newObjectHandle(Appearance::create()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Appearance_getLayerN(JNIEnv* env, jclass, jlong appearance)
{
    return runNative(env, [&] { return jint(objectOf<Appearance>(appearance).getLayer()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Appearance_setLayerN(JNIEnv* env, jclass, jlong appearance,
                                                                        jint layer)
{
    // A layer the engine rejects with std::out_of_range reaches runNative's mapping to
    // java_exception::IndexOutOfBounds.
    runNative(
        env, [&] { objectOf<Appearance>(appearance).setLayer(layer); },
        as<std::out_of_range>(java_exception::IndexOutOfBounds));
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_Appearance_getCompositingModeN(JNIEnv* env, jclass,
                                                                                     jlong appearance)
{
    // The engine's compositing mode is handed to javaPeer, which yields the Java object for it.
    return runNative(env, [&] { return javaPeer(env, objectOf<Appearance>(appearance).getCompositingMode()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Appearance_setCompositingModeN(JNIEnv* env, jclass, jlong appearance,
                                                                                  jlong mode)
{
    // The appearance handle, not the mode handle, is the one given to changeReferences; the same
    // holds for the fog, material, polygon mode and texture setters below.
    runNative(env, [&] {
        changeReferences(env, appearance,
                         [&] { objectOf<Appearance>(appearance).setCompositingMode(handleTo<CompositingMode>(mode)); });
    });
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_Appearance_getFogN(JNIEnv* env, jclass, jlong appearance)
{
    return runNative(env, [&] { return javaPeer(env, objectOf<Appearance>(appearance).getFog()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Appearance_setFogN(JNIEnv* env, jclass, jlong appearance, jlong fog)
{
    runNative(env, [&] {
        changeReferences(env, appearance, [&] { objectOf<Appearance>(appearance).setFog(handleTo<Fog>(fog)); });
    });
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_Appearance_getMaterialN(JNIEnv* env, jclass, jlong appearance)
{
    return runNative(env, [&] { return javaPeer(env, objectOf<Appearance>(appearance).getMaterial()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Appearance_setMaterialN(JNIEnv* env, jclass, jlong appearance,
                                                                           jlong material)
{
    runNative(env, [&] {
        changeReferences(env, appearance,
                         [&] { objectOf<Appearance>(appearance).setMaterial(handleTo<Material>(material)); });
    });
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_Appearance_getPolygonModeN(JNIEnv* env, jclass, jlong appearance)
{
    return runNative(env, [&] { return javaPeer(env, objectOf<Appearance>(appearance).getPolygonMode()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Appearance_setPolygonModeN(JNIEnv* env, jclass, jlong appearance,
                                                                              jlong mode)
{
    runNative(env, [&] {
        changeReferences(env, appearance,
                         [&] { objectOf<Appearance>(appearance).setPolygonMode(handleTo<PolygonMode>(mode)); });
    });
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_Appearance_getTextureN(JNIEnv* env, jclass, jlong appearance,
                                                                             jint index)
{
    // The texture unit index comes from Java unchecked here; an index the engine rejects with
    // std::out_of_range maps to java_exception::IndexOutOfBounds.
    return runNative(
        env, [&] { return javaPeer(env, objectOf<Appearance>(appearance).getTexture(index)); },
        as<std::out_of_range>(java_exception::IndexOutOfBounds));
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Appearance_setTextureN(JNIEnv* env, jclass, jlong appearance,
                                                                          jint index, jlong texture)
{
    // The mapping wraps the whole changeReferences call, so a std::out_of_range thrown by
    // setTexture inside the callback is still mapped to IndexOutOfBounds.
    runNative(
        env,
        [&] {
            changeReferences(env, appearance,
                             [&] { objectOf<Appearance>(appearance).setTexture(index, handleTo<Texture2D>(texture)); });
        },
        as<std::out_of_range>(java_exception::IndexOutOfBounds));
}
