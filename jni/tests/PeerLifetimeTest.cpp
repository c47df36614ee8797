// What Java cannot see of peers and handles, checked inside a real VM through the built
// library: the count the cells share with the engine, and the release of a peer reference by
// an engine object whose last owner is a thread the VM does not know.
#include "EmbeddedJvm.h"

#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/Object3D.h"

#include <gtest/gtest.h>
#include <jvmti.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace scenebridge_test;
using ombrix_m3g::Object3D;
using ombrix_m3g::ObjectHandle;

namespace {

// Records every DeleteWeakGlobalRef the VM serves, with the thread it came from, and counts
// the DeleteLocalRef calls.
struct Deletions {
    std::mutex mutex;
    std::vector<std::thread::id> threads;
    std::atomic<long> localRefs{0};
    void(JNICALL* originalWeak)(JNIEnv*, jweak) = nullptr;
    void(JNICALL* originalLocal)(JNIEnv*, jobject) = nullptr;
};
Deletions g_deletions;

void JNICALL recordingDeleteWeakGlobalRef(JNIEnv* env, jweak ref)
{
    {
        std::lock_guard<std::mutex> lock(g_deletions.mutex);
        g_deletions.threads.push_back(std::this_thread::get_id());
    }
    g_deletions.originalWeak(env, ref);
}

void JNICALL countingDeleteLocalRef(JNIEnv* env, jobject ref)
{
    ++g_deletions.localRefs;
    g_deletions.originalLocal(env, ref);
}

void recordDeletions()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        jvmtiEnv* ti = nullptr;
        ASSERT_EQ(JNI_OK, jvm()->GetEnv(reinterpret_cast<void**>(&ti), JVMTI_VERSION_1_2));
        jniNativeInterface* table = nullptr;
        ASSERT_EQ(JVMTI_ERROR_NONE, ti->GetJNIFunctionTable(&table));
        g_deletions.originalWeak = table->DeleteWeakGlobalRef;
        table->DeleteWeakGlobalRef = &recordingDeleteWeakGlobalRef;
        g_deletions.originalLocal = table->DeleteLocalRef;
        table->DeleteLocalRef = &countingDeleteLocalRef;
        ASSERT_EQ(JVMTI_ERROR_NONE, ti->SetJNIFunctionTable(table));
        ti->Deallocate(reinterpret_cast<unsigned char*>(table));
    });
}

const boost::shared_ptr<Object3D>& objectOfPeer(JNIEnv* env, jobject peer)
{
    return reinterpret_cast<ObjectHandle*>(static_cast<intptr_t>(handleOf(env, peer)))->object;
}

class PeerLifetime : public ::testing::Test {
protected:
    JNIEnv* env = jvmEnv();
    jobject world = nullptr;
    jlong worldHandle = 0;

    void SetUp() override
    {
        jobjectArray all = loadScene(env, "quad");
        ASSERT_EQ("", takeJavaException(env));
        world = env->GetObjectArrayElement(all, env->GetArrayLength(all) - 1);
        worldHandle = handleOf(env, world);
        env->DeleteLocalRef(all);
    }

    jobject find(jlong handle, int userID)
    {
        return callStaticObject(env, "Object3D", "findN", "(JI)Ljavax/microedition/m3g/Object3D;", handle, userID);
    }

    // A new engine object whose only owner on the Java side is its peer's cell.
    jobject duplicateOfMesh()
    {
        jobject mesh = find(worldHandle, 20);
        jobject copy = callStaticObject(env, "Object3D", "duplicateN", "(J)Ljavax/microedition/m3g/Object3D;",
                                        handleOf(env, mesh));
        env->DeleteLocalRef(mesh);
        return copy;
    }

    // Any native call: it deletes the cells the Cleaner has queued.
    void callIntoTheLibrary() { callStaticInt(env, "Object3D", "getUserIDN", "(J)I", worldHandle); }

    // Drops Java's only peer of `object` and waits until its cell is released, leaving
    // `object` as the engine object's last owner.
    void dropPeer(jobject peer, const boost::shared_ptr<Object3D>& object)
    {
        jweak watch = env->NewWeakGlobalRef(peer);
        env->DeleteLocalRef(peer);
        ASSERT_TRUE(collect(env, watch)) << "the peer is collected";
        env->DeleteWeakGlobalRef(watch);
        retryUntil([&] {
            callIntoTheLibrary();
            return object.use_count() == 1;
        });
        ASSERT_EQ(1, object.use_count()) << "the Cleaner released the cell";
    }

    // A new engine object whose peer Java has dropped, so that the caller holds its last
    // owner; the deletions are recorded from here on.
    boost::shared_ptr<Object3D> lastOwnerOfADroppedPeer()
    {
        recordDeletions();
        jobject copy = duplicateOfMesh();
        boost::shared_ptr<Object3D> lastOwner = objectOfPeer(env, copy);
        dropPeer(copy, lastOwner);
        std::lock_guard<std::mutex> lock(g_deletions.mutex);
        g_deletions.threads.clear();
        return lastOwner;
    }
};

TEST_F(PeerLifetime, CellsShareTheEngineObjectsCount)
{
    jobject mesh = find(worldHandle, 20);
    EXPECT_GT(uint64_t(handleOf(env, mesh)), 0xFFFFFFFFull) << "handles carry the whole 64-bit address";
    const boost::shared_ptr<Object3D>& object = objectOfPeer(env, mesh);
    EXPECT_EQ(2, object.use_count()) << "the world's child list and the peer's cell";
    jobject again = find(worldHandle, 20);
    EXPECT_TRUE(env->IsSameObject(mesh, again));
    EXPECT_EQ(2, object.use_count()) << "the same peer: no second cell";

    jobject copy = duplicateOfMesh();
    EXPECT_EQ(1, objectOfPeer(env, copy).use_count()) << "the duplicate's cell is its only owner";
    env->DeleteLocalRef(copy);
    env->DeleteLocalRef(again);
    env->DeleteLocalRef(mesh);
}

TEST_F(PeerLifetime, LastOwnerOnAnUnattachedThreadReleasesThePeerReferenceAndDetaches)
{
    boost::shared_ptr<Object3D> lastOwner = lastOwnerOfADroppedPeer();

    std::thread::id ownerThread;
    jint envAfter = JNI_OK;
    std::thread owner([&] {
        ownerThread = std::this_thread::get_id();
        lastOwner.reset();
        void* unused = nullptr;
        envAfter = jvm()->GetEnv(&unused, JNI_VERSION_1_6);
    });
    owner.join();
    std::lock_guard<std::mutex> lock(g_deletions.mutex);
    EXPECT_EQ(std::vector<std::thread::id>{ownerThread}, g_deletions.threads)
        << "the peer reference is released on the owner's thread";
    EXPECT_EQ(JNI_EDETACHED, envAfter) << "the thread it attached is detached again";
}

TEST_F(PeerLifetime, ThreadAlreadyAttachedStaysAttached)
{
    boost::shared_ptr<Object3D> lastOwner = lastOwnerOfADroppedPeer();

    jint envAfter = JNI_EDETACHED;
    std::thread owner([&] {
        void* attached = nullptr;
        ASSERT_EQ(JNI_OK, jvm()->AttachCurrentThread(&attached, nullptr));
        lastOwner.reset();
        void* unused = nullptr;
        envAfter = jvm()->GetEnv(&unused, JNI_VERSION_1_6);
        jvm()->DetachCurrentThread();
    });
    owner.join();
    EXPECT_EQ(JNI_OK, envAfter);
    std::lock_guard<std::mutex> lock(g_deletions.mutex);
    EXPECT_EQ(1u, g_deletions.threads.size());
}

// Loading thousands of objects makes a peer for each inside one native call: each local
// reference is deleted once stored, or the VM's local reference table overflows.
TEST_F(PeerLifetime, LoaderDeletesTheLocalReferenceOfEveryElement)
{
    recordDeletions();
    const long before = g_deletions.localRefs;
    jobjectArray all = loadScene(env, "crowd");
    ASSERT_EQ("", takeJavaException(env));
    EXPECT_EQ(3002, env->GetArrayLength(all));
    EXPECT_GE(g_deletions.localRefs - before, 3001);
    env->DeleteLocalRef(all);
}

// Releasing a handle (the Cleaner's thread calls destroyObject3DN) only queues it: the cell is
// deleted by the next call into the library, on the caller's thread.
TEST_F(PeerLifetime, ReleaseOnlyQueuesUntilTheNextCall)
{
    jobject copy = duplicateOfMesh();
    env->NewGlobalRef(copy); // kept for good: its Cleaner must not release the cell a second time
    const jlong handle = handleOf(env, copy);
    boost::shared_ptr<Object3D> object = objectOfPeer(env, copy);
    callStaticVoid(env, "Object3D", "destroyObject3DN", "(J)V", handle);
    EXPECT_EQ(2, object.use_count()) << "queued, not deleted";
    callIntoTheLibrary();
    EXPECT_EQ(1, object.use_count()) << "deleted by the next call";
    env->DeleteLocalRef(copy);
}

}
