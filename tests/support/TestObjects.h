#ifndef OMBRIX_TEST_TESTOBJECTS_H
#define OMBRIX_TEST_TESTOBJECTS_H

#include "ombrix_m3g/AnimationTrack.h"
#include "ombrix_m3g/KeyframeSequence.h"
#include "ombrix_m3g/Object3D.h"
#include "ombrix_m3g/Transformable.h"

#include <boost/pointer_cast.hpp>

#include <vector>

namespace ombrix_test {

// A concrete Object3D that lists a set of references of its own after its tracks, for tests of
// the behaviour every class inherits.
class TestObject : public ombrix_m3g::Object3D {
public:
    static boost::shared_ptr<TestObject> create()
    {
        boost::shared_ptr<TestObject> object(new TestObject);
        object->init();
        return object;
    }

    std::vector<boost::shared_ptr<ombrix_m3g::Object3D>> references;

    void listReferences(ReferenceList& list) override
    {
        Object3D::listReferences(list);
        for (const auto& ref : references)
            list.append(ref, "TestObject: too many references");
    }

    boost::shared_ptr<ombrix_m3g::Object3D> duplicateImpl(boost::shared_ptr<ombrix_m3g::Object3D> target) override
    {
        if (!target)
            target = create();
        Object3D::duplicateImpl(target);
        boost::dynamic_pointer_cast<TestObject>(target)->references = references;
        return target;
    }

#ifdef OMBRIX_M3G_DESKTOP
    jobject createJavaPeer(JNIEnv*) override { return nullptr; }
#endif

protected:
    TestObject() {}
};

// A Transformable that is not a Node (as a texture is), for the behaviour nodes do not change.
class TestTransformable : public ombrix_m3g::Transformable {
public:
    static boost::shared_ptr<TestTransformable> create()
    {
        boost::shared_ptr<TestTransformable> object(new TestTransformable);
        object->init();
        return object;
    }

    boost::shared_ptr<ombrix_m3g::Object3D> duplicateImpl(boost::shared_ptr<ombrix_m3g::Object3D> target) override
    {
        if (!target)
            target = create();
        return Transformable::duplicateImpl(target);
    }

    int transformChangedCalls = 0;
    void setTransformChanged(bool changed) override
    {
        ++transformChangedCalls;
        Transformable::setTransformChanged(changed);
    }

#ifdef OMBRIX_M3G_DESKTOP
    jobject createJavaPeer(JNIEnv*) override { return nullptr; }
#endif

private:
    TestTransformable() {}
};

// An animation track (of ALPHA, on a one-keyframe sequence, without a controller) to fill
// track lists.
class TestTrack : public ombrix_m3g::AnimationTrack {
public:
    static boost::shared_ptr<TestTrack> create()
    {
        boost::shared_ptr<TestTrack> track(new TestTrack);
        track->init(ombrix_m3g::KeyframeSequence::create(1, 1, ombrix_m3g::KeyframeSequence::LINEAR),
                    ombrix_m3g::AnimationTrack::ALPHA);
        return track;
    }

#ifdef OMBRIX_M3G_DESKTOP
    jobject createJavaPeer(JNIEnv*) override { return nullptr; }
#endif

private:
    TestTrack() {}
};

}

#endif
