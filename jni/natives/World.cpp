/*
 * Java natives for a World. They create a world, then set or get its background and its active
 * camera. Setters make the engine call inside changeReferences for the world's handle. Getters
 * return the Java peer of the engine object.
 */
#include "javax_microedition_m3g_World.h"

#include "Handles.h"
#include "NativeCall.h"
#include "Peers.h"

#include "ombrix_m3g/Background.h"
#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/World.h"

using namespace scenebridge;
using ombrix_m3g::Background;
using ombrix_m3g::Camera;
using ombrix_m3g::World;

namespace {

// This is objectOf<World> with no class test. The handle must be a World's cell.
World& self(jlong w)
{
    return objectOf<World>(w);
}
}

JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_World_createWorld(JNIEnv* env, jclass)
{
    return runNative(env, [&] { return newObjectHandle(World::create()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_World_setBackgroundN(JNIEnv* env, jclass, jlong w, jlong background)
{
    // No engine exception is mapped here, unlike setActiveCameraN.
    runNative(env, [&] { changeReferences(env, w, [&] { self(w).setBackground(handleTo<Background>(background)); }); });
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_World_getBackgroundN(JNIEnv* env, jclass, jlong w)
{
    return runNative(env, [&] { return javaPeer(env, self(w).getBackground()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_World_setActiveCameraN(JNIEnv* env, jclass, jlong w, jlong camera)
{
    runNative(
        env, [&] { changeReferences(env, w, [&] { self(w).setActiveCamera(handleTo<Camera>(camera)); }); },
        as<std::invalid_argument>(java_exception::NullPointer));
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_World_getActiveCameraN(JNIEnv* env, jclass, jlong w)
{
    return runNative(env, [&] { return javaPeer(env, self(w).getActiveCamera()); });
}
