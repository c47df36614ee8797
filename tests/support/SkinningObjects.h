#ifndef OMBRIX_TEST_SKINNINGOBJECTS_H
#define OMBRIX_TEST_SKINNINGOBJECTS_H

// What the tests of both skinning builds make their meshes from.
#include "OutputCapture.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/Transform.h"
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

// A base of four vertices with every attribute: 16-bit positions under scale 0.5 and bias
// (1, 2, 3), 8-bit normals, colours, texture coordinates under scale 0.25 and the same bias, and
// a default colour of 0x7F102030.
struct FullBase {
    boost::shared_ptr<ombrix_m3g::VertexArray> positions =
        shortArray({100, 200, 300, -400, 500, -600, 7, 8, 9, 10, 11, 12});
    boost::shared_ptr<ombrix_m3g::VertexArray> normals = byteArray({0, 0, 127, 0, 127, 0, 127, 0, 0, 50, 50, 50});
    boost::shared_ptr<ombrix_m3g::VertexArray> colors = ombrix_m3g::VertexArray::create(4, 4, 1);
    boost::shared_ptr<ombrix_m3g::VertexArray> coords = ombrix_m3g::VertexArray::create(4, 2, 2);
    boost::shared_ptr<ombrix_m3g::VertexBuffer> buffer;
    FullBase()
    {
        const float bias[3] = {1, 2, 3};
        buffer = vertices(positions, 0.5f, bias);
        buffer->setNormals(normals);
        buffer->setColors(colors);
        buffer->setTexCoords(0, coords, 0.25f, bias);
        buffer->setDefaultColor(0x7F102030);
    }
};

// The array's stored bytes.
inline std::vector<uint8_t> storage(const ombrix_m3g::VertexArray& array)
{
    const size_t size = array.componentTotal() * size_t(array.getComponentType());
    return std::vector<uint8_t>(array.bytes(), array.bytes() + size);
}

inline ombrix_m3g::Transform fromRows(const std::vector<float>& rows)
{
    ombrix_m3g::Transform t;
    t.set(rows.data());
    return t;
}

inline std::vector<float> rowsOf(const ombrix_m3g::Transform& t)
{
    std::vector<float> rows(16);
    t.get(rows.data());
    return rows;
}

// A quarter turn about z with exact entries: (x, y, z) -> (-y, x, z).
const std::vector<float> QUARTER_TURN_Z = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Calls that write diagnostics to standard error, with what they wrote.
inline std::string errorOutput(const std::function<void()>& call)
{
    OutputCapture capture;
    call();
    return capture.err();
}

}

#endif
