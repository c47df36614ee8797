// What the library does when the Java VM loads it.
#include "ombrix_m3g/Graphics3D.h"

#include <jni.h>

// The capability limits are asked of OpenGL ES before Java can make any object: tables sized
// by them when an object is made (an Appearance's texture slots) keep that size for good.
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM*, void*)
{
    ombrix_m3g::Graphics3D::getProperties();
    return JNI_VERSION_1_6;
}
