/*
 * Forwards Java Sprite3D calls to the engine Sprite3D, which self resolves from its jlong handle.
 * The setters that swap the image or the appearance run inside changeReferences with the sprite
 * handle. setCrop and the getters call the engine directly. Getters for referenced objects return
 * Java peers through javaPeer, and the crop values come back one jint per call.
 */
#include "javax_microedition_m3g_Sprite3D.h"

#include "Handles.h"
#include "NativeCall.h"
#include "Peers.h"

#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/Sprite3D.h"

using namespace scenebridge;
using ombrix_m3g::Appearance;
using ombrix_m3g::Image2D;
using ombrix_m3g::Sprite3D;

namespace {

Sprite3D& self(jlong s)
{
    return objectOf<Sprite3D>(s);
}
}

JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_Sprite3D_createSprite3DN(JNIEnv* env, jclass, jboolean scaled,
                                                                             jlong image, jlong appearance)
{
    return runNative(
        env,
        [&] {
            // scaled != 0 turns any nonzero jboolean into true. The pairing of
            // std::invalid_argument with NullPointer is shared with setImageN.
            return newObjectHandle(
                Sprite3D::create(scaled != 0, handleTo<Image2D>(image), handleTo<Appearance>(appearance)));
        },
        as<std::invalid_argument>(java_exception::NullPointer));
}

JNIEXPORT jboolean JNICALL Java_javax_microedition_m3g_Sprite3D_isScaledN(JNIEnv* env, jclass, jlong s)
{
    return runNative(env, [&] { return jboolean(self(s).isScaled()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Sprite3D_setImageN(JNIEnv* env, jclass, jlong s, jlong image)
{
    // setImageN pairs std::invalid_argument with NullPointer, whereas setAppearanceN passes no
    // mapping at all.
    runNative(
        env, [&] { changeReferences(env, s, [&] { self(s).setImage(handleTo<Image2D>(image)); }); },
        as<std::invalid_argument>(java_exception::NullPointer));
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_Sprite3D_getImageN(JNIEnv* env, jclass, jlong s)
{
    return runNative(env, [&] { return javaPeer(env, self(s).getImage()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Sprite3D_setAppearanceN(JNIEnv* env, jclass, jlong s,
                                                                           jlong appearance)
{
    runNative(env, [&] { changeReferences(env, s, [&] { self(s).setAppearance(handleTo<Appearance>(appearance)); }); });
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_Sprite3D_getAppearanceN(JNIEnv* env, jclass, jlong s)
{
    return runNative(env, [&] { return javaPeer(env, self(s).getAppearance()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Sprite3D_setCropN(JNIEnv* env, jclass, jlong s, jint x, jint y,
                                                                     jint width, jint height)
{
    // The four crop values go to the engine in one call, and its std::invalid_argument becomes
    // IllegalArgument. The getters below read each value back separately.
    runNative(env, [&] { self(s).setCrop(x, y, width, height); },
              as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Sprite3D_getCropXN(JNIEnv* env, jclass, jlong s)
{
    return runNative(env, [&] { return jint(self(s).getCropX()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Sprite3D_getCropYN(JNIEnv* env, jclass, jlong s)
{
    return runNative(env, [&] { return jint(self(s).getCropY()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Sprite3D_getCropWidthN(JNIEnv* env, jclass, jlong s)
{
    return runNative(env, [&] { return jint(self(s).getCropWidth()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Sprite3D_getCropHeightN(JNIEnv* env, jclass, jlong s)
{
    return runNative(env, [&] { return jint(self(s).getCropHeight()); });
}
