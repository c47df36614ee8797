#include "ombrix_m3g/JavaPeer.h"

#ifdef OMBRIX_M3G_DESKTOP

#include "ombrix_m3g/Object3D.h"

#include <string>

namespace ombrix_m3g {

jobject newJavaPeer(JNIEnv* env, const char* className, const boost::shared_ptr<Object3D>& object)
{
    const std::string name = std::string("javax/microedition/m3g/") + className;
    jclass cls = env->FindClass(name.c_str());
    if (cls == nullptr)
        return nullptr;
    // The class reference is local: loops that make many peers in one native call (a load,
    // a reference listing) must not fill the local reference table with it.
    struct LocalClass {
        JNIEnv* env;
        jclass cls;
        ~LocalClass() { env->DeleteLocalRef(cls); }
    } localClass{env, cls};
    jmethodID constructor = env->GetMethodID(cls, "<init>", "(J)V");
    if (constructor == nullptr)
        return nullptr;
    ObjectHandle* cell = new ObjectHandle(object);
    jobject peer = env->NewObject(cls, constructor, handleOf(cell));
    if (peer == nullptr)
        delete cell; // nothing holds the handle
    return peer;
}

}

#endif
