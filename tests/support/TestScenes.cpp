#include "TestScenes.h"
#include "GlContext.h"

#include "ombrix_m3g/TriangleStripArray.h"
#include "ombrix_m3g/VertexArray.h"
#include "ombrix_m3g/VertexBuffer.h"

namespace ombrix_test {

using namespace ombrix_m3g;

boost::shared_ptr<Mesh> makeRectangle(int x0, int y0, int x1, int y1, int z, uint32_t argb,
                                      const boost::shared_ptr<Appearance>& appearance)
{
    const int16_t corners[] = {
        int16_t(x0), int16_t(y0), int16_t(z), int16_t(x1), int16_t(y0), int16_t(z),
        int16_t(x0), int16_t(y1), int16_t(z), int16_t(x1), int16_t(y1), int16_t(z),
    };
    auto positions = VertexArray::create(4, 3, 2);
    positions->set(0, 4, corners);
    auto vertices = VertexBuffer::create();
    vertices->setPositions(positions, 1.0f, nullptr);
    vertices->setDefaultColor(int(argb));
    const int lengths[] = {4};
    auto strips = TriangleStripArray::create(0, lengths, 1);
    return Mesh::create(vertices, strips, appearance);
}

boost::shared_ptr<Camera> makeOrthoCamera(float halfSize)
{
    auto camera = Camera::create();
    camera->setParallel(2.0f * halfSize, 1.0f, 0.1f, 100.0f);
    camera->setTranslation(0, 0, 10);
    return camera;
}

BoundTarget::BoundTarget() : m_surface(glContext().surface)
{
    g3d().bindTarget(&m_surface);
}

BoundTarget::~BoundTarget()
{
    g3d().releaseTarget();
}

}
