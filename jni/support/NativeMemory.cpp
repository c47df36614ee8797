#include "NativeMemory.h"
#include "ExceptionBridge.h"

#include "ombrix_m3g/AnimationController.h"
#include "ombrix_m3g/AnimationTrack.h"
#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/Background.h"
#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/CompositingMode.h"
#include "ombrix_m3g/Fog.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/KeyframeSequence.h"
#include "ombrix_m3g/Light.h"
#include "ombrix_m3g/Material.h"
#include "ombrix_m3g/Mesh.h"
#include "ombrix_m3g/MorphingMesh.h"
#include "ombrix_m3g/PolygonMode.h"
#include "ombrix_m3g/SkinnedMesh.h"
#include "ombrix_m3g/Sprite3D.h"
#include "ombrix_m3g/Texture2D.h"
#include "ombrix_m3g/TriangleStripArray.h"
#include "ombrix_m3g/VertexArray.h"
#include "ombrix_m3g/VertexBuffer.h"
#include "ombrix_m3g/World.h"

#include <algorithm>
#include <atomic>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace scenebridge {

namespace {

using namespace ombrix_m3g;

constexpr int64_t MIN_BUDGET = int64_t(64) << 20;

std::atomic<int64_t> g_held{0};
// The least g_held was since the last collection asked for.
std::atomic<int64_t> g_low{0};
// -1 not known yet, else whether the JVM ignores System.gc().
std::atomic<int> g_explicitCollectionDisabled{-1};

// The size of each class's own object; what it owns beyond that is added per class below.
int64_t classBytes(const Object3D& object)
{
    static const auto* sizes = new std::unordered_map<std::type_index, int64_t>{
        {typeid(AnimationController), sizeof(AnimationController)},
        {typeid(AnimationTrack), sizeof(AnimationTrack)},
        {typeid(Appearance), sizeof(Appearance)},
        {typeid(Background), sizeof(Background)},
        {typeid(Camera), sizeof(Camera)},
        {typeid(CompositingMode), sizeof(CompositingMode)},
        {typeid(Fog), sizeof(Fog)},
        {typeid(Group), sizeof(Group)},
        {typeid(Image2D), sizeof(Image2D)},
        {typeid(KeyframeSequence), sizeof(KeyframeSequence)},
        {typeid(Light), sizeof(Light)},
        {typeid(Material), sizeof(Material)},
        // A mesh draws a copy of its vertex buffer.
        {typeid(Mesh), sizeof(Mesh) + sizeof(VertexBuffer)},
        {typeid(MorphingMesh), sizeof(MorphingMesh) + 2 * sizeof(VertexBuffer)},
        {typeid(PolygonMode), sizeof(PolygonMode)},
        {typeid(SkinnedMesh), sizeof(SkinnedMesh) + 2 * sizeof(VertexBuffer)},
        {typeid(Sprite3D), sizeof(Sprite3D)},
        {typeid(Texture2D), sizeof(Texture2D)},
        {typeid(TriangleStripArray), sizeof(TriangleStripArray)},
        {typeid(VertexArray), sizeof(VertexArray)},
        {typeid(VertexBuffer), sizeof(VertexBuffer)},
        {typeid(World), sizeof(World)},
    };
    const auto found = sizes->find(typeid(object));
    return found != sizes->end() ? found->second : int64_t(sizeof(Object3D));
}

bool explicitCollectionDisabled(JNIEnv* env)
{
    int known = g_explicitCollectionDisabled.load();
    if (known >= 0)
        return known != 0;
    jclass library = env->FindClass("javax/microedition/m3g/NativeLibrary");
    stopIfPending(env);
    jmethodID ask = env->GetStaticMethodID(library, "explicitCollectionDisabled", "()Z");
    const bool disabled = ask != nullptr && env->CallStaticBooleanMethod(library, ask) != JNI_FALSE;
    env->DeleteLocalRef(library);
    stopIfPending(env);
    g_explicitCollectionDisabled = disabled ? 1 : 0;
    return disabled;
}

void runSystemGc(JNIEnv* env)
{
    jclass system = env->FindClass("java/lang/System");
    stopIfPending(env);
    jmethodID gc = env->GetStaticMethodID(system, "gc", "()V");
    if (gc != nullptr)
        env->CallStaticVoidMethod(system, gc);
    env->DeleteLocalRef(system);
    stopIfPending(env);
}

}

int64_t nativeBytesOf(const Object3D& object)
{
    int64_t bytes = classBytes(object);
    if (const auto* image = dynamic_cast<const Image2D*>(&object))
        bytes += int64_t(image->getWidth()) * image->getHeight() * image->getBytesPerPixel();
    else if (const auto* array = dynamic_cast<const VertexArray*>(&object))
        bytes += int64_t(array->componentTotal()) * array->getComponentType();
    else if (const auto* sequence = dynamic_cast<const KeyframeSequence*>(&object))
        bytes += int64_t(sequence->getKeyframeCount()) *
                 int64_t(sizeof(std::vector<float>) + 2 * sizeof(int) +
                         size_t(sequence->getComponentCount()) * sizeof(float));
    else if (const auto* indices = dynamic_cast<const IndexBuffer*>(&object))
        bytes += int64_t(indices->getIndexCount()) * int64_t(sizeof(int));
    return bytes;
}

void countHeldBytes(const Object3D& object)
{
    const int64_t held = g_held += nativeBytesOf(object);
    // The least held since the last collection asked for is what that collection left (or,
    // where it freed nothing yet, what was held when it was asked for).
    const int64_t low = g_low.load();
    if (held - low > std::max(MIN_BUDGET, low / 2 * 3))
        g_collectionDue.store(true, std::memory_order_relaxed);
}

void uncountHeldBytes(const Object3D& object)
{
    const int64_t held = g_held -= nativeBytesOf(object);
    int64_t low = g_low.load();
    while (held < low && !g_low.compare_exchange_weak(low, held)) {
    }
}

void collectWhenOverBudget(JNIEnv* env)
{
    if (!g_collectionDue.exchange(false))
        return; // another thread asks
    g_low = g_held.load();
    if (explicitCollectionDisabled(env))
        return;
    // Not waited for: the Cleaner hands over what the collection freed while this thread and
    // others go on, and the threads that call in next release it.
    runSystemGc(env);
}


}
