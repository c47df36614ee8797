/*
 * Groups the per-vertex attribute arrays of a mesh: positions, normals, 8-bit colours and one
 * texture-coordinate array per unit, with a scale and optional bias for positions and for each
 * unit. The positions' vertex count is the buffer's count. Each setter checks a new array against
 * it, but only while positions are set, so arrays set before the positions are checked later by
 * checkArraysAgree when the buffer is duplicated. getVertex, getNormal and getTexCoord return
 * scaled and biased values. load reads the same fields from a stream in a fixed order and sends
 * them through the setters, so loaded data passes the same checks.
 */
#include "ombrix_m3g/VertexBuffer.h"
#include "ombrix_m3g/CapabilityLimits.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/LoadReference.h"
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/Print.h"
#include "ombrix_m3g/VertexArray.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace ombrix_m3g {

namespace {

// The message each ReferenceList::append call in listReferences is given.
const char* const REFERENCES_OVERFLOW = "VertexBuffer::getReferences maxReferences too small";

// A static empty pointer, so getTexCoords can return a reference for a unit without a slot and the
// reference never dangles.
const boost::shared_ptr<VertexArray>& noArray()
{
    static const boost::shared_ptr<VertexArray> none;
    return none;
}

// Scales a vertex and adds the bias to its first three components.
std::array<float, 3> scaledAndBiased(const std::array<float, 4>& v, int components, float scale, const float* bias)
{
    std::array<float, 3> out = {v[0] * scale, v[1] * scale, v[2] * scale};
    if (bias != nullptr)
        for (int i = 0; i < std::min(3, components); ++i)
            out[size_t(i)] += bias[i];
    return out;
}

boost::shared_ptr<VertexArray> readArrayReference(M3gObjectInputStream& stream, const ObjectList& objects,
                                                  const char* indexMessage, const char* targetMessage)
{
    // Reads a 32-bit object index and resolves it to a VertexArray. A null reference is allowed
    // and comes back as an empty pointer.
    return resolveReference<VertexArray>(objects, stream.readUInt32(), indexMessage, targetMessage,
                                         NullReference::Allowed);
}

}

VertexBuffer::VertexBuffer() {}

VertexBuffer::~VertexBuffer() {}

boost::shared_ptr<VertexBuffer> VertexBuffer::create()
{
    // init must run before the buffer is used, as with VertexArray::create.
    boost::shared_ptr<VertexBuffer> buffer(new VertexBuffer);
    buffer->init();
    return buffer;
}

#ifdef OMBRIX_M3G_DESKTOP
jobject VertexBuffer::createJavaPeer(JNIEnv* env)
{
    return newJavaPeer(env, "VertexBuffer", shared_from_this());
}
#endif

int VertexBuffer::getVertexCount() const
{
    // 0 when no positions are set. countMismatch takes that as "no count yet".
    return m_positions ? m_positions->getVertexCount() : 0;
}

// array must be non-null. Returns false whenever no positions are set, so any length is accepted
// until then.
bool VertexBuffer::countMismatch(const boost::shared_ptr<VertexArray>& array) const
{
    const int count = getVertexCount();
    return count != 0 && array->getVertexCount() != count;
}

// Throws a runtime_error naming the first array whose count differs from the positions' count,
// checking normals, then colours, then each texture unit. Null arrays are skipped.
void VertexBuffer::checkArraysAgree() const
{
    auto check = [this](const boost::shared_ptr<VertexArray>& array, const std::string& name) {
        if (!array || !countMismatch(array))
            return;
        // The message is cut off by snprintf if it exceeds 128 bytes, so a long unit name cannot
        // overrun the buffer.
        char message[128];
        std::snprintf(message, sizeof message, "VertexBuffer arrays disagree: positions have %d vertices, %s have %d",
                      getVertexCount(), name.c_str(), array->getVertexCount());
        throw std::runtime_error(message);
    };
    check(m_normals, "normals");
    check(m_colors, "colors");
    for (size_t unit = 0; unit < m_texUnits.size(); ++unit)
        check(m_texUnits[unit].array, "texture coordinates of unit " + std::to_string(unit));
}

// Grows the slot table to the system limit and never shrinks it. A negative limit counts as 0.
void VertexBuffer::ensureTexUnits()
{
    if (m_texUnits.size() < size_t(std::max(0, s_maxTextureUnits)))
        m_texUnits.resize(size_t(s_maxTextureUnits));
}

// positions must have 3 components. scale is stored only with a non-null array. A null bias keeps
// the previous bias and its flag, and a non-null bias must point to 3 floats.
void VertexBuffer::setPositions(const boost::shared_ptr<VertexArray>& positions, float scale, const float* bias)
{
    if (positions) {
        if (positions->getComponentCount() != 3)
            throw std::invalid_argument("input vertex array must have 3 components");
        // Because this compares against the current positions, replacing positions with a
        // different count fails. Clearing them first with a null array allows the change.
        if (countMismatch(positions))
            throw std::invalid_argument("input vertex array length doesn't match existing vertexCount");
        m_positionScale = scale;
        if (bias != nullptr) {
            std::copy(bias, bias + 3, m_positionBias);
            m_hasPositionBias = true;
        }
    }
    m_positions = positions;
}

void VertexBuffer::setNormals(const boost::shared_ptr<VertexArray>& normals)
{
    // A null array clears the normals without any check.
    if (normals) {
        if (normals->getComponentCount() != 3)
            throw std::invalid_argument("normals array component size incorrect");
        if (countMismatch(normals))
            throw std::invalid_argument("normals array size doesn't match vertex array");
    }
    m_normals = normals;
}

// Colours must be 8-bit with 3 or 4 components. A 3-component array gets its RGBA copy built here,
// and the draw code reads that copy instead of the array's own data.
void VertexBuffer::setColors(const boost::shared_ptr<VertexArray>& colors)
{
    if (!colors) {
        m_colors.reset();
        return;
    }
    const int components = colors->getComponentCount();
    if (colors->getComponentType() != 1 || (components != 3 && components != 4))
        throw std::invalid_argument("color array component size incorrect");
    if (countMismatch(colors))
        throw std::invalid_argument("color array size doesn't match vertex array");
    if (components == 3)
        colors->expandToRGBA();
    m_colors = colors;
    m_alphaFactor = -1.0f;
}

void VertexBuffer::setTexCoords(int unit, const boost::shared_ptr<VertexArray>& texCoords, float scale,
                                const float* bias)
{
    // The slot table is grown before the index check, so a valid unit always has a slot to write.
    ensureTexUnits();
    if (unit < 0 || unit >= s_maxTextureUnits)
        throw std::invalid_argument("VertexBuffer.setTexCoords() -- Texture unit index exceeds system limits");
    TexUnit& slot = m_texUnits[size_t(unit)];
    if (texCoords) {
        // getComponentType returns the component width in bytes, 1 or 2.
        const int size = texCoords->getComponentType();
        if (size != 1 && size != 2)
            throw std::invalid_argument(
                "VertexBuffer.setTexCoords() -- input texture coord array has incorrect component size");
        const int components = texCoords->getComponentCount();
        if (components != 2 && components != 3)
            throw std::invalid_argument(
                "VertexBuffer.setTexCoords() -- input texture coord array must have 2 or 3 components");
        if (countMismatch(texCoords))
            throw std::invalid_argument(
                "VertexBuffer.setTexCoords() -- input texture coord array length doesn't match existing vertexCount");
        // As with positions, scale and bias change only when an array is given. A null array
        // empties the slot but leaves its scale and bias.
        slot.scale = scale;
        if (bias != nullptr) {
            std::copy(bias, bias + 3, slot.bias);
            slot.hasBias = true;
        }
    }
    slot.array = texCoords;
}

// scaleBias, when given, needs room for 4 floats: the scale followed by the 3 bias values held,
// even if no bias was ever set.
const boost::shared_ptr<VertexArray>& VertexBuffer::getPositions(float* scaleBias) const
{
    if (scaleBias != nullptr) {
        scaleBias[0] = m_positionScale;
        std::copy(m_positionBias, m_positionBias + 3, scaleBias + 1);
    }
    return m_positions;
}

const boost::shared_ptr<VertexArray>& VertexBuffer::getTexCoords(int unit, float* scaleBias) const
{
    // Indexes below the system limit but past the slot table still succeed and report scale 1,
    // zero bias and an empty array.
    if (unit < 0 || unit >= s_maxTextureUnits)
        throw std::out_of_range("Texture index is out of range");
    const TexUnit* slot = size_t(unit) < m_texUnits.size() ? &m_texUnits[size_t(unit)] : nullptr;
    if (scaleBias != nullptr) {
        scaleBias[0] = slot ? slot->scale : 1.0f;
        for (int i = 0; i < 3; ++i)
            scaleBias[i + 1] = slot && slot->hasBias ? slot->bias[i] : 0.0f;
    }
    return slot ? slot->array : noArray();
}

bool VertexBuffer::hasTexCoordBias(int unit) const
{
    // Out-of-range units report false instead of throwing.
    return unit >= 0 && size_t(unit) < m_texUnits.size() && m_texUnits[size_t(unit)].hasBias;
}

// Stores ARGB as RGBA bytes, so 0x80FF0000 becomes {0xFF, 0, 0, 0x80}.
void VertexBuffer::setDefaultColor(int argb)
{
    m_defaultColor[0] = uint8_t(argb >> 16);
    m_defaultColor[1] = uint8_t(argb >> 8);
    m_defaultColor[2] = uint8_t(argb);
    m_defaultColor[3] = uint8_t(argb >> 24);
}

int VertexBuffer::getDefaultColor() const
{
    // Reverses setDefaultColor, so a round trip returns the same int.
    return int((uint32_t(m_defaultColor[3]) << 24) | (uint32_t(m_defaultColor[0]) << 16)
               | (uint32_t(m_defaultColor[1]) << 8) | m_defaultColor[2]);
}

// 0 is positions, 1 is normals, 2 is colours, and k ≥ 3 is texture unit k − 3. Any other k gives
// an empty pointer.
boost::shared_ptr<VertexArray> VertexBuffer::getAttributeArray(int k) const
{
    switch (k) {
    case 0:
        return m_positions;
    case 1:
        return m_normals;
    case 2:
        return m_colors;
    }
    // The k < 3 test catches negative k, which the switch lets through.
    if (k < 3 || size_t(k - 3) >= m_texUnits.size())
        return boost::shared_ptr<VertexArray>();
    return m_texUnits[size_t(k - 3)].array;
}

std::array<float, 3> VertexBuffer::getVertex(int index) const
{
    // The unsigned compare also rejects negatives (-1 becomes a huge value). With no positions the
    // count is 0, so every index throws and m_positions is never dereferenced while null.
    if (unsigned(index) >= unsigned(getVertexCount())) {
        char message[64];
        std::snprintf(message, sizeof message, "VertexBuffer::getVertex(%d): Invalid vertex index", index);
        throw std::out_of_range(message);
    }
    return scaledAndBiased(m_positions->getVertex(index), m_positions->getComponentCount(), m_positionScale,
                           m_hasPositionBias ? m_positionBias : nullptr);
}

std::optional<std::array<float, 3>> VertexBuffer::getNormal(int index) const
{
    // The index is checked before the normals exist, so an invalid index throws even on a buffer
    // without normals.
    if (unsigned(index) >= unsigned(getVertexCount()))
        throw std::out_of_range("Invalid normal index");
    if (!m_normals)
        return std::nullopt;
    // Normals are returned without scale or bias.
    return scaledAndBiased(m_normals->getVertex(index), 3, 1.0f, nullptr);
}

std::optional<std::array<float, 3>> VertexBuffer::getTexCoord(int index, int unit) const
{
    if (unsigned(index) >= unsigned(getVertexCount()))
        throw std::out_of_range("Invalid vertex index");
    // An out-of-range unit throws, while a valid unit with no array returns nullopt.
    if (unsigned(unit) >= unsigned(s_maxTextureUnits))
        throw std::out_of_range("Invalid texture index");
    if (size_t(unit) >= m_texUnits.size() || !m_texUnits[size_t(unit)].array)
        return std::nullopt;
    const TexUnit& slot = m_texUnits[size_t(unit)];
    return scaledAndBiased(slot.array->getVertex(index), slot.array->getComponentCount(), slot.scale,
                           slot.hasBias ? slot.bias : nullptr);
}

void VertexBuffer::listReferences(ReferenceList& list)
{
    Object3D::listReferences(list);
    // References are listed as texture units first, then colours, normals and positions. Empty
    // slots are passed to append as well.
    for (const TexUnit& slot : m_texUnits)
        list.append(slot.array, REFERENCES_OVERFLOW);
    list.append(m_colors, REFERENCES_OVERFLOW);
    list.append(m_normals, REFERENCES_OVERFLOW);
    list.append(m_positions, REFERENCES_OVERFLOW);
}

boost::shared_ptr<Object3D> VertexBuffer::duplicateImpl(boost::shared_ptr<Object3D> target)
{
    if (!target)
        target = create();
    // Checked before anything is copied, so a buffer whose arrays disagree fails before the copy
    // is touched.
    checkArraysAgree();
    Object3D::duplicateImpl(target);
    VertexBuffer* copy = dynamic_cast<VertexBuffer*>(target.get());
    // A target of another type gets only the Object3D state.
    if (copy == nullptr)
        return target;
    // The arrays are shared with the copy, not cloned. Colours and normals are set before
    // positions. On a new target with no positions, countMismatch therefore accepts them, and
    // checkArraysAgree has already matched them to the positions.
    copy->setColors(m_colors);
    copy->setDefaultColor(getDefaultColor());
    copy->setNormals(m_normals);
    // m_positionBias is always passed, so the copy's position-bias flag is set even when this
    // buffer's is not.
    copy->setPositions(m_positions, m_positionScale, m_positionBias);
    for (size_t unit = 0; unit < m_texUnits.size(); ++unit) {
        const TexUnit& slot = m_texUnits[unit];
        if (slot.array)
            copy->setTexCoords(int(unit), slot.array, slot.scale, slot.hasBias ? slot.bias : nullptr);
    }
    return target;
}

void VertexBuffer::load(M3gObjectInputStream& stream, const ObjectList& objects)
{
    Object3D::load(stream, objects);
    // Field order in the stream: default colour, positions reference, 3 bias floats, scale,
    // normals reference, colours reference, texture-unit count, then a reference, 3 bias floats
    // and a scale for each unit.
    setDefaultColor(int(stream.readColorRGBA()));

    const boost::shared_ptr<VertexArray> positions = readArrayReference(
        stream, objects, "VertexBuffer load .. Invalid positions index", "VertexBuffer load .. Invalid positions target");
    float bias[3];
    for (float& b : bias)
        b = stream.readFloat32();
    const float scale = stream.readFloat32();
    // bias is always non-null here, so a loaded buffer always has its position-bias flag set.
    setPositions(positions, scale, bias);

    setNormals(readArrayReference(stream, objects, "VertexBuffer load .. Invalid normals index",
                                  "VertexBuffer load .. Invalid normals target"));
    setColors(readArrayReference(stream, objects, "VertexBuffer load .. Invalid colors index",
                                 "VertexBuffer load .. Invalid colors target"));

    const uint32_t texCoordCount = stream.readUInt32();
    for (uint32_t unit = 0; unit < texCoordCount; ++unit) {
        const boost::shared_ptr<VertexArray> texCoords = readArrayReference(
            stream, objects, "VertexBuffer load .. Invalid textures index", "VertexBuffer load .. Invalid textures target");
        float unitBias[3];
        for (float& b : unitBias)
            b = stream.readFloat32();
        const float unitScale = stream.readFloat32();
        // The clamp keeps the int conversion in range. Any unit at or above the system limit makes
        // setTexCoords throw invalid_argument and ends the load.
        setTexCoords(int(std::min<uint32_t>(unit, 0x7FFFFFFF)), texCoords, unitScale, unitBias);
    }
}

void VertexBuffer::print()
{
    // Prints the Object3D fields first. Arrays are listed by user ID, and absent ones are omitted.
    Object3D::print();
    printLine("VertexBuffer Object");
    printLine("===================");
    printField("DefaultColor:  (0x%2X, 0x%2X, 0x%2X, 0x%2X)", unsigned(m_defaultColor[0]), unsigned(m_defaultColor[1]),
               unsigned(m_defaultColor[2]), unsigned(m_defaultColor[3]));
    if (m_positions)
        printField("Positions ID: %u", unsigned(m_positions->getUserID()));
    printField("PotitionBias: [%8.4f %8.4f %8.4f]", m_positionBias[0], m_positionBias[1], m_positionBias[2]);
    printField("PositionScale: %8.4f", m_positionScale);
    if (m_normals)
        printField("Normals ID: %u", unsigned(m_normals->getUserID()));
    if (m_colors)
        printField("Colors  ID: %u", unsigned(m_colors->getUserID()));
    // Only units that hold an array are printed.
    for (size_t unit = 0; unit < m_texUnits.size(); ++unit) {
        const TexUnit& slot = m_texUnits[unit];
        if (!slot.array)
            continue;
        printField("Texture %u", unsigned(unit));
        printField("\tTexCoords ID: %u", unsigned(slot.array->getUserID()));
        printField("\tTexCoordBias: [%8.4f %8.4f %8.4f]", slot.bias[0], slot.bias[1], slot.bias[2]);
        printField("\tTexCoordScale: %8.4f", slot.scale);
    }
}

void VertexBuffer::dump() const
{
    // Prints raw state to stdout. Vertex values are shown only for 16-bit arrays, since
    // printValues handles no others.
    std::printf("Default color: %c %c %c\n", m_defaultColor[0], m_defaultColor[1], m_defaultColor[2]);
    if (m_positions) {
        std::printf("Examine the VertexArray for vertices: \n");
        m_positions->printValues();
    }
    if (m_hasPositionBias)
        std::printf("Vertex bias: %f %f %f\n", m_positionBias[0], m_positionBias[1], m_positionBias[2]);
    std::printf("positionScale: %f\n", m_positionScale);
    if (m_normals)
        std::printf("There is normal\n");
    if (m_colors)
        std::printf("There is color\n");
    // Every slot's scale is printed, even for slots without an array.
    for (size_t unit = 0; unit < m_texUnits.size(); ++unit) {
        const TexUnit& slot = m_texUnits[unit];
        if (slot.array) {
            std::printf("Examine texture vertex array %u: ", unsigned(unit));
            slot.array->printValues();
        }
        if (slot.hasBias)
            std::printf("Texture bias %u: %f %f %f\n", unsigned(unit), slot.bias[0], slot.bias[1], slot.bias[2]);
        std::printf("texture scale %u %f\n", unsigned(unit), slot.scale);
    }
}

}
