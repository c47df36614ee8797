#ifndef OMBRIX_M3G_JAVAGLOBALREF_H
#define OMBRIX_M3G_JAVAGLOBALREF_H

#include "ombrix_m3g/Variant.h"

#ifdef OMBRIX_M3G_DESKTOP

namespace ombrix_m3g {

// Deletes a JNI global reference from whatever thread the last owner released it on: takes
// the thread's environment (asking up to three times), attaches the thread when it has none,
// and detaches only a thread it attached itself. When no environment can be had at all
// (attaching fails, as at process exit) the reference is left alone.
enum class JavaRefKind { Global, Weak };
void releaseJavaGlobalRef(JavaVM* vm, jobject ref, JavaRefKind kind = JavaRefKind::Global);

}

#endif

#endif
