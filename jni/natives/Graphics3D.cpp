/*
 * Bridges Java Graphics3D calls to the engine's Graphics3D, which is reached through a jlong
 * handle. Binding goes through bindTarget. It settles a target left by an ended or abandoned
 * holder, gets a surface from bindRenderTarget, and binds the engine to it. It then records the
 * Java target and the binding thread as global references. releaseTargetN undoes both steps and
 * presents the target. Calls that draw, or that change the viewport or depth range, go through
 * drawingGraphics, which checks the caller first. Camera and light changes run inside
 * changeCameraAndLights so the Java peer's links follow the engine.
 */
#include "javax_microedition_m3g_Graphics3D.h"

#include "Handles.h"
#include "LocalRef.h"
#include "NativeCall.h"
#include "Peers.h"
#include "RenderTarget.h"

#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/Background.h"
#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/Graphics3D.h"
#include "ombrix_m3g/IndexBuffer.h"
#include "ombrix_m3g/Light.h"
#include "ombrix_m3g/Node.h"
#include "ombrix_m3g/Transform.h"
#include "ombrix_m3g/VertexBuffer.h"
#include "ombrix_m3g/World.h"

#include <string>

using namespace scenebridge;
using namespace ombrix_m3g;

namespace {

// Turns the jlong handle into the engine object with no use check. Getters and binding use it.
Graphics3D& graphics(jlong g)
{
    return *handleToPointer<Graphics3D>(g);
}

// For the calls that draw into the bound target or change it: only its holder may make them.
Graphics3D& drawingGraphics(jlong g)
{
    // The check runs before the handle is resolved, so it comes ahead of any engine call.
    checkRenderTargetUse();
    return graphics(g);
}

// The Java object passed to the last bind, and the Java thread that bound it, held while a
// target is bound.
jobject g_boundTarget = nullptr;
// Both are global references, so they outlive the native call that created them. forgetBoundTarget
// deletes them.
jobject g_bindingThread = nullptr;

void forgetBoundTarget(JNIEnv* env)
{
    // Deletes each held reference at most once and leaves both null. With nothing held, both are
    // simply left null.
    for (jobject* held : {&g_boundTarget, &g_bindingThread}) {
        if (*held != nullptr)
            env->DeleteGlobalRef(*held);
        *held = nullptr;
    }
}

// java.lang.Thread and the two of its methods that a bind calls, looked up once.
struct ThreadMethods {
    jclass thread;
    jmethodID currentThread;
    jmethodID isAlive;
};

ThreadMethods lookUpThreadMethods(JNIEnv* env)
{
    ThreadMethods found;
    found.thread = globalClass(env, "java/lang/Thread");
    found.currentThread = env->GetStaticMethodID(found.thread, "currentThread", "()Ljava/lang/Thread;");
    // Checked after each lookup, so a failed lookup stops before the next one runs.
    stopIfPending(env);
    found.isAlive = env->GetMethodID(found.thread, "isAlive", "()Z");
    stopIfPending(env);
    return found;
}

const ThreadMethods& threadMethods(JNIEnv* env)
{
    // A function-local static, so the lookup runs only on the first call. If the lookup leaves by
    // an exception, C++ runs it again on the next call.
    static const ThreadMethods found = lookUpThreadMethods(env);
    return found;
}

jobject currentJavaThread(JNIEnv* env)
{
    const ThreadMethods& methods = threadMethods(env);
    // Returns a local reference. bindTarget turns it into a global reference and deletes the local
    // one.
    jobject thread = env->CallStaticObjectMethod(methods.thread, methods.currentThread);
    stopIfPending(env);
    return thread;
}

// A thread that ended holding the target lets go of it as its native side finishes, which
// may come a little after Java sees it end: a bind from another thread waits for that.
void awaitAnEndedHolder(JNIEnv* env)
{
    // With no recorded holder there is nothing to wait for.
    if (g_bindingThread == nullptr)
        return;
    // Asks Java whether the recorded binding thread still runs. A live holder causes no wait.
    const bool ended = env->CallBooleanMethod(g_bindingThread, threadMethods(env).isAlive) == JNI_FALSE;
    stopIfPending(env);
    // Waits only for a holder that has ended, passing 2000 as the limit to awaitRenderTargetLetGo.
    if (ended)
        awaitRenderTargetLetGo(2000);
}

void bindTarget(JNIEnv* env, jlong g, jobject target, BindForm form, bool depthBuffer, jint hints)
{
    Graphics3D& g3d = graphics(g);
    awaitAnEndedHolder(env);
    // A target abandoned by its holder is released from the engine, and its Java references are
    // dropped, before the new bind.
    if (takeAbandonedRenderTarget()) {
        g3d.releaseTarget();
        forgetBoundTarget(env);
    }
    // The surface is obtained before the engine bind. The form then selects which engine overload
    // runs below.
    void* surface = bindRenderTarget(form);
    // Read before the engine call, so the catch knows whether the engine was already bound when
    // the failure happened.
    const bool wasBound = g3d.getTarget() != nullptr;
    try {
        if (form == BindForm::TargetOnly)
            g3d.bindTarget(surface);
        else
            g3d.bindTarget(surface, depthBuffer, hints);
    } catch (...) {
        // A refused bind must not keep the context from the next thread that binds.
        if (!wasBound)
            dropRenderTarget();
        throw;
    }
    // The previous Java references are replaced only after the engine accepts the bind, so a
    // failed bind keeps the old ones.
    forgetBoundTarget(env);
    g_boundTarget = env->NewGlobalRef(target);
    jobject thread = currentJavaThread(env);
    // Recorded so that a later bind from another thread can ask whether this thread has ended.
    g_bindingThread = env->NewGlobalRef(thread);
    env->DeleteLocalRef(thread);
}

// Changes the camera or lights, and the Java object's links to them with it: when Java cannot
// make room, the camera and lights stay as they were.
template <class Change>
void changeCameraAndLights(JNIEnv* env, jlong g, Change&& change)
{
    // The peer arrives as a local reference held by LocalRef. A null peer with a Java exception
    // pending stops the call before anything changes.
    LocalRef peer(env, graphics(g).getJavaPeer(env));
    if (peer.get() == nullptr)
        stopIfPending(env);
    // The room is made before change runs, so a failure to make it leaves the engine's camera and
    // lights untouched.
    CameraAndLightsRoom room(env, peer.get(), graphics(g));
    change();
    // Commit runs only when change returns normally. An exception thrown by change skips it.
    room.commit();
}

bool isBooleanProperty(const std::string& key)
{
    // Keys listed here go to Java through the boolean addProp overload, and every other key uses
    // the int overload. Matching is exact and case-sensitive.
    static const char* const booleans[] = {"supportAntialiasing", "supportTrueColor", "supportDithering",
                                           "supportMipmapping", "supportPerspectiveCorrection",
                                           "supportLocalCameraLighting"};
    for (const char* name : booleans)
        if (key == name)
            return true;
    return false;
}

}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_Graphics3D_getInstanceN(JNIEnv* env, jclass)
{
    return runNative(env, [&] {
        // Returns the Java peer of the instance that getInstance returns. A null peer stops the
        // call with the pending Java exception.
        jobject peer = Graphics3D::getInstance()->getJavaPeer(env);
        if (peer == nullptr)
            stopIfPending(env);
        return peer;
    });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Graphics3D_initPropsN(JNIEnv* env, jclass cls)
{
    runNative(env, [&] {
        const auto& properties = Graphics3D::getProperties();
        // With no properties, the addProp methods are never looked up.
        if (properties.empty())
            return;
        // The two addProp overloads are told apart by JNI signature: (String, int) and (String,
        // boolean).
        jmethodID addInt = env->GetStaticMethodID(cls, "addProp", "(Ljava/lang/String;I)V");
        stopIfPending(env);
        jmethodID addBoolean = env->GetStaticMethodID(cls, "addProp", "(Ljava/lang/String;Z)V");
        stopIfPending(env);
        for (const auto& property : properties) {
            jstring key = env->NewStringUTF(property.first.c_str());
            stopIfPending(env);
            // A boolean property becomes true for any nonzero value; for example, a value of 2 for
            // supportDithering arrives as true.
            if (isBooleanProperty(property.first))
                env->CallStaticVoidMethod(cls, addBoolean, key, jboolean(property.second != 0));
            else
                env->CallStaticVoidMethod(cls, addInt, key, jint(property.second));
            // The key is deleted before the pending check, so a failing addProp does not leak it.
            // Local references therefore do not pile up over the loop.
            env->DeleteLocalRef(key);
            stopIfPending(env);
        }
    });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Graphics3D_bindTargetN__JLjava_lang_Object_2(JNIEnv* env, jclass,
                                                                                               jlong g, jobject target)
{
    // The one-argument bind uses TargetOnly; true and 0 fill the depth and hints parameters, which
    // that form does not pass to the engine.
    runNative(env, [&] { bindTarget(env, g, target, BindForm::TargetOnly, true, 0); },
              as<std::invalid_argument>(java_exception::IllegalArgument),
              as<std::runtime_error>(java_exception::IllegalState));
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Graphics3D_bindTargetN__JLjava_lang_Object_2ZI(
    JNIEnv* env, jclass, jlong g, jobject target, jboolean depthBuffer, jint hints)
{
    runNative(env, [&] { bindTarget(env, g, target, BindForm::DepthAndHints, depthBuffer != 0, hints); },
              as<std::invalid_argument>(java_exception::IllegalArgument),
              as<std::runtime_error>(java_exception::IllegalState));
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Graphics3D_releaseTargetN(JNIEnv* env, jclass, jlong g)
{
    runNative(
        env,
        [&] {
            // The release check runs first, so a refused caller leaves the engine bound and the
            // Java references in place.
            checkRenderTargetRelease();
            graphics(g).releaseTarget();
            forgetBoundTarget(env);
            // The surface is presented only after the engine has let go of it and the references
            // have been dropped.
            presentRenderTarget();
        },
        as<std::runtime_error>(java_exception::IllegalState));
}

// The Java object of the last bind while a target is bound, else null; never an engine address.
JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_Graphics3D_getTargetN(JNIEnv* env, jclass, jlong g)
{
    return runNative(env, [&]() -> jobject {
        // Both must be set: an engine target with no recorded Java object still yields null.
        if (graphics(g).getTarget() == nullptr || g_boundTarget == nullptr)
            return nullptr;
        // Returns a fresh local reference, so Java gets its own reference while the global one
        // stays held here.
        return env->NewLocalRef(g_boundTarget);
    });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Graphics3D_getHintsN(JNIEnv* env, jclass, jlong g)
{
    // Getters use graphics rather than drawingGraphics, so they skip the use check.
    return runNative(env, [&] { return jint(graphics(g).getHints()); });
}

JNIEXPORT jboolean JNICALL Java_javax_microedition_m3g_Graphics3D_isDepthBufferEnabledN(JNIEnv* env, jclass, jlong g)
{
    return runNative(env, [&] { return jboolean(graphics(g).isDepthBufferEnabled()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Graphics3D_setViewportN(JNIEnv* env, jclass, jlong g, jint x, jint y,
                                                                           jint width, jint height)
{
    runNative(
        env, [&] { drawingGraphics(g).setViewport(x, y, width, height); },
        as<std::invalid_argument>(java_exception::IllegalArgument),
        as<std::runtime_error>(java_exception::IllegalState));
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Graphics3D_getViewportXN(JNIEnv* env, jclass, jlong g)
{
    return runNative(env, [&] { return jint(graphics(g).getViewportX()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Graphics3D_getViewportYN(JNIEnv* env, jclass, jlong g)
{
    return runNative(env, [&] { return jint(graphics(g).getViewportY()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Graphics3D_getViewportWidthN(JNIEnv* env, jclass, jlong g)
{
    return runNative(env, [&] { return jint(graphics(g).getViewportWidth()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Graphics3D_getViewportHeightN(JNIEnv* env, jclass, jlong g)
{
    return runNative(env, [&] { return jint(graphics(g).getViewportHeight()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Graphics3D_setDepthRangeN(JNIEnv* env, jclass, jlong g, jfloat near,
                                                                             jfloat far)
{
    runNative(
        env, [&] { drawingGraphics(g).setDepthRange(near, far); },
        as<std::invalid_argument>(java_exception::IllegalArgument),
        as<std::runtime_error>(java_exception::IllegalState));
}

JNIEXPORT jfloat JNICALL Java_javax_microedition_m3g_Graphics3D_getDepthRangeNearN(JNIEnv* env, jclass, jlong g)
{
    return runNative(env, [&] { return jfloat(graphics(g).getDepthRangeNear()); });
}

JNIEXPORT jfloat JNICALL Java_javax_microedition_m3g_Graphics3D_getDepthRangeFarN(JNIEnv* env, jclass, jlong g)
{
    return runNative(env, [&] { return jfloat(graphics(g).getDepthRangeFar()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Graphics3D_clearN(JNIEnv* env, jclass, jlong g, jlong background)
{
    // Clearing counts as drawing, so it takes the use check just as render does.
    runNative(
        env, [&] { drawingGraphics(g).clear(handleTo<Background>(background)); },
        as<std::invalid_argument>(java_exception::IllegalArgument),
        as<std::runtime_error>(java_exception::IllegalState));
}

// Shared by all four render forms. std::underflow_error is itself a std::runtime_error, and it is
// listed ahead of the runtime_error clause that maps to IllegalStateException.
#define RENDER_CLAUSES                                                                              \
    as<std::invalid_argument>(java_exception::IllegalArgument),                                     \
        as<std::underflow_error>(java_exception::Arithmetic),                                       \
        as<std::runtime_error>(java_exception::IllegalState)

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Graphics3D_renderN__JJ(JNIEnv* env, jclass, jlong g, jlong world)
{
    runNative(
        env, [&] { drawingGraphics(g).render(handleTo<World>(world)); }, RENDER_CLAUSES);
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Graphics3D_renderN__JJJ(JNIEnv* env, jclass, jlong g, jlong node,
                                                                           jlong transform)
{
    runNative(
        env, [&] { drawingGraphics(g).render(handleTo<Node>(node), ownedObjectOf<Transform>(transform)); },
        RENDER_CLAUSES);
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Graphics3D_renderN__JJJJJ(JNIEnv* env, jclass, jlong g,
                                                                             jlong vertices, jlong triangles,
                                                                             jlong appearance, jlong transform)
{
    runNative(
        env,
        [&] {
            // The form without a scope passes -1 as the scope, while the form below passes the
            // caller's scope.
            drawingGraphics(g).render(handleTo<VertexBuffer>(vertices), handleTo<IndexBuffer>(triangles),
                                      handleTo<Appearance>(appearance), ownedObjectOf<Transform>(transform), -1);
        },
        RENDER_CLAUSES);
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Graphics3D_renderN__JJJJJI(JNIEnv* env, jclass, jlong g,
                                                                              jlong vertices, jlong triangles,
                                                                              jlong appearance, jlong transform,
                                                                              jint scope)
{
    runNative(
        env,
        [&] {
            drawingGraphics(g).render(handleTo<VertexBuffer>(vertices), handleTo<IndexBuffer>(triangles),
                                      handleTo<Appearance>(appearance), ownedObjectOf<Transform>(transform), scope);
        },
        RENDER_CLAUSES);
}

#undef RENDER_CLAUSES

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Graphics3D_setCameraN(JNIEnv* env, jclass, jlong g, jlong camera,
                                                                         jlong transform)
{
    // Only a std::underflow_error from the engine is mapped here, to ArithmeticException.
    runNative(
        env,
        [&] {
            changeCameraAndLights(env, g, [&] {
                graphics(g).setCamera(handleTo<Camera>(camera), ownedObjectOf<Transform>(transform));
            });
        },
        as<std::underflow_error>(java_exception::Arithmetic));
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_Graphics3D_getCameraN(JNIEnv* env, jclass, jlong g,
                                                                            jlong transform)
{
    return runNative(env, [&] { return javaPeer(env, graphics(g).getCamera(ownedObjectOf<Transform>(transform))); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Graphics3D_addLightN(JNIEnv* env, jclass, jlong g, jlong light,
                                                                        jlong transform)
{
    // An engine std::invalid_argument reaches Java as NullPointerException here, not as
    // IllegalArgumentException.
    return runNative(
        env,
        [&] {
            // index is written inside the change lambda and read after changeCameraAndLights
            // returns, so it holds the engine's index only when the change actually ran.
            int index = 0;
            changeCameraAndLights(env, g, [&] {
                index = graphics(g).addLight(handleTo<Light>(light), ownedObjectOf<Transform>(transform));
            });
            return jint(index);
        },
        as<std::invalid_argument>(java_exception::NullPointer));
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Graphics3D_setLightN(JNIEnv* env, jclass, jlong g, jint index,
                                                                        jlong light, jlong transform)
{
    // A std::out_of_range for a bad index becomes IndexOutOfBoundsException.
    runNative(
        env,
        [&] {
            changeCameraAndLights(env, g, [&] {
                graphics(g).setLight(index, handleTo<Light>(light), ownedObjectOf<Transform>(transform));
            });
        },
        as<std::out_of_range>(java_exception::IndexOutOfBounds));
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_Graphics3D_getLightN(JNIEnv* env, jclass, jlong g, jint index,
                                                                           jlong transform)
{
    return runNative(
        env, [&] { return javaPeer(env, graphics(g).getLight(index, ownedObjectOf<Transform>(transform))); },
        as<std::out_of_range>(java_exception::IndexOutOfBounds));
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Graphics3D_getLightCountN(JNIEnv* env, jclass, jlong g)
{
    return runNative(env, [&] { return jint(graphics(g).getLightCount()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Graphics3D_resetLightsN(JNIEnv* env, jclass, jlong g)
{
    runNative(env, [&] {
        // Resetting also goes through the room, so the Java links are updated in the same guarded
        // step as the engine's lights.
        changeCameraAndLights(env, g, [&] { graphics(g).resetLights(); });
    });
}
