#ifndef OMBRIX_M3G_OBJECT3D_H
#define OMBRIX_M3G_OBJECT3D_H

#include "ombrix_m3g/Variant.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include <stdexcept>
#include <set>
#include <utility>
#include <vector>

namespace ombrix_m3g {

class AnimationTrack;
class M3gObjectInputStream;
class Object3D;
class UserObject;

// The objects read so far from a file; an ObjectIndex is a position in it.
typedef std::vector<boost::shared_ptr<Object3D>> ObjectList;

// Root of every engine object: user ID, animation tracks, user object, reference enumeration,
// search, duplication and debug print. Objects are built in two phases: a class's static
// create allocates the object, hands it to a shared_ptr and then calls init, so virtual calls
// made while initialising reach the most derived class.
class Object3D : public boost::enable_shared_from_this<Object3D> {
public:
    // The sum of the weighted samples of one animated property.
    // Valid during one animate: values points at the contribution of the property's only
    // track, or at sum.
    struct HashEntry {
        int count = 0;
        const float* values = nullptr;
        std::vector<float> sum;
    };

    // Where listReferences puts an object's references: into the array of getReferences (only
    // counting them when it is null), or as plain pointers for a walk that holds no ownership.
    class ReferenceList {
    public:
        ReferenceList(boost::shared_ptr<Object3D>* out, int max) : m_out(out), m_max(max) {}
        explicit ReferenceList(std::vector<Object3D*>& pointers) : m_pointers(&pointers) {}

        // Empty references are skipped; one that does not fit below max throws
        // std::invalid_argument with the class's message. A template, so that counting makes
        // no temporary Object3D pointer.
        template <class T>
        void append(const boost::shared_ptr<T>& ref, const char* overflowMessage)
        {
            if (!ref)
                return;
            if (m_pointers != nullptr) {
                m_pointers->push_back(ref.get());
                return;
            }
            if (m_out != nullptr) {
                if (m_count >= m_max)
                    throw std::invalid_argument(overflowMessage);
                m_out[m_count] = ref;
            }
            ++m_count;
        }
        // The non-empty entries of refs; see processArrayReferences.
        void appendArray(const boost::shared_ptr<Object3D>* refs, int n);
        // The animation tracks, the first references of every object.
        void appendTracks(const std::vector<boost::shared_ptr<AnimationTrack>>& tracks);

        int count() const { return m_count; }

    private:
        boost::shared_ptr<Object3D>* m_out = nullptr;
        int m_max = 0;
        int m_count = 0;
        std::vector<Object3D*>* m_pointers = nullptr;
    };

    // Lists the object's references into out (or only counts them when out is null) and
    // returns their number, as listReferences gives them.
    virtual int getReferences(boost::shared_ptr<Object3D>* out, int max);
    // The one list of the object's references, for getReferences and for animate. Overrides
    // call the base first, then append their own.
    virtual void listReferences(ReferenceList& list);
#ifdef OMBRIX_M3G_DESKTOP
    // Builds a new Java peer of the object's class; a local reference.
    virtual jobject createJavaPeer(JNIEnv* env) = 0;
#endif
    virtual void print();
    virtual ~Object3D();
    virtual boost::shared_ptr<Object3D> duplicateImpl(boost::shared_ptr<Object3D> target);
    virtual void resetToDefaults();

    void setUserID(int userID) { m_userID = userID; }
    int getUserID() const { return m_userID; }
    void setUserObject(const boost::shared_ptr<UserObject>& userObject) { m_userObject = userObject; }
    const boost::shared_ptr<UserObject>& getUserObject() const { return m_userObject; }

    void addAnimationTrack(const boost::shared_ptr<AnimationTrack>& track);
    const boost::shared_ptr<AnimationTrack>& getAnimationTrack(unsigned int index) const;
    void removeAnimationTrack(const boost::shared_ptr<AnimationTrack>& track);
    int getAnimationTrackCount() const { return int(m_animationTracks.size()); }

    // Appends the non-empty entries of refs to out at count; see getReferences.
    static int processArrayReferences(const boost::shared_ptr<Object3D>* refs, int n,
                                      boost::shared_ptr<Object3D>* out, int max, int& count);

    boost::shared_ptr<Object3D> find(int userID);
    boost::shared_ptr<Object3D> duplicate();

    // Evaluates the animation tracks of this object and of everything it refers to, applies
    // the results, and returns how long (in world time) they stay valid.
    int animate(int worldTime);

    // Reads the Object3D part of an object from a file.
    void load(M3gObjectInputStream& stream, const ObjectList& objects);

#ifdef OMBRIX_M3G_DESKTOP
    // The Java peer as a new local reference; a peer that Java has collected is forgotten and
    // a new one is made.
    jobject getJavaPeer(JNIEnv* env);
    // The peer as a new local reference when one is alive, else null; makes none.
    jobject existingJavaPeer(JNIEnv* env);
    // Registers peer, whose handle is `cell`, as the object's peer, held weakly.
    jobject setBackReference(JNIEnv* env, jobject peer, const void* cell = nullptr);
    // Drops the link to the peer when it belongs to `cell`, which is being deleted: later
    // requests then make a new peer rather than hand out one whose handle is gone.
    void forgetJavaPeer(JNIEnv* env, const void* cell);
#endif

protected:
    Object3D();
    void init();

private:
    Object3D(const Object3D&) = delete;
    Object3D& operator=(const Object3D&) = delete;

    int collectAnimation(int worldTime);
    void applyAnimation();
    // A new entry for a property that has none.
    HashEntry& addAnimationSum(unsigned int property);

    // Per target property in ascending order, during animate: an object has a few, and a
    // sorted vector finds and walks them with no tree nodes. Entries stay between calls for
    // their storage; one with a count of 0 holds nothing.
    std::vector<std::pair<unsigned int, HashEntry>> m_animationValues;
    bool m_onAnimationPath = false; // between entering and leaving the object in animate
    std::vector<boost::shared_ptr<AnimationTrack>> m_animationTracks;
    boost::shared_ptr<UserObject> m_userObject;
    int m_userID = 0;
#ifdef OMBRIX_M3G_DESKTOP
    void dropJavaPeer(JNIEnv* env);
    void releaseJavaPeerOnDestruction();

    jobject m_javaPeer = nullptr; // a weak global reference
    const void* m_javaPeerCell = nullptr;
    JavaVM* m_javaVM = nullptr;
#endif
};

}

#endif
