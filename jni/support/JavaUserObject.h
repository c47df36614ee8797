#ifndef SCENEBRIDGE_JAVAUSEROBJECT_H
#define SCENEBRIDGE_JAVAUSEROBJECT_H

// A Java object attached to an engine object as its user object, held by a global reference
// that is released from whatever thread drops the last owner.
#include "ombrix_m3g/UserObject.h"

#include <jni.h>

namespace scenebridge {

class JavaUserObject : public ombrix_m3g::UserObject {
public:
    JavaUserObject(JNIEnv* env, jobject object);
    ~JavaUserObject() override;
    JavaUserObject(const JavaUserObject&) = delete;
    JavaUserObject& operator=(const JavaUserObject&) = delete;

    jobject getObject() const { return m_javaObject; }

private:
    jobject m_javaObject = nullptr;
    JavaVM* m_javaVM = nullptr;
};

}

#endif
