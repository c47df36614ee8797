#include "ombrix_m3g/VertexSubmission.h"
#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/Camera.h"
#include "ombrix_m3g/IndexBuffer.h"
#include "ombrix_m3g/Material.h"
#include "ombrix_m3g/Mesh.h"
#include "ombrix_m3g/RenderCaches.h"
#include "ombrix_m3g/Texture2D.h"
#include "ombrix_m3g/TriangleStripArray.h"
#include "ombrix_m3g/VertexArray.h"
#include "ombrix_m3g/VertexBuffer.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace ombrix_m3g {

namespace {

// Below this factor a node's alpha scales colours; compared as a double.
const double ALPHA_FACTOR_LIMIT = double(0.999f);

GLenum componentType(const VertexArray& array)
{
    return array.getComponentType() == 1 ? GL_BYTE : GL_SHORT;
}

// Points a position or normal array at OpenGL ES: the skinning's 16-bit output where the
// buffer holds skinned positions (handset), else the values as stored.
template <class Pointer>
void pointAtValues(const VertexBuffer& buffer, const VertexArray& array, Pointer point)
{
#ifdef OMBRIX_M3G_HANDSET
    if (buffer.hasSkinnedPositions() && array.hasSkinnedOutput()) {
        point(GLenum(GL_SHORT), static_cast<const void*>(array.skinnedShorts()));
        return;
    }
#else
    (void)buffer;
#endif
    point(componentType(array), array.data());
}

// A material that tracks the vertex colour takes the one colour of a buffer without colours.
// OpenGL ES may not pass a current colour that it already holds on to the material (Mesa does
// not, after another material's ambient and diffuse were sent meanwhile), so the colour is sent
// to both as well; tracking stays on for the next buffer, which may have colours.
void sendTrackedColour(const GLubyte colour[4])
{
    GLfloat rgba[4];
    for (int i = 0; i < 4; ++i)
        rgba[i] = GLfloat(colour[i]) / 255.0f;
    glDisable(GL_COLOR_MATERIAL); // while tracking, the material's own colours cannot be set
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, rgba);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, rgba);
    glEnable(GL_COLOR_MATERIAL);
}

}

void noteLightSpace(const Transform& modelview)
{
    static Transform last;
    const float* m = modelview.getMatrix();
    if (!std::equal(m, m + 16, last.getMatrix())) {
        last.set(modelview);
        ++s_lightSpaceGeneration;
    }
}

void loadCameraMatrices(Graphics3D&, const Camera& camera, const Transform& view)
{
    noteLightSpace(view);
    Transform projection;
    camera.getProjection(projection);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection.getMatrix());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(view.getMatrix());
}

void pushMatrix(GLenum mode, const Transform& transform)
{
    glMatrixMode(mode);
    glPushMatrix();
    glMultMatrixf(transform.getMatrix());
}

void popMatrix(GLenum mode)
{
    glMatrixMode(mode);
    glPopMatrix();
}

void multTextureMatrix(GLenum mode, Transformable& texture, bool load)
{
    const Transform& composite = texture.updateCompositeTransform();
    glMatrixMode(mode);
    if (load)
        glLoadMatrixf(composite.getMatrix());
    else
        glMultMatrixf(composite.getMatrix());
}

ScopedMatrix::ScopedMatrix(GLenum mode, const Transform& transform) : m_mode(mode)
{
    pushMatrix(mode, transform);
}

ScopedMatrix::~ScopedMatrix()
{
    popMatrix(m_mode);
}

DrawSetup::~DrawSetup()
{
    endDraw(*this);
}

void renderVertexBuffers(DrawSetup& setup, const VertexBuffer& vertices, float alphaFactor,
                         const Appearance& appearance)
{
    setup.m_active = true;
    // Where the colour is the vertex colour (no Material, or one that tracks it), its alpha
    // carries the node's alpha factor, so a mesh fades alike whichever Material it has.
    const bool tracking = s_currentMaterial && s_currentMaterial->isVertexColorTrackingEnabled();
    const bool scaleAlpha = (!s_currentMaterial || tracking) && double(alphaFactor) < ALPHA_FACTOR_LIMIT;

    float scaleBias[4];
    const boost::shared_ptr<VertexArray>& positions = vertices.getPositions(scaleBias);
    if (!positions) {
        glDisableClientState(GL_VERTEX_ARRAY);
        throw std::runtime_error("renderVertexBuffers called with invalid vertex data");
    }
    int limit = positions->getVertexCount();
    glEnableClientState(GL_VERTEX_ARRAY);
    glTranslatef(scaleBias[1], scaleBias[2], scaleBias[3]);
    glScalef(scaleBias[0], scaleBias[0], scaleBias[0]);
    pointAtValues(vertices, *positions, [&](GLenum type, const void* values) {
        glVertexPointer(positions->getComponentCount(), type, 0, values);
    });

    if (const boost::shared_ptr<VertexArray>& normals = vertices.getNormals()) {
        limit = std::min(limit, normals->getVertexCount());
        glEnableClientState(GL_NORMAL_ARRAY);
        pointAtValues(vertices, *normals, [](GLenum type, const void* values) { glNormalPointer(type, 0, values); });
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
    }

    if (const boost::shared_ptr<VertexArray>& colors = vertices.getColors()) {
        limit = std::min(limit, colors->getVertexCount());
        glEnableClientState(GL_COLOR_ARRAY);
        if (colors->getComponentCount() == 3) {
            glColorPointer(4, GL_UNSIGNED_BYTE, 0, colors->getRGBAColors());
        } else if (scaleAlpha) {
            VertexBuffer& buffer = const_cast<VertexBuffer&>(vertices); // its alpha copy is the renderer's
            boost::shared_ptr<VertexArray>& copy = buffer.alphaColors();
            // The whole copy is renewed: a colour may have changed, not only an alpha.
            if (!copy || buffer.alphaColorsFactor() != alphaFactor
                || buffer.alphaColorsVersion() != colors->getVersion()) {
                copy = colors->cloneInto(copy);
                copy->applyAlphaFactor(colors, alphaFactor);
                buffer.alphaColorsFactor() = alphaFactor;
                buffer.alphaColorsVersion() = colors->getVersion();
            }
            glColorPointer(4, GL_UNSIGNED_BYTE, 0, copy->data());
        } else {
            glColorPointer(4, GL_UNSIGNED_BYTE, 0, colors->data());
        }
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
        const uint8_t* c = vertices.getDefaultColorBytes();
        const GLubyte colour[4] = {c[0], c[1], c[2], scaleAlpha ? GLubyte(int(float(c[3]) * alphaFactor) & 0xFF) : c[3]};
        glColor4ub(colour[0], colour[1], colour[2], colour[3]);
        if (tracking)
            sendTrackedColour(colour);
    }

    // Bounded by both the appearance's slots and the buffer's own texture table.
    const int units = std::min(appearance.getTextureUnitCount(), vertices.getTexCoordUnitCount());
    for (int unit = 0; unit < appearance.getTextureUnitCount(); ++unit) {
        const boost::shared_ptr<Texture2D>& texture = appearance.getTexture(unit);
        if (!texture) {
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            glDisable(GL_TEXTURE_2D);
            continue;
        }
        float unitScaleBias[4];
        const boost::shared_ptr<VertexArray> coords =
            unit < units ? vertices.getTexCoords(unit, unitScaleBias) : boost::shared_ptr<VertexArray>();
        if (!coords)
            continue;
        limit = std::min(limit, coords->getVertexCount());
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glClientActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        setup.m_texturedUnits.push_back(unit);
        multTextureMatrix(GL_TEXTURE, *texture, true);
        if (vertices.hasTexCoordBias(unit))
            glTranslatef(unitScaleBias[1], unitScaleBias[2], unitScaleBias[3]);
        if (unitScaleBias[0] != 1.0f)
            glScalef(unitScaleBias[0], unitScaleBias[0], unitScaleBias[0]);
        glMatrixMode(GL_MODELVIEW);
        glTexCoordPointer(coords->getComponentCount(), componentType(*coords), 0, coords->data());
    }
    setup.m_vertexLimit = limit;
}

void drawIndexBuffer(const DrawSetup& setup, GLenum mode, const IndexBuffer& strips)
{
    // Checked before any draw call: an index past the arrays would make OpenGL ES read beyond them.
    if (strips.getMaxIndex() >= setup.m_vertexLimit)
        throw std::runtime_error("Graphics3D.render -- triangle strip index beyond the vertex arrays");
    for (int s = 0; s < strips.getStripCount(); ++s) {
        const int length = strips.getStripLength(s);
        if (length < 3)
            continue; // no triangle
        if (strips.isExplicit())
            glDrawElements(mode, length, GL_UNSIGNED_SHORT, strips.getStripIndices(s).data());
        else
            glDrawArrays(mode, strips.getStripStart(s), length);
    }
}

void drawTriangleStrips(const DrawSetup& setup, const IndexBuffer& strips)
{
    drawIndexBuffer(setup, GL_TRIANGLE_STRIP, strips);
}

void endDraw(DrawSetup& setup)
{
    if (!setup.m_active)
        return;
    setup.m_active = false;
    // Every unit whose coordinate array this draw enabled is cleaned, not only the active one.
    for (int unit : setup.m_texturedUnits) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glClientActiveTexture(GLenum(GL_TEXTURE0 + unit));
        popMatrix(GL_TEXTURE);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    setup.m_texturedUnits.clear();
    glMatrixMode(GL_MODELVIEW);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void drawMesh(const boost::shared_ptr<Appearance>& appearance, Mesh& mesh)
{
    const float f = mesh.getInheritedAlphaFactor();
    const boost::shared_ptr<Material> material = s_currentMaterial;
    const bool scaleDiffuse = double(f) < ALPHA_FACTOR_LIMIT && material && !material->isVertexColorTrackingEnabled();
    if (scaleDiffuse) {
        // Only OpenGL ES sees the scaled alpha; the Material keeps its own.
        GLfloat diffuse[4];
        std::copy(material->getDiffuseRGBA(), material->getDiffuseRGBA() + 4, diffuse);
        diffuse[3] *= f;
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    }
    struct RestoreDiffuse {
        const Material* material;
        ~RestoreDiffuse()
        {
            if (material)
                glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, material->getDiffuseRGBA());
        }
    } restore{scaleDiffuse ? material.get() : nullptr};

    const boost::shared_ptr<VertexBuffer> vertices = mesh.prepareVertexBuffer();
    DrawSetup setup;
    renderVertexBuffers(setup, *vertices, f, *appearance);
    int count = 0;
    const boost::shared_ptr<IndexBuffer>* submeshes = mesh.getIndexBuffers(count);
    const boost::shared_ptr<Appearance>* appearances = mesh.getAppearances(count);
    for (int i = 0; i < count; ++i) {
        if (appearances[i] == appearance && dynamic_cast<const TriangleStripArray*>(submeshes[i].get()))
            drawTriangleStrips(setup, *submeshes[i]);
    }
    endDraw(setup);
}

}
