#ifndef SCENEBRIDGE_JAVAARRAY_H
#define SCENEBRIDGE_JAVAARRAY_H

// The one guard for the elements of a Java primitive array:
//
//   JavaArray<jfloatArray> values(env, array, ArrayRules().nonNull("null value array")
//                                                         .atLeast(count, "array is too short"));
//   engineCall(values.data(), values.size());
//
// The checks run before anything is fetched and stop the native with their Java exception
// (null: NullPointerException, too short: IllegalArgumentException). Without nonNull a null
// array is allowed and gives data() == nullptr and size() 0. The elements are released when
// the guard goes out of scope, on every path: in mode 0 (written back), or with JNI_ABORT for
// arrays the native only reads (readOnly).
#include "ExceptionBridge.h"

#include <jni.h>

namespace scenebridge {

class ArrayRules {
public:
    ArrayRules& nonNull(const char* message)
    {
        m_nullMessage = message;
        return *this;
    }
    ArrayRules& atLeast(long long length, const char* message)
    {
        m_minLength = length;
        m_shortMessage = message;
        return *this;
    }
    ArrayRules& readOnly()
    {
        m_readOnly = true;
        return *this;
    }

private:
    template <class>
    friend class JavaArray;
    const char* m_nullMessage = nullptr;
    long long m_minLength = 0;
    const char* m_shortMessage = nullptr;
    bool m_readOnly = false;
};

template <class ArrayType>
struct ArrayAccess;

#define SCENEBRIDGE_ARRAY_ACCESS(ArrayType, ElementType, Name)                                        \
    template <>                                                                                        \
    struct ArrayAccess<ArrayType> {                                                                    \
        typedef ElementType Element;                                                                   \
        static Element* get(JNIEnv* env, ArrayType a) { return env->Get##Name##ArrayElements(a, nullptr); } \
        static void release(JNIEnv* env, ArrayType a, Element* e, jint mode)                           \
        {                                                                                              \
            env->Release##Name##ArrayElements(a, e, mode);                                             \
        }                                                                                              \
    };

SCENEBRIDGE_ARRAY_ACCESS(jbooleanArray, jboolean, Boolean)
SCENEBRIDGE_ARRAY_ACCESS(jbyteArray, jbyte, Byte)
SCENEBRIDGE_ARRAY_ACCESS(jshortArray, jshort, Short)
SCENEBRIDGE_ARRAY_ACCESS(jintArray, jint, Int)
SCENEBRIDGE_ARRAY_ACCESS(jlongArray, jlong, Long)
SCENEBRIDGE_ARRAY_ACCESS(jfloatArray, jfloat, Float)
SCENEBRIDGE_ARRAY_ACCESS(jdoubleArray, jdouble, Double)
#undef SCENEBRIDGE_ARRAY_ACCESS

template <class ArrayType>
class JavaArray {
public:
    typedef typename ArrayAccess<ArrayType>::Element Element;

    JavaArray(JNIEnv* env, ArrayType array, const ArrayRules& rules = ArrayRules())
        : m_env(env), m_array(array), m_mode(rules.m_readOnly ? JNI_ABORT : 0)
    {
        if (array == nullptr) {
            if (rules.m_nullMessage != nullptr)
                raiseJava(java_exception::NullPointer, rules.m_nullMessage);
            return;
        }
        m_size = env->GetArrayLength(array);
        if (m_size < rules.m_minLength)
            raiseJava(java_exception::IllegalArgument, rules.m_shortMessage != nullptr ? rules.m_shortMessage : "");
        m_elements = ArrayAccess<ArrayType>::get(env, array);
        if (m_elements == nullptr) // out of memory: the OutOfMemoryError is pending
            throw JavaPending();
    }
    ~JavaArray()
    {
        if (m_elements != nullptr)
            ArrayAccess<ArrayType>::release(m_env, m_array, m_elements, m_mode);
    }
    JavaArray(const JavaArray&) = delete;
    JavaArray& operator=(const JavaArray&) = delete;

    Element* data() const { return m_elements; }
    jsize size() const { return m_size; }
    Element& operator[](jsize i) const { return m_elements[i]; }

private:
    JNIEnv* m_env;
    ArrayType m_array;
    jint m_mode;
    jsize m_size = 0;
    Element* m_elements = nullptr;
};

// The length of a Java array, 0 for null, without fetching its elements.
inline jsize lengthOf(JNIEnv* env, jarray array)
{
    return array != nullptr ? env->GetArrayLength(array) : 0;
}

}

#endif
