// Rendering the 1,000-mesh World into the library's window, frame by frame (bind, render,
// release with swap), from Java through the natives beside the same frame from C++. Both run in
// this process on the same engine and the same window: the Java VM is embedded, and the natives
// it calls are this binary's own, registered with the VM. The difference is the binding's cost.
// Needs an X display (the benchmark's CTest entry runs it under a private Xvfb).
#include "ThousandMeshWorld.h"

#include "RenderTarget.h"

#include "ombrix_m3g/Graphics3D.h"

#include <benchmark/benchmark.h>
#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

// The natives a frame needs, as the library exports them.
extern "C" {
// Their addresses are handed to RegisterNatives below, which binds the Java native methods to this
// binary's code.
JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_Graphics3D_getInstanceN(JNIEnv*, jclass);
JNIEXPORT void JNICALL Java_javax_microedition_m3g_Graphics3D_bindTargetN__JLjava_lang_Object_2(JNIEnv*, jclass, jlong,
                                                                                               jobject);
JNIEXPORT void JNICALL Java_javax_microedition_m3g_Graphics3D_releaseTargetN(JNIEnv*, jclass, jlong);
JNIEXPORT void JNICALL Java_javax_microedition_m3g_Graphics3D_renderN__JJ(JNIEnv*, jclass, jlong, jlong);
JNIEXPORT void JNICALL Java_javax_microedition_m3g_Object3D_setBackReference(JNIEnv*, jobject, jlong);
JNIEXPORT void JNICALL Java_javax_microedition_m3g_Object3D_destroyObject3DN(JNIEnv*, jclass, jlong);
}

namespace {

using namespace ombrix_m3g;

// Holds the state of the single embedded VM: the env of the thread that created it, the
// RenderFrames class and its frame method, and global references to the Graphics3D, the World's
// peer and the render target.
struct Vm {
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    jclass frames = nullptr;
    jmethodID frame = nullptr;
    jobject g3d = nullptr;
    jobject world = nullptr;
    jobject target = nullptr;
};

// Returns only when ok holds and no Java exception is pending. Otherwise it prints and clears the
// exception, then throws with what.
void check(JNIEnv* env, bool ok, const char* what)
{
    if (ok && !env->ExceptionCheck())
        return;
    env->ExceptionDescribe();
    throw std::runtime_error(what);
}

// FindClass loads the class through the VM's class path. The local reference is deleted because
// this thread is not inside a Java call, so its local references would otherwise pile up.
void registerNatives(JNIEnv* env, const char* className, std::vector<JNINativeMethod> methods)
{
    jclass cls = env->FindClass(className);
    check(env, cls != nullptr, className);
    check(env, env->RegisterNatives(cls, methods.data(), jint(methods.size())) == 0, "RegisterNatives");
    env->DeleteLocalRef(cls);
}

// jni.h declares the name and signature fields as char*, which is why the literals need the
// const_cast.
JNINativeMethod native(const char* name, const char* signature, void* function)
{
    return JNINativeMethod{const_cast<char*>(name), const_cast<char*>(signature), function};
}

Vm& vm()
{
    // The VM is made once and shared by both benchmarks, because one process can create only one
    // Java VM.
    static Vm v = [] {
        Vm made;
        std::string classPath = std::string("-Djava.class.path=") + OMBRIX_BENCH_CLASSPATH;
        std::string library = std::string("-Dombrix.scenebridge.library=") + OMBRIX_BENCH_LIBRARY;
        // The option strings point into the local std::strings above, which stay alive until
        // JNI_CreateJavaVM has returned.
        JavaVMOption options[] = {{&classPath[0], nullptr}, {&library[0], nullptr}};
        // There are two options, and ignoreUnrecognized is false, so an unknown option makes the
        // VM's creation fail.
        JavaVMInitArgs args{JNI_VERSION_10, 2, options, JNI_FALSE};
        void* env = nullptr;
        if (JNI_CreateJavaVM(&made.vm, &env, &args) != JNI_OK)
            throw std::runtime_error("JNI_CreateJavaVM failed");
        made.env = static_cast<JNIEnv*>(env);
        JNIEnv* e = made.env;
        // The natives are registered before any Java method is called, so Java's calls reach these
        // functions.
        registerNatives(e, "javax/microedition/m3g/Graphics3D",
                        {native("getInstanceN", "()Ljavax/microedition/m3g/Graphics3D;",
                                reinterpret_cast<void*>(&Java_javax_microedition_m3g_Graphics3D_getInstanceN)),
                         native("bindTargetN", "(JLjava/lang/Object;)V",
                                reinterpret_cast<void*>(
                                    &Java_javax_microedition_m3g_Graphics3D_bindTargetN__JLjava_lang_Object_2)),
                         native("releaseTargetN", "(J)V",
                                reinterpret_cast<void*>(&Java_javax_microedition_m3g_Graphics3D_releaseTargetN)),
                         native("renderN", "(JJ)V",
                                reinterpret_cast<void*>(&Java_javax_microedition_m3g_Graphics3D_renderN__JJ))});
        registerNatives(e, "javax/microedition/m3g/Object3D",
                        {native("setBackReference", "(J)V",
                                reinterpret_cast<void*>(&Java_javax_microedition_m3g_Object3D_setBackReference)),
                         native("destroyObject3DN", "(J)V",
                                reinterpret_cast<void*>(&Java_javax_microedition_m3g_Object3D_destroyObject3DN))});
        jclass g3dClass = e->FindClass("javax/microedition/m3g/Graphics3D");
        check(e, g3dClass != nullptr, "Graphics3D");
        jmethodID getInstance = e->GetStaticMethodID(g3dClass, "getInstance", "()Ljavax/microedition/m3g/Graphics3D;");
        check(e, getInstance != nullptr, "getInstance");
        // A global reference keeps the object valid beyond this set-up, for every later frame.
        made.g3d = e->NewGlobalRef(e->CallStaticObjectMethod(g3dClass, getInstance));
        check(e, made.g3d != nullptr, "Graphics3D.getInstance");
        made.world = e->NewGlobalRef(ombrix_bench::thousandMeshWorld().world->getJavaPeer(e));
        check(e, made.world != nullptr, "the World's peer");
        // The Graphics3D object itself is what frame receives as the render target.
        made.target = made.g3d;
        made.frames = static_cast<jclass>(e->NewGlobalRef(e->FindClass("ombrix/bench/RenderFrames")));
        check(e, made.frames != nullptr, "RenderFrames");
        // frame takes a Graphics3D, a World and an Object, and returns nothing.
        made.frame = e->GetStaticMethodID(made.frames, "frame",
                                          "(Ljavax/microedition/m3g/Graphics3D;Ljavax/microedition/m3g/World;"
                                          "Ljava/lang/Object;)V");
        check(e, made.frame != nullptr, "RenderFrames.frame");
        return made;
    }();
    return v;
}

void javaFrame(Vm& v)
{
    // One call runs the whole frame in Java, and check with true then only tests for an exception
    // the frame threw.
    v.env->CallStaticVoidMethod(v.frames, v.frame, v.g3d, v.world, v.target);
    check(v.env, true, "a frame from Java");
}

void nativeFrame()
{
    // The frame in C++ binds the window target, renders the World, releases the target and then
    // presents.
    Graphics3D& g3d = *Graphics3D::getInstance();
    g3d.bindTarget(scenebridge::bindRenderTarget(scenebridge::BindForm::TargetOnly));
    g3d.render(ombrix_bench::thousandMeshWorld().world);
    g3d.releaseTarget();
    scenebridge::presentRenderTarget();
}

// The first frames compile the rasteriser's shaders; keep them out of the measurement.
const int WARM_UP_FRAMES = 5;

void BM_FrameFromCpp(benchmark::State& state)
{
    Vm& v = vm();
    // In both benchmarks the warm-up frames go through Java and run before the timed loop.
    for (int i = 0; i < WARM_UP_FRAMES; ++i)
        javaFrame(v);
    for (auto _ : state)
        nativeFrame();
}

void BM_FrameFromJava(benchmark::State& state)
{
    Vm& v = vm();
    for (int i = 0; i < WARM_UP_FRAMES; ++i)
        javaFrame(v);
    for (auto _ : state)
        javaFrame(v);
}

// Registration order puts the C++ frame first, so its warm-up is the one that pays for shader
// compilation.
BENCHMARK(BM_FrameFromCpp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameFromJava)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
