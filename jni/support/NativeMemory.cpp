#include "NativeMemory.h"
#include "ExceptionBridge.h"
#include "PeerStrength.h"

#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/KeyframeSequence.h"
#include "ombrix_m3g/VertexArray.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace scenebridge {

namespace {

constexpr int64_t COLLECTION_BUDGET = int64_t(64) << 20;
constexpr int MAX_WAIT_MILLIS = 200;

std::atomic<int64_t> g_held{0};
// The least g_held was since the last collection asked for.
std::atomic<int64_t> g_low{0};
std::atomic<bool> g_collecting{false};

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

int64_t nativeBytesOf(const ombrix_m3g::Object3D& object)
{
    if (const auto* image = dynamic_cast<const ombrix_m3g::Image2D*>(&object))
        return int64_t(image->getWidth()) * image->getHeight() * image->getBytesPerPixel();
    if (const auto* array = dynamic_cast<const ombrix_m3g::VertexArray*>(&object))
        return int64_t(array->componentTotal()) * array->getComponentType();
    if (const auto* sequence = dynamic_cast<const ombrix_m3g::KeyframeSequence*>(&object))
        return int64_t(sequence->getKeyframeCount()) *
               int64_t(sizeof(std::vector<float>) + size_t(sequence->getComponentCount()) * sizeof(float));
    return 0;
}

void countHeldBytes(const ombrix_m3g::Object3D& object)
{
    g_held += nativeBytesOf(object);
}

void uncountHeldBytes(const ombrix_m3g::Object3D& object)
{
    const int64_t held = g_held -= nativeBytesOf(object);
    int64_t low = g_low.load();
    while (held < low && !g_low.compare_exchange_weak(low, held)) {
    }
}

void collectWhenOverBudget(JNIEnv* env)
{
    if (g_held.load() - g_low.load() < COLLECTION_BUDGET || g_collecting.exchange(true))
        return;
    struct Done {
        ~Done()
        {
            g_low = g_held.load();
            g_collecting = false;
        }
    } done;
    const uint64_t before = collectionsNoted();
    runSystemGc(env);
    for (int waited = 0; waited < MAX_WAIT_MILLIS && collectionsNoted() == before; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}
