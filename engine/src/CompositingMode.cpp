/*
 * Holds the fragment compositing state: a blending mode with the OpenGL source and destination
 * factors derived from it, write enables for colour, alpha and depth, the depth test, an alpha
 * threshold and a polygon depth offset. create() builds an object and init() gives it its
 * defaults. The setters keep the derived fields in step with the values they store. load() reads
 * the fields from an M3G stream in file order and passes them through the same setters, so they
 * get the same checks. duplicateImpl copies every field, and print dumps them after the base
 * object.
 */
#include "ombrix_m3g/CompositingMode.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/Print.h"

#include <GLES/gl.h>

#include <stdexcept>

namespace ombrix_m3g {

namespace {

// This gives the name that print shows for a blending mode; any value outside the five modes
// prints as "UNKNOWN".
const char* blendingName(int mode)
{
    switch (mode) {
    case CompositingMode::ALPHA:
        return "ALPHA";
    case CompositingMode::ALPHA_ADD:
        return "ALPHA_ADD";
    case CompositingMode::MODULATE:
        return "MODULATE";
    case CompositingMode::MODULATE_X2:
        return "MODULATE_X2";
    case CompositingMode::REPLACE:
        return "REPLACE";
    }
    return "UNKNOWN";
}

}

CompositingMode::CompositingMode() {}

CompositingMode::~CompositingMode() {}

// create() runs init() after construction, and init() sets the default state that an object built
// this way starts with.
boost::shared_ptr<CompositingMode> CompositingMode::create()
{
    boost::shared_ptr<CompositingMode> mode(new CompositingMode);
    mode->init();
    return mode;
}

void CompositingMode::init()
{
    Object3D::init();
    // REPLACE is paired with GL_ONE and GL_ZERO, the same pair setBlending(REPLACE) picks, so the
    // incoming colour fully overwrites the destination.
    m_blending = REPLACE;
    m_srcFactor = GL_ONE;
    m_dstFactor = GL_ZERO;
    m_colorWriteEnabled = true;
    m_alphaWriteEnabled = true;
    m_depthWriteEnabled = true;
    m_depthTestEnabled = true;
    m_alphaThreshold = 0.0f;
    m_depthOffsetZero = true;
    m_depthOffsetUnits = 0.0f;
    m_depthOffsetFactor = 0.0f;
}

#ifdef OMBRIX_M3G_DESKTOP
jobject CompositingMode::createJavaPeer(JNIEnv* env)
{
    return newJavaPeer(env, "CompositingMode", shared_from_this());
}
#endif

// The factors give result = src*srcFactor + dst*dstFactor. ALPHA gives src*a + dst*(1-a).
// ALPHA_ADD gives src*a + dst. MODULATE gives src*dst. MODULATE_X2 gives src*dst + dst*src, which
// is 2*src*dst.
void CompositingMode::setBlending(int mode)
{
    m_blending = mode;
    switch (mode) {
    case ALPHA:
        m_srcFactor = GL_SRC_ALPHA;
        m_dstFactor = GL_ONE_MINUS_SRC_ALPHA;
        break;
    case ALPHA_ADD:
        m_srcFactor = GL_SRC_ALPHA;
        m_dstFactor = GL_ONE;
        break;
    case MODULATE:
        m_srcFactor = GL_DST_COLOR;
        m_dstFactor = GL_ZERO;
        break;
    case MODULATE_X2:
        m_srcFactor = GL_DST_COLOR;
        m_dstFactor = GL_SRC_COLOR;
        break;
    case REPLACE:
        m_srcFactor = GL_ONE;
        m_dstFactor = GL_ZERO;
        break;
    }
}

void CompositingMode::setAlphaThreshold(float threshold)
{
    // Written so that a NaN fails too: it would make the alpha test unpredictable.
    if (!(threshold >= 0.0f && threshold <= 1.0f))
        throw std::invalid_argument("CompositingMode.setAlphaThreshold -- threshold value out of range [0  1]");
    m_alphaThreshold = threshold;
}

void CompositingMode::setDepthOffset(float factor, float units)
{
    m_depthOffsetFactor = factor;
    m_depthOffsetUnits = units;
    // The flag is cached so that a zero offset can be told apart without comparing two floats each
    // time. It is true only when both the factor and the units are exactly 0.
    m_depthOffsetZero = factor == 0.0f && units == 0.0f;
}

boost::shared_ptr<Object3D> CompositingMode::duplicateImpl(boost::shared_ptr<Object3D> target)
{
    // A null target gets a fresh object from create(). The base class copies its own part first,
    // and the dynamic_cast makes sure the compositing fields are copied only into a
    // CompositingMode.
    if (!target)
        target = CompositingMode::create();
    Object3D::duplicateImpl(target);
    if (CompositingMode* copy = dynamic_cast<CompositingMode*>(target.get())) {
        copy->m_blending = m_blending;
        copy->m_srcFactor = m_srcFactor;
        copy->m_dstFactor = m_dstFactor;
        copy->m_colorWriteEnabled = m_colorWriteEnabled;
        copy->m_alphaWriteEnabled = m_alphaWriteEnabled;
        copy->m_depthWriteEnabled = m_depthWriteEnabled;
        copy->m_depthTestEnabled = m_depthTestEnabled;
        copy->m_alphaThreshold = m_alphaThreshold;
        copy->m_depthOffsetZero = m_depthOffsetZero;
        copy->m_depthOffsetFactor = m_depthOffsetFactor;
        copy->m_depthOffsetUnits = m_depthOffsetUnits;
    }
    return target;
}

void CompositingMode::load(M3gObjectInputStream& stream, const ObjectList& objects)
{
    Object3D::load(stream, objects);
    // The fields are read in stream order: depth test, depth write, colour write, alpha write,
    // blending, threshold, factor and units.
    setDepthTestEnable(stream.readBoolean());
    setDepthWriteEnable(stream.readBoolean());
    setColorWriteEnable(stream.readBoolean());
    setAlphaWriteEnable(stream.readBoolean());
    setBlending(stream.readByte());
    // The threshold is stored as a byte from 0 to 255 and scaled into [0, 1], so setAlphaThreshold
    // cannot throw here. For example, a byte of 128 gives about 0.502.
    setAlphaThreshold(float(stream.readByte() / 255.0));
    // Each float is read into its own local so that the factor is read before the units. C++ does
    // not fix the order in which function arguments are evaluated.
    const float factor = stream.readFloat32();
    const float units = stream.readFloat32();
    setDepthOffset(factor, units);
}

void CompositingMode::print()
{
    Object3D::print();
    printLine("CompositingMode Object");
    printLine("======================");
    printField("DepthTestEnabled: %u", unsigned(m_depthTestEnabled));
    printField("DepthWirteEnabled: %u", unsigned(m_depthWriteEnabled));
    printField("ColorWriteEnabled: %u", unsigned(m_colorWriteEnabled));
    printField("AlphaWriteEnabled: %u", unsigned(m_alphaWriteEnabled));
    printField("%s %s", "Blending:         ", blendingName(m_blending));
    printField("AlphaThreshold:    %-8.4f", m_alphaThreshold);
    printField("DepthOffsetFactor: %-8.4f", m_depthOffsetFactor);
    printField("DepthOffsetUnits:  %-8.4f", m_depthOffsetUnits);
}

}
