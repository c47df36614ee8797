/*
 * JNI entry points for the Java Object3D base class: binding a new peer to its handle, queuing a
 * handle for release, duplication, lookup, reference listing, animation tracks and user IDs.
 * setBackReference must run for a handle before its peer is linked. duplicateN copies an object in
 * the engine, adopts the copied graph, and then has carryUserObjects walk the original and the
 * copy in parallel so each copy's peer receives its source's userObject field. Reference-changing
 * track calls go through changeReferences, and destroyObject3DN runs unlocked because it only
 * queues the handle.
 */
#include "javax_microedition_m3g_Object3D.h"

#include "Handles.h"
#include "JavaArray.h"
#include "LocalRef.h"
#include "NativeCall.h"
#include "NativeMemory.h"
#include "Peers.h"

#include "ombrix_m3g/AnimationTrack.h"
#include "ombrix_m3g/Node.h"
#include "ombrix_m3g/Object3D.h"

#include <algorithm>
#include <utility>
#include <vector>

using namespace scenebridge;
using ombrix_m3g::AnimationTrack;
using ombrix_m3g::Node;
using ombrix_m3g::Object3D;

namespace {

// User objects live in a field of the peers, so a copy takes its original's in the peer; so
// does every node copied with it, from the node it copies (children pair up by index).
void carryUserObjects(JNIEnv* env, Object3D& original, const boost::shared_ptr<Object3D>& copy)
{
    // The class and field are looked up on every call. A Java exception left pending by either
    // lookup stops the copy before any field is touched.
    jclass cls = env->FindClass("javax/microedition/m3g/Object3D");
    stopIfPending(env);
    const jfieldID field = env->GetFieldID(cls, "userObject", "Ljava/lang/Object;");
    env->DeleteLocalRef(cls);
    stopIfPending(env);
    // A worklist of source and copy pairs, starting with the root pair. It is popped from the
    // back, so children are visited last-pushed first.
    std::vector<std::pair<Object3D*, boost::shared_ptr<Object3D>>> pending{{&original, copy}};
    while (!pending.empty()) {
        Object3D* const from = pending.back().first;
        const boost::shared_ptr<Object3D> to = std::move(pending.back().second);
        pending.pop_back();
        // Only an existing peer of the source is read, so a source that never got a peer
        // contributes no user object.
        const LocalRef fromPeer(env, from->existingJavaPeer(env));
        const LocalRef userObject(env, fromPeer.get() != nullptr ? env->GetObjectField(fromPeer.get(), field) : nullptr);
        // javaPeer creates or fetches the copy's peer only when there is a user object to store.
        if (userObject.get() != nullptr)
            env->SetObjectField(LocalRef(env, javaPeer(env, to)).get(), field, userObject.get());
        auto* fromNode = dynamic_cast<Node*>(from);
        auto* toNode = dynamic_cast<Node*>(to.get());
        // Non-nodes have no children to pair. When toNode equals fromNode the copy is the original
        // itself, so its peer already holds the user object.
        if (fromNode == nullptr || toNode == nullptr || toNode == fromNode)
            continue;
        // The walk covers as many children as both nodes have. For example, children counts of 3
        // and 2 pair only indexes 0 and 1.
        const int count = std::min(fromNode->getChildCount(), toNode->getChildCount());
        for (int i = 0; i < count; ++i) {
            boost::shared_ptr<Node> child = toNode->getChild(i);
            Node* const source = fromNode->getChild(i).get(); // the original holds it
            // A child that is the very same node as its source is shared, not copied, so it is not
            // queued.
            if (child != nullptr && child.get() != source)
                pending.emplace_back(source, std::move(child));
        }
    }
}

}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Object3D_setBackReference(JNIEnv* env, jobject self, jlong handle)
{
    runNative(env, [&] {
        // A zero handle has no engine object, so there is nothing to bind.
        if (handle == 0)
            return;
        // The order matters: the back reference is set first, then the object's held bytes are
        // counted, then the new peer is linked.
        objectOf(handle).setBackReference(env, self, handleToPointer<ObjectHandle>(handle));
        countHeldBytes(objectOf(handle));
        linkNewPeer(env, objectOf(handle));
    });
}

// Called from the Cleaner's thread: the cell is deleted later, by a thread calling in.
JNIEXPORT void JNICALL Java_javax_microedition_m3g_Object3D_destroyObject3DN(JNIEnv* env, jclass, jlong handle)
{
    // runUnlocked is used and the delete is only queued, which keeps the Cleaner's thread away
    // from the engine.
    runUnlocked(env, [&] { queueRelease(handle, &deleteObjectHandle); });
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_Object3D_duplicateN(JNIEnv* env, jclass, jlong handle)
{
    return runNative(env, [&] {
        Object3D& original = objectOf(handle);
        const boost::shared_ptr<Object3D> copy = original.duplicate();
        // The copied graph is adopted before carryUserObjects runs, and only afterwards is the
        // copy's peer returned.
        adoptGraph(env, {copy.get()});
        carryUserObjects(env, original, copy);
        return javaPeer(env, copy);
    });
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_Object3D_findN(JNIEnv* env, jclass, jlong handle, jint userID)
{
    // The engine's find result is returned through javaPeer.
    return runNative(env, [&] { return javaPeer(env, objectOf(handle).find(userID)); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Object3D_getReferencesN(JNIEnv* env, jclass, jlong handle,
                                                                           jobjectArray references)
{
    return runNative(
        env,
        [&] {
            // length is the size of the Java array that the engine is allowed to fill.
            const jsize length = lengthOf(env, references);
            // Never a null buffer for an empty array: that would only count.
            std::vector<boost::shared_ptr<Object3D>> found(size_t(length) + 1);
            // A null Java array passes nullptr, so the engine only counts. Otherwise found (length
            // + 1 slots) gives a non-null buffer even when length is 0.
            const int count = objectOf(handle).getReferences(references != nullptr ? found.data() : nullptr, length);
            // Stores at most length peers but returns the full count. For example, 5 references
            // and an array of 3 store 3 peers and return 5.
            for (int i = 0; i < count && i < length; ++i)
                storeAndDelete(env, references, i, javaPeer(env, found[size_t(i)]));
            return jint(count);
        },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Object3D_addAnimationTrackN(JNIEnv* env, jclass, jlong handle,
                                                                               jlong track)
{
    runNative(
        env,
        [&] {
            // Adding a track changes the object's references. A track the engine refuses with
            // std::invalid_argument becomes IllegalArgument.
            changeReferences(env, handle, [&] { objectOf(handle).addAnimationTrack(handleTo<AnimationTrack>(track)); });
        },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Object3D_removeAnimationTrackN(JNIEnv* env, jclass, jlong handle,
                                                                                  jlong track)
{
    runNative(env, [&] {
        // Removal also runs inside changeReferences, but no exception mapping is given here.
        changeReferences(env, handle, [&] { objectOf(handle).removeAnimationTrack(handleTo<AnimationTrack>(track)); });
    });
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_Object3D_getAnimationTrackN(JNIEnv* env, jclass, jlong handle,
                                                                                  jint index)
{
    // unsigned(index) means a negative jint such as -1 reaches the engine as a large unsigned
    // value, not a negative one. An out_of_range from the engine becomes IndexOutOfBounds.
    return runNative(
        env, [&] { return javaPeer(env, objectOf(handle).getAnimationTrack(unsigned(index))); },
        as<std::out_of_range>(java_exception::IndexOutOfBounds));
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Object3D_getAnimationTrackCountN(JNIEnv* env, jclass, jlong handle)
{
    return runNative(env, [&] { return jint(objectOf(handle).getAnimationTrackCount()); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Object3D_animateN(JNIEnv* env, jclass, jlong handle, jint worldTime)
{
    // Both logic_error and runtime_error from animation are reported as IllegalState.
    return runNative(
        env, [&] { return jint(objectOf(handle).animate(worldTime)); },
        as<std::logic_error>(java_exception::IllegalState), as<std::runtime_error>(java_exception::IllegalState));
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Object3D_setUserIDN(JNIEnv* env, jclass, jlong handle, jint id)
{
    runNative(env, [&] { objectOf(handle).setUserID(id); });
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Object3D_getUserIDN(JNIEnv* env, jclass, jlong handle)
{
    return runNative(env, [&] { return jint(objectOf(handle).getUserID()); });
}
