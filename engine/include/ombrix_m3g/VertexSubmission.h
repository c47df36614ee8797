#ifndef OMBRIX_M3G_VERTEXSUBMISSION_H
#define OMBRIX_M3G_VERTEXSUBMISSION_H

#include <GLES/gl.h>
#include <boost/shared_ptr.hpp>

#include <vector>

namespace ombrix_m3g {

class Appearance;
class Camera;
class Graphics3D;
class IndexBuffer;
class Mesh;
class Transform;
class Transformable;
class VertexBuffer;

void loadCameraMatrices(Graphics3D& g3d, const Camera& camera, const Transform& view);
// Records the model-view matrix that lights will be applied under (s_lightSpaceGeneration).
void noteLightSpace(const Transform& modelview);
void pushMatrix(GLenum mode, const Transform& transform);
void popMatrix(GLenum mode);
void multTextureMatrix(GLenum mode, Transformable& texture, bool load);

// A matrix pushed for the length of a scope, popped again also when a draw fails half-way.
class ScopedMatrix {
public:
    ScopedMatrix(GLenum mode, const Transform& transform);
    ~ScopedMatrix();
    ScopedMatrix(const ScopedMatrix&) = delete;
    ScopedMatrix& operator=(const ScopedMatrix&) = delete;

private:
    GLenum m_mode;
};

// What renderVertexBuffers set up for one draw: the client arrays and texture matrices that
// endDraw undoes, on every unit it used. Undone when destroyed if endDraw did not run.
class DrawSetup {
public:
    DrawSetup() {}
    ~DrawSetup();
    DrawSetup(const DrawSetup&) = delete;
    DrawSetup& operator=(const DrawSetup&) = delete;

private:
    friend void renderVertexBuffers(DrawSetup&, const VertexBuffer&, float, const Appearance&);
    friend void drawIndexBuffer(const DrawSetup&, GLenum, const IndexBuffer&);
    friend void endDraw(DrawSetup&);

    bool m_active = false;
    std::vector<int> m_texturedUnits; // texture matrix pushed, coordinate array enabled
    int m_vertexLimit = 0;            // vertices every enabled array holds
};

// Draws the submeshes of the mesh that use this appearance.
void drawMesh(const boost::shared_ptr<Appearance>& appearance, Mesh& mesh);
// Points the client arrays at the buffer's arrays for a draw with the given alpha factor.
void renderVertexBuffers(DrawSetup& setup, const VertexBuffer& vertices, float alphaFactor,
                         const Appearance& appearance);
// One draw call per strip, after checking that no index reaches past the arrays.
void drawIndexBuffer(const DrawSetup& setup, GLenum mode, const IndexBuffer& strips);
void drawTriangleStrips(const DrawSetup& setup, const IndexBuffer& strips);
void endDraw(DrawSetup& setup);

}

#endif
