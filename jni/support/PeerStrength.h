#ifndef SCENEBRIDGE_PEERSTRENGTH_H
#define SCENEBRIDGE_PEERSTRENGTH_H

// When the library re-judges how engine objects hold their peers (the design stands in the
// engine's Object3DJavaPeer.cpp): after the outermost native of a thread returns, for the
// objects it took as arguments or handed to Java; after each collection, for every strong one.
#include "ombrix_m3g/Object3D.h"

#include <boost/shared_ptr.hpp>

#include <jni.h>

#include <cstdint>

namespace scenebridge {

// Records that the running native uses the object's peer.
void notePeerUse(const boost::shared_ptr<ombrix_m3g::Object3D>& object);

// Holds the peer of every object noted on this thread after its owners, and forgets them.
// A pending Java exception stays pending.
void settlePeerUses(JNIEnv* env) noexcept;

// Called on Java's Cleaner thread after each collection.
void noteCollection();

// How many collections have been noted so far.
uint64_t collectionsNoted();

// Weakens the peers whose objects lost their other owners, once per noted collection.
void weakenUnownedPeersAfterCollection(JNIEnv* env);

}

#endif
