/*
 * Forwards Java Texture2D calls to the engine Texture2D, resolved with objectOf, for its image,
 * filtering, wrapping and blending settings. Filter and wrapping modes are each set as a pair in
 * one call but read back one per getter. Replacing the image goes through changeReferences, as the
 * Sprite3D setters do. The current image returns to Java through javaPeer.
 */
#include "javax_microedition_m3g_Texture2D.h"

#include "Handles.h"
#include "NativeCall.h"
#include "Peers.h"

#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/Texture2D.h"

using namespace scenebridge;
using namespace ombrix_m3g;

JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_Texture2D_createTexture2DN(JNIEnv* env, jclass, jlong image)
{
    // A std::invalid_argument from create is paired with IllegalArgument, not with NullPointer as
    // in the Sprite3D constructor.
    return runNative(
        env, [&] { return newObjectHandle(Texture2D::create(handleTo<Image2D>(image))); },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_Texture2D_getImageN(JNIEnv* env, jclass, jlong texture)
{
    return runNative(env, [&] { return javaPeer(env, objectOf<Texture2D>(texture).getImage()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Texture2D_setImageN(JNIEnv* env, jclass, jlong texture, jlong image)
{
    runNative(
        env,
        [&] {
            // The engine setImage runs inside changeReferences with the texture handle, as every
            // image or appearance swap in these natives does.
            changeReferences(env, texture, [&] { objectOf<Texture2D>(texture).setImage(handleTo<Image2D>(image)); });
        },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Texture2D_getLevelFilterN(JNIEnv* env, jclass, jlong texture)
{
    return runNative(env, [&] { return jint(objectOf<Texture2D>(texture).getLevelFilter()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Texture2D_getImageFilterN(JNIEnv* env, jclass, jlong texture)
{
    return runNative(env, [&] { return jint(objectOf<Texture2D>(texture).getImageFilter()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Texture2D_setFilteringN(JNIEnv* env, jclass, jlong texture,
                                                                           jint levelFilter, jint imageFilter)
{
    // Both filters are passed together, and an engine std::invalid_argument becomes
    // IllegalArgument; setWrappingN and setBlendingN pass no mapping.
    runNative(
        env, [&] { objectOf<Texture2D>(texture).setFiltering(levelFilter, imageFilter); },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

// This native and getWrappingT lack the trailing N the other natives carry, so the Java native
// declarations must use exactly these names.
JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Texture2D_getWrappingS(JNIEnv* env, jclass, jlong texture)
{
    return runNative(env, [&] { return jint(objectOf<Texture2D>(texture).getWrappingS()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Texture2D_getWrappingT(JNIEnv* env, jclass, jlong texture)
{
    return runNative(env, [&] { return jint(objectOf<Texture2D>(texture).getWrappingT()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Texture2D_setWrappingN(JNIEnv* env, jclass, jlong texture,
                                                                          jint wrapS, jint wrapT)
{
    runNative(env, [&] { objectOf<Texture2D>(texture).setWrapping(wrapS, wrapT); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Texture2D_getBlendingN(JNIEnv* env, jclass, jlong texture)
{
    return runNative(env, [&] { return jint(objectOf<Texture2D>(texture).getBlending()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Texture2D_setBlendingN(JNIEnv* env, jclass, jlong texture, jint func)
{
    runNative(env, [&] { objectOf<Texture2D>(texture).setBlending(func); });
}

// The blend color crosses as one jint in each direction, the same form setBlendColorN takes as
// rgb.
JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Texture2D_getBlendColorN(JNIEnv* env, jclass, jlong texture)
{
    return runNative(env, [&] { return jint(objectOf<Texture2D>(texture).getBlendColor()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Texture2D_setBlendColorN(JNIEnv* env, jclass, jlong texture,
                                                                            jint rgb)
{
    runNative(env, [&] { objectOf<Texture2D>(texture).setBlendColor(rgb); });
}
