#ifndef OMBRIX_TEST_SKINNINGOBJECTS_H
#define OMBRIX_TEST_SKINNINGOBJECTS_H

// What the tests of both skinning builds make their meshes from.
#include "OutputCapture.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/VertexArray.h"
#include "ombrix_m3g/VertexBuffer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ombrix_test {

// Three components a vertex, 16-bit.
inline boost::shared_ptr<ombrix_m3g::VertexArray> shortArray(const std::vector<int16_t>& xyz)
{
    auto array = ombrix_m3g::VertexArray::create(int(xyz.size() / 3), 3, 2);
    array->set(0, array->getVertexCount(), xyz.data());
    return array;
}

// Three components a vertex, 8-bit.
inline boost::shared_ptr<ombrix_m3g::VertexArray> byteArray(const std::vector<int8_t>& xyz)
{
    auto array = ombrix_m3g::VertexArray::create(int(xyz.size() / 3), 3, 1);
    array->set(0, array->getVertexCount(), xyz.data());
    return array;
}

inline boost::shared_ptr<ombrix_m3g::VertexBuffer> vertices(const boost::shared_ptr<ombrix_m3g::VertexArray>& positions,
                                                            float scale = 1.0f, const float* bias = nullptr)
{
    auto buffer = ombrix_m3g::VertexBuffer::create();
    buffer->setPositions(positions, scale, bias);
    return buffer;
}

// A skeleton with an arm below it and a hand below the arm.
struct Rig {
    boost::shared_ptr<ombrix_m3g::Group> skeleton = ombrix_m3g::Group::create();
    boost::shared_ptr<ombrix_m3g::Group> arm = ombrix_m3g::Group::create();
    boost::shared_ptr<ombrix_m3g::Group> hand = ombrix_m3g::Group::create();
    Rig()
    {
        skeleton->addChild(arm);
        arm->addChild(hand);
    }
};

// Calls that write diagnostics to standard error, with what they wrote.
inline std::string errorOutput(const std::function<void()>& call)
{
    OutputCapture capture;
    call();
    return capture.err();
}

}

#endif
