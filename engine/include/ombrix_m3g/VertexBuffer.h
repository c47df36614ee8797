#ifndef OMBRIX_M3G_VERTEXBUFFER_H
#define OMBRIX_M3G_VERTEXBUFFER_H

#include "ombrix_m3g/Object3D.h"

#include <array>
#include <optional>
#include <vector>

namespace ombrix_m3g {

class VertexArray;

// The vertex arrays of a mesh: positions with a scale and bias, normals, colours or one
// default colour, and texture coordinates per texture unit with their own scale and bias.
class VertexBuffer : public Object3D {
public:
    static boost::shared_ptr<VertexBuffer> create();

    void listReferences(ReferenceList& list) override;
#ifdef OMBRIX_M3G_DESKTOP
    jobject createJavaPeer(JNIEnv* env) override;
#endif
    void print() override;
    ~VertexBuffer() override;
    boost::shared_ptr<Object3D> duplicateImpl(boost::shared_ptr<Object3D> target) override;

    // The vertex count of the positions; 0 without positions.
    int getVertexCount() const;

    void setPositions(const boost::shared_ptr<VertexArray>& positions, float scale, const float* bias);
    void setNormals(const boost::shared_ptr<VertexArray>& normals);
    void setColors(const boost::shared_ptr<VertexArray>& colors);
    void setTexCoords(int unit, const boost::shared_ptr<VertexArray>& texCoords, float scale, const float* bias);

    // scaleBias, when given, receives the scale and the three bias values.
    const boost::shared_ptr<VertexArray>& getPositions(float* scaleBias) const;
    const boost::shared_ptr<VertexArray>& getTexCoords(int unit, float* scaleBias) const;
    const boost::shared_ptr<VertexArray>& getNormals() const { return m_normals; }
    const boost::shared_ptr<VertexArray>& getColors() const { return m_colors; }
    bool hasPositionBias() const { return m_hasPositionBias; }
    bool hasTexCoordBias(int unit) const;
    // Units the texture table holds (0 before the first setTexCoords).
    int getTexCoordUnitCount() const { return int(m_texUnits.size()); }

    void setDefaultColor(int argb);
    int getDefaultColor() const;
    const uint8_t* getDefaultColorBytes() const { return m_defaultColor; }

    // Attribute k: 0 positions, 1 normals, 2 colours, 3 + i texture coordinates of unit i.
    boost::shared_ptr<VertexArray> getAttributeArray(int k) const;

    // Single vertices for picking: positions scaled and biased, normals as stored, texture
    // coordinates scaled and biased (a third component of 0 for 2-component arrays).
    std::array<float, 3> getVertex(int index) const;
    std::optional<std::array<float, 3>> getNormal(int index) const;
    std::optional<std::array<float, 3>> getTexCoord(int index, int unit) const;

    // The renderer's alpha-scaled copy of a 4-component colour array.
    boost::shared_ptr<VertexArray>& alphaColors() { return m_alphaColors; }
    float& alphaColorsFactor() { return m_alphaFactor; }
    // The colour array's version that the copy was made from.
    unsigned& alphaColorsVersion() { return m_alphaColorsVersion; }

    void dump() const;

#ifdef OMBRIX_M3G_HANDSET
    // Set on the fixed-point skinning's output buffer: its positions and normals are drawn from
    // their arrays' 16-bit skinned output.
    void setSkinnedPositions() { m_skinnedPositions = true; }
    bool hasSkinnedPositions() const { return m_skinnedPositions; }
#endif

    void load(M3gObjectInputStream& stream, const ObjectList& objects);

protected:
    friend class Loader;
    VertexBuffer();

private:
    struct TexUnit {
        boost::shared_ptr<VertexArray> array;
        float scale = 1.0f;
        bool hasBias = false;
        float bias[3] = {0.0f, 0.0f, 0.0f};
    };

    // Makes the texture table on first use; grows it when the texture-unit limit rose since.
    void ensureTexUnits();
    bool countMismatch(const boost::shared_ptr<VertexArray>& array) const;
    // Arrays set while the buffer had no positions were checked against none: throws
    // std::runtime_error naming the first array whose vertex count differs from the positions'.
    void checkArraysAgree() const;

    uint8_t m_defaultColor[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    std::vector<TexUnit> m_texUnits; // sized by the texture-unit limit when made
    float m_positionScale = 1.0f;
    bool m_hasPositionBias = false;
    float m_positionBias[3] = {0.0f, 0.0f, 0.0f};
    boost::shared_ptr<VertexArray> m_colors;
    boost::shared_ptr<VertexArray> m_alphaColors;
    boost::shared_ptr<VertexArray> m_normals;
    boost::shared_ptr<VertexArray> m_positions;
    float m_alphaFactor = -1.0f; // -1: no valid copy, e.g. after setColors
    unsigned m_alphaColorsVersion = 0;
#ifdef OMBRIX_M3G_HANDSET
    bool m_skinnedPositions = false;
#endif
};

}

#endif
