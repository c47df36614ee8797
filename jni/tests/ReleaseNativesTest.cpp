// The release natives run on Java's Cleaner thread, where no C++ exception may surface: an
// allocation that fails while a handle is queued becomes OutOfMemoryError. A binary of its
// own, since it replaces the global operator new to make allocations fail on demand.
#include "EmbeddedJvm.h"
#include "ReplacedAllocation.h"

#include "javax_microedition_m3g_Object3D.h"
#include "javax_microedition_m3g_RayIntersection.h"
#include "javax_microedition_m3g_Transform.h"

#include <gtest/gtest.h>

#include <new>

namespace {

thread_local bool t_failAllocations = false;

void failWhenAsked()
{
    if (t_failAllocations)
        throw std::bad_alloc();
}

struct ReleaseNative {
    const char* name;
    void (*release)(JNIEnv*, jclass, jlong);
};

TEST(ReleaseNatives, AFailedAllocationBecomesOutOfMemoryError)
{
    const ReleaseNative natives[] = {
        {"Object3D.destroyObject3DN", &Java_javax_microedition_m3g_Object3D_destroyObject3DN},
        {"Transform.destroyTransformN", &Java_javax_microedition_m3g_Transform_destroyTransformN},
        {"RayIntersection.destroyRayIntersectionN",
         &Java_javax_microedition_m3g_RayIntersection_destroyRayIntersectionN},
    };
    JNIEnv* env = scenebridge_test::jvmEnv();
    ombrix_test::setAllocationObserver(&failWhenAsked);
    for (const ReleaseNative& native : natives) {
        SCOPED_TRACE(native.name);
        bool escaped = false;
        t_failAllocations = true;
        try {
            native.release(env, nullptr, 0x1000); // never queued, so never deleted
        } catch (...) {
            escaped = true;
        }
        t_failAllocations = false;
        EXPECT_FALSE(escaped) << "a C++ exception left the native";
        EXPECT_EQ("java.lang.OutOfMemoryError: out of native memory", scenebridge_test::takeJavaException(env));
    }
}

}
