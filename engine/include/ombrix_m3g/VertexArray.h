#ifndef OMBRIX_M3G_VERTEXARRAY_H
#define OMBRIX_M3G_VERTEXARRAY_H

#include "ombrix_m3g/Object3D.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ombrix_m3g {

// One per-vertex attribute (positions, normals, colours or texture coordinates): a dense
// table of 8- or 16-bit signed integers, vertex after vertex.
class VertexArray : public Object3D {
public:
    static boost::shared_ptr<VertexArray> create(int numVertices, int numComponents, int componentSize);

#ifdef OMBRIX_M3G_DESKTOP
    jobject createJavaPeer(JNIEnv* env) override;
#endif
    void print() override;
    ~VertexArray() override;
    boost::shared_ptr<Object3D> duplicateImpl(boost::shared_ptr<Object3D> target) override;

    int getVertexCount() const { return m_vertexCount; }
    int getComponentCount() const { return m_componentCount; }
    // Bytes per component, 1 or 2.
    int getComponentType() const { return m_componentSize; }

    void set(int firstVertex, int numVertices, const int16_t* values);
    void set(int firstVertex, int numVertices, const int8_t* values);
    void get(int firstVertex, int numVertices, int16_t* values) const;
    void get(int firstVertex, int numVertices, int8_t* values) const;

    // The components of one vertex as floats, unscaled; entries past the component count are 0.
    std::array<float, 4> getVertex(int index) const;
    // One component, read as signed, for the whole table: component j of vertex i is at
    // i * componentCount + j.
    int valueAt(size_t component) const;

    // Raw storage, in the layout OpenGL ES reads (GL_BYTE or GL_SHORT).
    const void* data() const { return m_values.data(); }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(m_values.data()); }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(m_values.data()); }
    const int16_t* shorts() const { return m_values.data(); }
    int16_t* shorts() { return m_values.data(); }
    size_t componentTotal() const { return size_t(m_vertexCount) * size_t(m_componentCount); }

    bool isChanged() const { return m_changed; }
    // Rises with every change of the values, so that copies can tell they are out of date.
    unsigned getVersion() const { return m_version; }

    // The RGBA copy of a 3-component colour array, kept up to date by set; null until made.
    void expandToRGBA();
    const uint8_t* getRGBAColors() const { return m_rgbaColors.empty() ? nullptr : m_rgbaColors.data(); }

    boost::shared_ptr<VertexArray> clone() const;
    boost::shared_ptr<VertexArray> cloneInto(boost::shared_ptr<VertexArray> target) const;
    void applyAlphaFactor(const boost::shared_ptr<VertexArray>& source, float factor);

    void printValues() const;

#ifdef OMBRIX_M3G_HANDSET
    // The fixed-point skinning's storage: one 16.16 accumulator per component value, 64 bits
    // wide so that no position of 16-bit range under any scale and bias wraps, and the 16-bit
    // output, which a 2-byte array keeps in its own values and a 1-byte array beside them.
    // Empty until allocateSkinning.
    void allocateSkinning();
    bool hasSkinnedOutput() const { return !m_fixedComponents.empty(); }
    int64_t* fixedComponents() { return m_fixedComponents.data(); }
    const int64_t* fixedComponents() const { return m_fixedComponents.data(); }
    int16_t* skinnedShorts() { return m_componentSize == 2 ? m_values.data() : m_skinnedShorts.data(); }
    const int16_t* skinnedShorts() const { return m_componentSize == 2 ? m_values.data() : m_skinnedShorts.data(); }
#endif

    void load(M3gObjectInputStream& stream, const ObjectList& objects);

protected:
    friend class Loader;
    VertexArray();
    void allocate(int numVertices, int numComponents, int componentSize);

private:
    // Checks shared by set and get; throws before anything is copied.
    void checkRange(const void* values, int componentSize, int firstVertex, int numVertices) const;
    void copyIn(int firstVertex, int numVertices, const void* values);
    void refreshRGBA();

    bool m_changed = true;
    unsigned m_version = 0;
    int m_vertexCount = 0;
    int m_componentCount = 0;
    int m_componentSize = 0;
    // 16-bit storage; a 1-byte array uses its bytes. Zeroed on allocation.
    std::vector<int16_t> m_values;
    std::vector<uint8_t> m_rgbaColors;
#ifdef OMBRIX_M3G_HANDSET
    std::vector<int64_t> m_fixedComponents;
    std::vector<int16_t> m_skinnedShorts;
#endif
};

// Blends morph targets into result: result = base + sum of trunc(weight_k * (target_k - base)),
// per component. Colours (signedValues false, 1-byte) are unsigned and clamped to 0..255;
// everything else wraps to its width.
void morphVertexArray(const boost::shared_ptr<VertexArray>& base, int targetCount,
                      const boost::shared_ptr<VertexArray>* targets, const float* weights, bool signedValues,
                      const boost::shared_ptr<VertexArray>& result);

}

#endif
