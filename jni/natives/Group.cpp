/*
 * Exposes the engine's Group to Java through jlong handles and keeps the Java objects' child links
 * in step with the engine's parent links. addChildN reserves Java room for a new link before the
 * engine adds a child, and commits it afterwards. removeChildN drops the link only when the engine
 * has actually detached the node. The two pick natives share one set of exception clauses through
 * runPick.
 */
#include "javax_microedition_m3g_Group.h"

#include "Handles.h"
#include "NativeCall.h"
#include "Peers.h"

#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/RayIntersection.h"

#include <optional>

using namespace scenebridge;
using ombrix_m3g::Camera;
using ombrix_m3g::Group;
using ombrix_m3g::Node;
using ombrix_m3g::RayIntersection;

namespace {

Group& self(jlong g)
{
    return objectOf<Group>(g);
}

// The clauses of both picks.
template <class Body>
jboolean runPick(JNIEnv* env, Body&& body)
{
    // std::underflow_error, itself a std::runtime_error, is listed before the runtime_error clause
    // that maps to IllegalStateException.
    return runNative(env, body, as<std::underflow_error>(java_exception::Arithmetic),
                     as<std::runtime_error>(java_exception::IllegalState),
                     as<std::invalid_argument>(java_exception::IllegalArgument));
}

}

JNIEXPORT jlong JNICALL Java_javax_microedition_m3g_Group_createGroupN(JNIEnv* env, jclass)
{
    return runNative(env, [&] { return newObjectHandle(Group::create()); });
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Group_addChildN(JNIEnv* env, jclass, jlong g, jlong child)
{
    runNative(
        env,
        [&] {
            const boost::shared_ptr<Node> node = handleTo<Node>(child);
            std::optional<ChildLinkRoom> room;
            // Room is reserved unless the node is already this group's child, so re-adding an
            // existing child commits nothing. A null node still reserves room.
            if (!node || node->getParent().get() != &self(g))
                room.emplace(env, self(g)); // before the engine adds it
            self(g).addChild(node);
            // Commits only when room was made, and only after the engine has accepted the child.
            // If addChild throws, the room is never committed.
            if (room)
                room->commit(*node);
        },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Group_removeChildN(JNIEnv* env, jclass, jlong g, jlong child)
{
    runNative(
        env,
        [&] {
            const boost::shared_ptr<Node> node = handleTo<Node>(child);
            // Taken before removeChild, because afterwards the parent test could no longer tell
            // whether this group held the node.
            const bool linked = node && node->getParent().get() == &self(g);
            self(g).removeChild(node);
            // The Java link is removed only when the node was this group's child and the engine
            // left it with no parent. Removing a node that is not a child changes nothing on the
            // Java side.
            if (linked && !node->getParent())
                unlinkChild(env, self(g), *node);
        },
        as<std::invalid_argument>(java_exception::IllegalArgument));
}

JNIEXPORT jint JNICALL Java_javax_microedition_m3g_Group_getChildCountN(JNIEnv* env, jclass, jlong g)
{
    return runNative(env, [&] { return jint(self(g).getChildCount()); });
}

JNIEXPORT jobject JNICALL Java_javax_microedition_m3g_Group_getChildN(JNIEnv* env, jclass, jlong g, jint index)
{
    // An engine std::out_of_range for a bad index becomes IndexOutOfBoundsException.
    return runNative(env, [&] { return javaPeer(env, self(g).getChild(index)); },
                     as<std::out_of_range>(java_exception::IndexOutOfBounds));
}

// A null record: the engine picks into one of its own.
JNIEXPORT jboolean JNICALL Java_javax_microedition_m3g_Group_pickN__JIFFFFFFJ(JNIEnv* env, jclass, jlong g, jint scope,
                                                                              jfloat ox, jfloat oy, jfloat oz,
                                                                              jfloat dx, jfloat dy, jfloat dz,
                                                                              jlong rayIntersection)
{
    // The ray is given by its origin (ox, oy, oz) and direction (dx, dy, dz), with scope passed
    // straight to the engine.
    return runPick(env, [&] {
        return jboolean(
            self(g).pick(scope, ox, oy, oz, dx, dy, dz, ownedObjectOf<RayIntersection>(rayIntersection)));
    });
}

JNIEXPORT jboolean JNICALL Java_javax_microedition_m3g_Group_pickN__JIFFJJ(JNIEnv* env, jclass, jlong g, jint scope,
                                                                           jfloat x, jfloat y, jlong camera,
                                                                           jlong rayIntersection)
{
    return runPick(env, [&] {
        // x and y are passed together with the camera, and the engine builds the pick ray from
        // them.
        return jboolean(self(g).pickThroughCamera(scope, x, y, handleTo<Camera>(camera),
                                                  ownedObjectOf<RayIntersection>(rayIntersection)));
    });
}
