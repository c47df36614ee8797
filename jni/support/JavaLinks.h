#ifndef SCENEBRIDGE_JAVALINKS_H
#define SCENEBRIDGE_JAVALINKS_H

// The Java side of the engine's object graph. Each peer refers, through ordinary Java fields,
// to the peers of what its engine object refers to: its animation tracks, components, images,
// arrays, sequences and controllers (Object3D.links), a node's children and parent
// (Node.childLinks, Node.parentLink) and its alignment references; the Graphics3D object to
// its camera and lights. The engine holds its peers only weakly. So Java reaches a peer
// exactly while it reaches the engine object through Java, a dropped scene is garbage as a
// whole for any collection, however its fields and user objects point back into it, and a
// child keeps its parent, as a Java developer expects.
//
// What keeps this true: every engine object reachable from a peer has a peer of its own
// (adoptGraph), and every native that changes a link updates the peers' fields. All of it
// runs under the library's lock.
#include "LocalRef.h"

#include "ombrix_m3g/Object3D.h"

#include <jni.h>

#include <vector>

namespace ombrix_m3g {
class Graphics3D;
class Node;
}

namespace scenebridge {

// The object's peer as a new local reference, null for none. An object without a peer gets
// one, linked to its neighbours, and so does everything it reaches that has none.
jobject peerOf(JNIEnv* env, ombrix_m3g::Object3D* object);

// Gives a peer to each object reachable from the roots that has none, and links the roots
// and every new peer. The roots' links are rebuilt even when they have a peer. With
// `rootPeers` (at least as long as `roots`), each root's peer is stored at its index before
// any new peer can be collected.
void adoptGraph(JNIEnv* env, const std::vector<ombrix_m3g::Object3D*>& roots, jobjectArray rootPeers = nullptr);

// A Java constructor registered `object`'s peer: links it, unless adoptGraph is making it.
void linkNewPeer(JNIEnv* env, ombrix_m3g::Object3D& object);

// A change of links is made in two steps, so that the engine and Java never disagree: first
// the room that the Java side needs is taken (a failed allocation stops the native with
// OutOfMemoryError, the engine untouched), then the engine changes and the Java side follows
// into the room taken, with nothing left to allocate.

// Room for the peer's links after a change of what `object` refers to (its children apart)
// that adds at most `added` references; commit after the engine changed.
class LinkRoom {
public:
    LinkRoom(JNIEnv* env, ombrix_m3g::Object3D& object, int added);
    void commit();

private:
    JNIEnv* m_env;
    ombrix_m3g::Object3D& m_object;
    LocalRef m_peer;
    LocalRef m_room;
};

// The same for the camera and lights of Graphics3D, whose Java object is `peer`; one more
// camera or light at most.
class CameraAndLightsRoom {
public:
    CameraAndLightsRoom(JNIEnv* env, jobject peer, const ombrix_m3g::Graphics3D& graphics);
    void commit();

private:
    JNIEnv* m_env;
    jobject m_peer;
    const ombrix_m3g::Graphics3D& m_graphics;
    LocalRef m_room;
};

// Room for one more child in the child links of `parent`, taken before Node::addChild; commit
// with the child once the engine added it.
class ChildLinkRoom {
public:
    ChildLinkRoom(JNIEnv* env, ombrix_m3g::Node& parent);
    void commit(ombrix_m3g::Node& child);

private:
    JNIEnv* m_env;
    LocalRef m_parent;
    LocalRef m_links;
};

// After Node::removeChild took `child` away from `parent`.
void unlinkChild(JNIEnv* env, ombrix_m3g::Node& parent, ombrix_m3g::Node& child);

}

#endif
