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
// and every new peer. The roots' links are rebuilt even when they have a peer.
void adoptGraph(JNIEnv* env, const std::vector<ombrix_m3g::Object3D*>& roots);

// A Java constructor registered `object`'s peer: links it, unless adoptGraph is making it.
void linkNewPeer(JNIEnv* env, ombrix_m3g::Object3D& object);

// After a change of what the object refers to, its children apart.
void relinkReferences(JNIEnv* env, ombrix_m3g::Object3D& object);

// After Node::addChild made `child` a new child of `parent`, or removeChild took it away.
void linkChild(JNIEnv* env, ombrix_m3g::Node& parent, ombrix_m3g::Node& child);
void unlinkChild(JNIEnv* env, ombrix_m3g::Node& parent, ombrix_m3g::Node& child);

// After a change of the camera or lights of Graphics3D, whose Java object is `peer`.
void relinkGraphics3D(JNIEnv* env, jobject peer, const ombrix_m3g::Graphics3D& graphics);

}

#endif
