#include "javax_microedition_m3g_NativeLibrary.h"

#include "NativeCall.h"

using namespace scenebridge;

JNIEXPORT void JNICALL Java_javax_microedition_m3g_NativeLibrary_closeN(JNIEnv* env, jclass)
{
    // Unlocked: closing takes the lock itself, for good.
    runUnlocked(env, [] { closeLibrary(); });
}
