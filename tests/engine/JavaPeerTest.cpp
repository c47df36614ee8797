/*
 * Tests how an engine object keeps its Java peer, using a fake JNI that logs each call as a string
 * and tracks live weak and global references. setBackReference stores the peer as a weak global
 * reference, asking for the VM only the first time. getJavaPeer returns a local reference to a
 * stored peer, or makes a new peer through createJavaPeer when none is stored or the stored one
 * was collected. Destruction and releaseJavaGlobalRef get an environment by calling GetEnv up to
 * three times, then attach the thread, and they detach only a thread they attached. The file is
 * built only under OMBRIX_M3G_DESKTOP.
 */
#include <gtest/gtest.h>

#include "ombrix_m3g/Variant.h"

#ifdef OMBRIX_M3G_DESKTOP

#include "FakeJni.h"
#include "TestObjects.h"

#include "ombrix_m3g/JavaGlobalRef.h"

#include <string>
#include <vector>

using ombrix_test::FakeJni;
using ombrix_test::TestObject;

namespace {

// Call logs are compared in order, so an extra or reordered JNI call fails a test.
typedef std::vector<std::string> Calls;

const std::string GET_ENV = "GetEnv 65537"; // JNI 1.1

// An object whose new peers are a given reference, so a test can tell where a peer came from.
class PeerObject : public TestObject {
public:
    // Construction goes through create, so init runs on every instance before use.
    static boost::shared_ptr<PeerObject> create(jobject madePeer)
    {
        boost::shared_ptr<PeerObject> object(new PeerObject(madePeer));
        object->init();
        return object;
    }

    // Counts each call and returns the same reference each time, so a test can tell a made peer
    // from a stored one.
    jobject createJavaPeer(JNIEnv*) override
    {
        ++peersMade;
        return m_madePeer;
    }

    int peersMade = 0;

private:
    explicit PeerObject(jobject madePeer) : m_madePeer(madePeer) {}
    jobject m_madePeer;
};

// The fake outlives every object of a test, whose destructors still call into it.
class JavaPeerTest : public ::testing::Test {
protected:
    FakeJni jni;

    // An object holding a peer, with the calls made so far forgotten.
    boost::shared_ptr<TestObject> objectWithPeer(jobject* peer = nullptr)
    {
        // The log is cleared at the end so that each test's expectations start after this setup.
        boost::shared_ptr<TestObject> object = TestObject::create();
        const jobject made = jni.newObject();
        object->setBackReference(jni.env(), made);
        if (peer)
            *peer = made;
        jni.calls.clear();
        return object;
    }
};

}

// The peer is held weakly, so that Java can collect it (and release its handle) while the
// engine object lives on.
TEST_F(JavaPeerTest, SetBackReferenceTakesVMOnceAndReplacesWeakRef)
{
    boost::shared_ptr<TestObject> object = TestObject::create();
    // The first call takes the VM and then a weak reference, and no strong one.
    const jobject first = object->setBackReference(jni.env(), jni.newObject());
    EXPECT_EQ((Calls{"GetJavaVM", "NewWeakGlobalRef"}), jni.calls);
    EXPECT_EQ(std::vector<jobject>{first}, jni.liveWeakRefs);
    EXPECT_TRUE(jni.liveGlobalRefs.empty()) << "no strong reference keeps the peer alive";

    jni.calls.clear();
    // On a second call the VM is already held, so only the old weak reference is deleted and a new
    // one made.
    const jobject second = object->setBackReference(jni.env(), jni.newObject());
    EXPECT_EQ((Calls{"DeleteWeakGlobalRef", "NewWeakGlobalRef"}), jni.calls);
    EXPECT_NE(first, second);
    EXPECT_EQ(std::vector<jobject>{second}, jni.liveWeakRefs) << "the first weak ref is gone";

    jni.calls.clear();
    object.reset();
    // The destructor asks for an environment, then deletes the weak reference.
    EXPECT_EQ((Calls{GET_ENV, "DeleteWeakGlobalRef"}), jni.calls);
    EXPECT_TRUE(jni.liveWeakRefs.empty());
}

TEST_F(JavaPeerTest, CollectedPeerIsForgottenAndANewOneMade)
{
    const jobject made = jni.newObject();
    boost::shared_ptr<PeerObject> object = PeerObject::create(made);
    const jobject old = jni.newObject();
    object->setBackReference(jni.env(), old);
    // Marking the stored peer as collected in the fake makes getJavaPeer treat it as gone.
    jni.collected.push_back(old);
    jni.calls.clear();

    EXPECT_EQ(made, object->getJavaPeer(jni.env()));
    // The new peer comes from createJavaPeer, which makes no JNI call, so only the check and the
    // deletion are logged.
    EXPECT_EQ((Calls{"NewLocalRef", "DeleteWeakGlobalRef"}), jni.calls);
    EXPECT_EQ(1, object->peersMade);
    EXPECT_TRUE(jni.liveWeakRefs.empty());
}

TEST_F(JavaPeerTest, ForgetJavaPeerOnlyDropsTheLinkOfItsOwnCell)
{
    const jobject made = jni.newObject();
    boost::shared_ptr<PeerObject> object = PeerObject::create(made);
    const jobject peer = jni.newObject();
    // The two ints serve only as distinct addresses that identify cells.
    int cell = 0;
    int otherCell = 0;
    object->setBackReference(jni.env(), peer, &cell);

    // A release naming another cell, or no cell at all, must leave the link.
    object->forgetJavaPeer(jni.env(), &otherCell);
    EXPECT_EQ(peer, object->getJavaPeer(jni.env())) << "another cell's release keeps the link";
    object->forgetJavaPeer(jni.env(), nullptr);
    EXPECT_EQ(peer, object->getJavaPeer(jni.env()));

    jni.calls.clear();
    object->forgetJavaPeer(jni.env(), &cell);
    // Releasing through its own cell checks the peer with a local reference, frees that reference,
    // then deletes the weak reference.
    EXPECT_EQ((Calls{"NewLocalRef", "DeleteLocalRef", "DeleteWeakGlobalRef"}), jni.calls);
    EXPECT_TRUE(jni.liveWeakRefs.empty());
    EXPECT_EQ(made, object->getJavaPeer(jni.env())) << "a new peer, with a cell of its own";
    EXPECT_EQ(1, object->peersMade);
}

// A collected peer's link stays until the object dies (or a new peer replaces it), so the
// object's last owner releases it from whatever thread it runs on.
TEST_F(JavaPeerTest, ForgetJavaPeerLeavesTheLinkOfACollectedPeer)
{
    boost::shared_ptr<TestObject> object = TestObject::create();
    const jobject peer = jni.newObject();
    int cell = 0;
    object->setBackReference(jni.env(), peer, &cell);
    jni.collected.push_back(peer);
    // The peer was collected, so this release leaves the weak reference in place.
    object->forgetJavaPeer(jni.env(), &cell);
    EXPECT_EQ(1u, jni.liveWeakRefs.size());

    jni.calls.clear();
    // Three GetEnv failures make the destructor attach the thread.
    jni.getEnvFailures = 3;
    object.reset();
    EXPECT_EQ((Calls{GET_ENV, GET_ENV, GET_ENV, "AttachCurrentThread", "DeleteWeakGlobalRef", "DetachCurrentThread"}),
              jni.calls);
    EXPECT_TRUE(jni.liveWeakRefs.empty());
}

TEST_F(JavaPeerTest, GetJavaPeerReturnsLocalRefOfStoredPeer)
{
    const jobject made = jni.newObject();
    boost::shared_ptr<PeerObject> object = PeerObject::create(made);
    const jobject peer = jni.newObject();
    object->setBackReference(jni.env(), peer);
    jni.calls.clear();

    EXPECT_EQ(peer, object->getJavaPeer(jni.env()));
    EXPECT_EQ(Calls{"NewLocalRef"}, jni.calls);
    EXPECT_EQ(0, object->peersMade);
}

TEST_F(JavaPeerTest, GetJavaPeerWithoutPeerCreatesOne)
{
    const jobject made = jni.newObject();
    boost::shared_ptr<PeerObject> object = PeerObject::create(made);

    // A made peer is returned directly, with no reference taken.
    EXPECT_EQ(made, object->getJavaPeer(jni.env()));
    EXPECT_EQ(1, object->peersMade);
    EXPECT_TRUE(jni.calls.empty()) << "no reference is taken of a peer not stored";

    // Not stored by getJavaPeer itself: the next call creates again.
    EXPECT_EQ(made, object->getJavaPeer(jni.env()));
    EXPECT_EQ(2, object->peersMade);
}

TEST_F(JavaPeerTest, DestructorReleasesPeerFromAnyThread)
{
    struct Case {
        int getEnvFailures;
        bool attachSucceeds;
        Calls expected;
        bool refLeft;
    };
    const Case cases[] = {
        {0, true, {GET_ENV, "DeleteWeakGlobalRef"}, false},
        {1, true, {GET_ENV, GET_ENV, "DeleteWeakGlobalRef"}, false},
        {2, true, {GET_ENV, GET_ENV, GET_ENV, "DeleteWeakGlobalRef"}, false},
        {3, true, {GET_ENV, GET_ENV, GET_ENV, "AttachCurrentThread", "DeleteWeakGlobalRef", "DetachCurrentThread"}, false},
        {10, true, {GET_ENV, GET_ENV, GET_ENV, "AttachCurrentThread", "DeleteWeakGlobalRef", "DetachCurrentThread"}, false},
        // No environment to be had: the reference is left alone rather than deleted through none.
        {3, false, {GET_ENV, GET_ENV, GET_ENV, "AttachCurrentThread"}, true},
    };
    for (const Case& c : cases) {
        // Cleared so that a reference left by one case is not counted in the next.
        jni.liveWeakRefs.clear();
        boost::shared_ptr<TestObject> object = objectWithPeer();
        jni.getEnvFailures = c.getEnvFailures;
        jni.attachSucceeds = c.attachSucceeds;
        object.reset();
        EXPECT_EQ(c.expected, jni.calls) << "GetEnv failures " << c.getEnvFailures << ", attach "
                                         << c.attachSucceeds;
        EXPECT_EQ(c.refLeft ? 1u : 0u, jni.liveWeakRefs.size()) << "GetEnv failures " << c.getEnvFailures;
    }
}

TEST_F(JavaPeerTest, ObjectWithoutPeerMakesNoJniCallWhenDestroyed)
{
    boost::shared_ptr<PeerObject> object = PeerObject::create(jni.newObject());
    object->getJavaPeer(jni.env()); // a made peer is not stored
    jni.calls.clear();
    object.reset();
    EXPECT_TRUE(jni.calls.empty());
}

TEST_F(JavaPeerTest, DuplicateDoesNotTakeOverThePeer)
{
    boost::shared_ptr<TestObject> object = objectWithPeer();
    boost::shared_ptr<ombrix_m3g::Object3D> copy = object->duplicate();
    // The copy holds no stored peer, so asking for one returns null here.
    EXPECT_EQ(nullptr, copy->getJavaPeer(jni.env())) << "the copy makes its own peer";
    EXPECT_TRUE(jni.calls.empty());

    copy.reset();
    EXPECT_TRUE(jni.calls.empty()) << "the copy has no peer reference to release";
    EXPECT_EQ(1u, jni.liveWeakRefs.size());

    object.reset();
    EXPECT_EQ((Calls{GET_ENV, "DeleteWeakGlobalRef"}), jni.calls);
    EXPECT_TRUE(jni.liveWeakRefs.empty());
}

TEST_F(JavaPeerTest, ResetToDefaultsKeepsThePeer)
{
    jobject stored = nullptr;
    boost::shared_ptr<TestObject> object = objectWithPeer(&stored);
    object->resetToDefaults();
    EXPECT_EQ(stored, object->getJavaPeer(jni.env()));
}

TEST_F(JavaPeerTest, ReleaseWithoutVMOrRefDoesNothing)
{
    // A null VM or a null reference each return before any JNI call.
    ombrix_m3g::releaseJavaGlobalRef(nullptr, jni.newObject());
    ombrix_m3g::releaseJavaGlobalRef(jni.vm(), nullptr);
    EXPECT_TRUE(jni.calls.empty());
}

TEST_F(JavaPeerTest, ReleaseDetachesOnlyAThreadItAttached)
{
    jobject ref = jni.env()->NewGlobalRef(jni.newObject());
    jni.calls.clear();
    ombrix_m3g::releaseJavaGlobalRef(jni.vm(), ref);
    EXPECT_EQ((Calls{GET_ENV, "DeleteGlobalRef"}), jni.calls);

    ref = jni.env()->NewGlobalRef(jni.newObject());
    jni.calls.clear();
    // With GetEnv failing three times, release attaches, deletes, then detaches the thread it
    // attached.
    jni.getEnvFailures = 3;
    ombrix_m3g::releaseJavaGlobalRef(jni.vm(), ref);
    EXPECT_EQ((Calls{GET_ENV, GET_ENV, GET_ENV, "AttachCurrentThread", "DeleteGlobalRef", "DetachCurrentThread"}),
              jni.calls);
    EXPECT_TRUE(jni.liveGlobalRefs.empty());
}

#endif
