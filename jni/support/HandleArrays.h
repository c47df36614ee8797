#ifndef SCENEBRIDGE_HANDLEARRAYS_H
#define SCENEBRIDGE_HANDLEARRAYS_H

// The engine objects of a Java long[] of handles (submeshes, appearances, morph targets).
#include "Handles.h"
#include "JavaArray.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace scenebridge {

template <class T>
class HandleArray {
public:
    // The first `count` handles of the array (all of them for a negative count); the rules make
    // sure there are as many. 0 or an object of another class gives an empty entry, which the
    // engine reports. The Java elements are released before the constructor returns.
    HandleArray(JNIEnv* env, jlongArray array, const ArrayRules& rules, jsize count = -1) : m_null(array == nullptr)
    {
        const JavaArray<jlongArray> handles(env, array, rules);
        const jsize n = m_null ? 0 : count < 0 ? handles.size() : count;
        m_objects.reserve(size_t(n) + 1);
        for (jsize i = 0; i < n; ++i)
            m_objects.push_back(handleTo<T>(handles[i]));
        m_objects.emplace_back(); // a spare entry: an empty array is never a null pointer
    }

    // Null for a null Java array.
    const boost::shared_ptr<T>* data() const { return m_null ? nullptr : m_objects.data(); }
    int size() const { return int(m_objects.size()) - 1; }

private:
    bool m_null;
    std::vector<boost::shared_ptr<T>> m_objects;
};

}

#endif
