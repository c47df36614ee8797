#include "javax_microedition_m3g_NativeLibrary.h"

#include "NativeCall.h"
#include "NativeMemory.h"

using namespace scenebridge;

// Called from the Cleaner's thread once per collection.
JNIEXPORT void JNICALL Java_javax_microedition_m3g_NativeLibrary_collectionSeen(JNIEnv* env, jclass)
{
    runFromCleaner(env, [] { noteCollection(); });
}
