/*
 * JNI natives for the Java Background class, each resolving the jlong handle with
 * objectOf<Background> and calling the engine inside runNative. Colour, clear flags, image modes
 * and crop rectangle pass straight through. Integer results are narrowed to jint, and booleans
 * cross as jboolean in both directions. The image setter alone runs inside changeReferences keyed
 * by the background handle. Only setImage and setCrop give runNative a mapping, from
 * std::invalid_argument to java_exception::IllegalArgument.
 */
#include "javax_microedition_m3g_Background.h"

#include "Handles.h"
#include "NativeCall.h"
#include "Peers.h"

#include "ombrix_m3g/Background.h"
#include "ombrix_m3g/Image2D.h"

using namespace scenebridge;
using namespace ombrix_m3g;

JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_Background_createBackgroundN(JNIEnv* env, jclass)
{
    // A fresh engine background, wrapped in a new handle for Java.
    return runNative(env, [&] { return newObjectHandle(Background::create()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Background_getColorN(JNIEnv* env, jclass, jlong background)
{
    // The colour comes back as the engine's packed integer, narrowed to jint, matching the argb
    // form that setColorN takes.
    return runNative(env, [&] { return jint(objectOf<Background>(background).getColor()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Background_setColorN(JNIEnv* env, jclass, jlong background,
                                                                        jint argb)
{
    // The argb value reaches the engine unchanged, with no mapping for rejected values.
    runNative(env, [&] { objectOf<Background>(background).setColor(argb); });
}

JNIEXPORT jboolean JNICALL Java_javax_microedition_m3g_Background_isColorClearEnabledN(JNIEnv* env, jclass,
                                                                                       jlong background)
{
    // The engine's bool becomes a jboolean of 1 or 0.
    return runNative(env, [&] { return jboolean(objectOf<Background>(background).isColorClearEnabled()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Background_setColorClearEnableN(JNIEnv* env, jclass,
                                                                                   jlong background, jboolean enable)
{
    // Any nonzero jboolean counts as true, so both 1 and 255 enable colour clearing.
    runNative(env, [&] { objectOf<Background>(background).setColorClearEnable(enable != 0); });
}

JNIEXPORT jboolean JNICALL Java_javax_microedition_m3g_Background_isDepthClearEnabledN(JNIEnv* env, jclass,
                                                                                       jlong background)
{
    return runNative(env, [&] { return jboolean(objectOf<Background>(background).isDepthClearEnabled()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Background_setDepthClearEnableN(JNIEnv* env, jclass,
                                                                                   jlong background, jboolean enable)
{
    // The same nonzero test as the colour flag: only 0 disables the depth clear.
    runNative(env, [&] { objectOf<Background>(background).setDepthClearEnable(enable != 0); });
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_Background_getImageN(JNIEnv* env, jclass, jlong background)
{
    // The image is returned as its Java peer through javaPeer, mirroring how setImageN passes it
    // in by handle.
    return runNative(env, [&] { return javaPeer(env, objectOf<Background>(background).getImage()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Background_setImageN(JNIEnv* env, jclass, jlong background,
                                                                        jlong image)
{
    // A std::invalid_argument thrown by setImage inside the changeReferences callback is mapped to
    // java_exception::IllegalArgument, as the mapping covers the whole call.
    runNative(
        env,
        [&] {
            changeReferences(env, background,
                             [&] { objectOf<Background>(background).setImage(handleTo<Image2D>(image)); });
        },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Background_getImageModeXN(JNIEnv* env, jclass, jlong background)
{
    // The X and Y modes are read by separate natives, though setImageModeN sets both in one engine
    // call.
    return runNative(env, [&] { return jint(objectOf<Background>(background).getImageModeX()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Background_getImageModeYN(JNIEnv* env, jclass, jlong background)
{
    return runNative(env, [&] { return jint(objectOf<Background>(background).getImageModeY()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Background_setImageModeN(JNIEnv* env, jclass, jlong background,
                                                                            jint modeX, jint modeY)
{
    // Both modes go to the engine together, and no exception type is mapped for them.
    runNative(env, [&] { objectOf<Background>(background).setImageMode(modeX, modeY); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Background_getCropXN(JNIEnv* env, jclass, jlong background)
{
    // The four crop getters each narrow one field of the engine's crop rectangle to jint.
    return runNative(env, [&] { return jint(objectOf<Background>(background).getCropX()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Background_getCropYN(JNIEnv* env, jclass, jlong background)
{
    return runNative(env, [&] { return jint(objectOf<Background>(background).getCropY()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Background_getCropWidthN(JNIEnv* env, jclass, jlong background)
{
    return runNative(env, [&] { return jint(objectOf<Background>(background).getCropWidth()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Background_getCropHeightN(JNIEnv* env, jclass, jlong background)
{
    return runNative(env, [&] { return jint(objectOf<Background>(background).getCropHeight()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Background_setCropN(JNIEnv* env, jclass, jlong background, jint x,
                                                                       jint y, jint width, jint height)
{
    // A crop rectangle the engine rejects with std::invalid_argument is mapped to
    // java_exception::IllegalArgument.
    runNative(
        env, [&] { objectOf<Background>(background).setCrop(x, y, width, height); },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}
