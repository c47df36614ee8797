/*
 * TriangleStripArray creates index buffers of triangle strips and loads them from a stream. Strips
 * are either implicit, running on from a first index, or explicit, given as a list of indices.
 * Both forms go to IndexBuffer's setIndices together with the strip lengths, with indices left
 * null for the implicit form. Each create() calls init() first. load reads an encoding byte, then
 * either one start index or an index array, and then the array of strip lengths.
 */
#include "ombrix_m3g/TriangleStripArray.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/Print.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace ombrix_m3g {

namespace {

// Codes below 128 give an implicit start index and codes from 128 give an explicit index list. In
// each range, 0, 1 and 2 select 32-bit, 8-bit and 16-bit values.
enum Encoding : uint8_t {
    START_UINT32 = 0,
    START_BYTE = 1,
    START_UINT16 = 2,
    INDICES_UINT32 = 128,
    INDICES_BYTE = 129,
    INDICES_UINT16 = 130,
};

template <class T>
std::vector<int> widened(const std::vector<T>& values)
{
    return std::vector<int>(values.begin(), values.end());
}

}

TriangleStripArray::TriangleStripArray() {}

TriangleStripArray::~TriangleStripArray() {}

boost::shared_ptr<TriangleStripArray> TriangleStripArray::create(int firstIndex, const int* stripLengths,
                                                                 int stripCount)
{
    boost::shared_ptr<TriangleStripArray> strips(new TriangleStripArray);
    strips->init();
    // The check runs after init, so a negative first index throws on an object that is already
    // initialised.
    if (firstIndex < 0)
        throw std::out_of_range("TriangleStripArray constructor.   firstIndex has a negative value -- invalid array index");
    strips->setIndices(firstIndex, nullptr, 0, stripLengths, stripCount);
    return strips;
}

boost::shared_ptr<TriangleStripArray> TriangleStripArray::create(const int* indices, int indexCount,
                                                                 const int* stripLengths, int stripCount)
{
    boost::shared_ptr<TriangleStripArray> strips(new TriangleStripArray);
    strips->init();
    // The explicit form needs at least one index.
    if (indices == nullptr || indexCount == 0)
        throw std::invalid_argument("TriangleStripArray constructor.  Null or empty indices array passed in");
    strips->setIndices(0, indices, indexCount, stripLengths, stripCount);
    return strips;
}

boost::shared_ptr<TriangleStripArray> TriangleStripArray::create()
{
    boost::shared_ptr<TriangleStripArray> strips(new TriangleStripArray);
    strips->init();
    return strips;
}

#ifdef OMBRIX_M3G_DESKTOP
jobject TriangleStripArray::createJavaPeer(JNIEnv* env)
{
    return newJavaPeer(env, "TriangleStripArray", shared_from_this());
}
#endif

boost::shared_ptr<Object3D> TriangleStripArray::duplicateImpl(boost::shared_ptr<Object3D> target)
{
    if (!target)
        target = create();
    return IndexBuffer::duplicateImpl(target);
}

void TriangleStripArray::load(M3gObjectInputStream& stream, const ObjectList& objects)
{
    IndexBuffer::load(stream, objects);
    const uint8_t encoding = stream.readByte();
    int firstIndex = 0;
    std::vector<int> indices;
    // Any byte outside the six codes throws before the strip lengths are read.
    switch (encoding) {
    case START_UINT32:
        firstIndex = int(stream.readUInt32());
        break;
    case START_BYTE:
        firstIndex = stream.readByte();
        break;
    case START_UINT16:
        firstIndex = stream.readUInt16();
        break;
    case INDICES_UINT32:
        indices = widened(stream.readUInt32Array());
        break;
    case INDICES_BYTE:
        indices = widened(stream.readByteArray());
        break;
    case INDICES_UINT16:
        indices = widened(stream.readUInt16Array());
        break;
    default:
        throw std::runtime_error("m3g.TriangleStripArray.load() --  invalid encoding");
    }
    // The strip lengths are always read as 32-bit values, whichever encoding came before them.
    const std::vector<int> lengths = widened(stream.readUInt32Array());
    static const int noLengths = 0; // an empty list is "empty", not "null"
    // An explicit encoding with no indices leaves implicit strips from 0.
    setIndices(firstIndex, indices.empty() ? nullptr : indices.data(), int(indices.size()),
               lengths.empty() ? &noLengths : lengths.data(), int(lengths.size()));
}

void TriangleStripArray::print()
{
    IndexBuffer::print();
    printLine("TriangleStripArray Object");
    printLine("=========================");
}

void TriangleStripArray::printIndices() const
{
    // The buffer holds getIndexCount() entries, and getIndices is called only when there is at
    // least one, so an empty array prints just the brackets.
    std::vector<int> indices(static_cast<size_t>(getIndexCount()));
    if (!indices.empty())
        getIndices(indices.data());
    std::printf("TriStripArray -- implicit --  Index Count = %d\n", int(indices.size()));
    std::printf(" [ ");
    for (int index : indices)
        std::printf("%d, ", index);
    std::printf(" ] \n");
}

}
