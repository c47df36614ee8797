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

typedef std::vector<std::string> Calls;

const std::string GET_ENV = "GetEnv 65537"; // JNI 1.1

// An object whose new peers are a given reference, so a test can tell where a peer came from.
class PeerObject : public TestObject {
public:
    static boost::shared_ptr<PeerObject> create(jobject madePeer)
    {
        boost::shared_ptr<PeerObject> object(new PeerObject(madePeer));
        object->init();
        return object;
    }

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
    boost::shared_ptr<TestObject> objectWithPeer(jobject* globalRef = nullptr)
    {
        boost::shared_ptr<TestObject> object = TestObject::create();
        jobject ref = object->setBackReference(jni.env(), jni.newObject());
        if (globalRef)
            *globalRef = ref;
        jni.calls.clear();
        return object;
    }
};

}

TEST_F(JavaPeerTest, SetBackReferenceTakesVMOnceAndReplacesGlobalRef)
{
    boost::shared_ptr<TestObject> object = TestObject::create();
    const jobject first = object->setBackReference(jni.env(), jni.newObject());
    EXPECT_EQ((Calls{"GetJavaVM", "NewGlobalRef"}), jni.calls);
    EXPECT_EQ(std::vector<jobject>{first}, jni.liveGlobalRefs);

    jni.calls.clear();
    const jobject second = object->setBackReference(jni.env(), jni.newObject());
    EXPECT_EQ((Calls{"DeleteGlobalRef", "NewGlobalRef"}), jni.calls);
    EXPECT_NE(first, second);
    EXPECT_EQ(std::vector<jobject>{second}, jni.liveGlobalRefs) << "the first global ref is gone";

    jni.calls.clear();
    object.reset();
    EXPECT_EQ((Calls{GET_ENV, "DeleteGlobalRef"}), jni.calls);
    EXPECT_TRUE(jni.liveGlobalRefs.empty());
}

TEST_F(JavaPeerTest, GetJavaPeerReturnsLocalRefOfStoredPeer)
{
    const jobject made = jni.newObject();
    boost::shared_ptr<PeerObject> object = PeerObject::create(made);
    const jobject stored = object->setBackReference(jni.env(), jni.newObject());
    jni.calls.clear();

    EXPECT_EQ(stored, object->getJavaPeer(jni.env()));
    EXPECT_EQ(Calls{"NewLocalRef"}, jni.calls);
    EXPECT_EQ(0, object->peersMade);
}

TEST_F(JavaPeerTest, GetJavaPeerWithoutPeerCreatesOne)
{
    const jobject made = jni.newObject();
    boost::shared_ptr<PeerObject> object = PeerObject::create(made);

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
        {0, true, {GET_ENV, "DeleteGlobalRef"}, false},
        {1, true, {GET_ENV, GET_ENV, "DeleteGlobalRef"}, false},
        {2, true, {GET_ENV, GET_ENV, GET_ENV, "DeleteGlobalRef"}, false},
        {3, true, {GET_ENV, GET_ENV, GET_ENV, "AttachCurrentThread", "DeleteGlobalRef", "DetachCurrentThread"}, false},
        {10, true, {GET_ENV, GET_ENV, GET_ENV, "AttachCurrentThread", "DeleteGlobalRef", "DetachCurrentThread"}, false},
        // No environment to be had: the reference is left alone rather than deleted through none.
        {3, false, {GET_ENV, GET_ENV, GET_ENV, "AttachCurrentThread"}, true},
    };
    for (const Case& c : cases) {
        jni.liveGlobalRefs.clear();
        boost::shared_ptr<TestObject> object = objectWithPeer();
        jni.getEnvFailures = c.getEnvFailures;
        jni.attachSucceeds = c.attachSucceeds;
        object.reset();
        EXPECT_EQ(c.expected, jni.calls) << "GetEnv failures " << c.getEnvFailures << ", attach "
                                         << c.attachSucceeds;
        EXPECT_EQ(c.refLeft ? 1u : 0u, jni.liveGlobalRefs.size()) << "GetEnv failures " << c.getEnvFailures;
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
    EXPECT_EQ(nullptr, copy->getJavaPeer(jni.env())) << "the copy makes its own peer";
    EXPECT_TRUE(jni.calls.empty());

    copy.reset();
    EXPECT_TRUE(jni.calls.empty()) << "the copy has no global ref to release";
    EXPECT_EQ(1u, jni.liveGlobalRefs.size());

    object.reset();
    EXPECT_EQ((Calls{GET_ENV, "DeleteGlobalRef"}), jni.calls);
    EXPECT_TRUE(jni.liveGlobalRefs.empty());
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
    jni.getEnvFailures = 3;
    ombrix_m3g::releaseJavaGlobalRef(jni.vm(), ref);
    EXPECT_EQ((Calls{GET_ENV, GET_ENV, GET_ENV, "AttachCurrentThread", "DeleteGlobalRef", "DetachCurrentThread"}),
              jni.calls);
    EXPECT_TRUE(jni.liveGlobalRefs.empty());
}

#endif
