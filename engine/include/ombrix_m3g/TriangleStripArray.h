#ifndef OMBRIX_M3G_TRIANGLESTRIPARRAY_H
#define OMBRIX_M3G_TRIANGLESTRIPARRAY_H

#include "ombrix_m3g/IndexBuffer.h"

namespace ombrix_m3g {

// A list of triangle strips, the only kind of index buffer.
class TriangleStripArray : public IndexBuffer {
public:
    // Implicit strips from firstIndex on.
    static boost::shared_ptr<TriangleStripArray> create(int firstIndex, const int* stripLengths, int stripCount);
    // Explicit strips taking their indices in order from indices.
    static boost::shared_ptr<TriangleStripArray> create(const int* indices, int indexCount, const int* stripLengths,
                                                        int stripCount);
    // An empty array, the target of duplication.
    static boost::shared_ptr<TriangleStripArray> create();

#ifdef OMBRIX_M3G_DESKTOP
    jobject createJavaPeer(JNIEnv* env) override;
#endif
    void print() override;
    ~TriangleStripArray() override;
    boost::shared_ptr<Object3D> duplicateImpl(boost::shared_ptr<Object3D> target) override;

    void printIndices() const;

    void load(M3gObjectInputStream& stream, const ObjectList& objects);

protected:
    friend class Loader;
    TriangleStripArray();
};

}

#endif
