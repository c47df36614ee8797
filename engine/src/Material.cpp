/*
 * Material keeps ambient, diffuse, emissive and specular colours as packed ARGB ints, each
 * mirrored as a float RGBA array, plus shininess and a vertex colour tracking flag. Every colour
 * and shininess setter first clears the shared s_currentMaterial cache when it points at this
 * material, so the next render sends the new values. load reads the fields from an
 * M3gObjectInputStream after the Object3D part, and duplicateImpl copies them through the same
 * setters, which keeps both colour forms in step.
 */
#include "ombrix_m3g/Material.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/Print.h"
#include "ombrix_m3g/RenderCaches.h"

#include <stdexcept>

namespace ombrix_m3g {

namespace {

// The four valid target bits; setColor rejects any other bit.
const int ALL_TARGETS = Material::AMBIENT | Material::DIFFUSE | Material::EMISSIVE | Material::SPECULAR;

// Example: argb 0x80FF4000 gives 1.0 at shift 16 and 64/255 ≈ 0.251 at shift 8. The mask keeps the
// sign-extended high bits of negative colours out.
float channel(int argb, int shift)
{
    return float(((argb >> shift) & 0xFF) / 255.0);
}

// R, G and B of a packed colour; the float alpha is the caller's.
void setRGB(float* rgba, int argb)
{
    rgba[0] = channel(argb, 16);
    rgba[1] = channel(argb, 8);
    rgba[2] = channel(argb, 0);
}

}

Material::Material() {}

Material::~Material() {}

// The constructor does no setup, so create runs init after construction.
boost::shared_ptr<Material> Material::create()
{
    boost::shared_ptr<Material> material(new Material);
    material->init();
    return material;
}

void Material::init()
{
    Object3D::init();
}

#ifdef OMBRIX_M3G_DESKTOP
jobject Material::createJavaPeer(JNIEnv* env)
{
    return newJavaPeer(env, "Material", shared_from_this());
}
#endif

void Material::invalidateRenderCache()
{
    // Compares raw pointers, so only this material's entry in the cache is cleared.
    if (s_currentMaterial.get() == this)
        s_currentMaterial.reset();
}

// The colour setters empty the cache themselves too: they are public, and a colour changed
// through one of them must not stay unsent while this material is the one applied last.
void Material::setAmbientColor(int argb)
{
    invalidateRenderCache();
    m_ambientColor = argb;
    setRGB(m_ambientRGBA, argb);
}

void Material::setDiffuseColor(int argb)
{
    invalidateRenderCache();
    m_diffuseColor = argb;
    setRGB(m_diffuseRGBA, argb);
    // Only diffuse takes its alpha from the packed colour; the other arrays keep whatever alpha
    // they already hold.
    m_diffuseRGBA[3] = channel(argb, 24);
}

void Material::setSpecularColor(int argb)
{
    invalidateRenderCache();
    m_specularColor = argb;
    setRGB(m_specularRGBA, argb);
}

void Material::setEmissiveColor(int argb)
{
    invalidateRenderCache();
    m_emissiveColor = argb;
    setRGB(m_emissiveRGBA, argb);
}

void Material::setColor(int targetMask, int argb)
{
    // A mask of 0 passes the check and changes no colour.
    if ((targetMask & ~ALL_TARGETS) != 0)
        throw std::invalid_argument("Invalid target argument.  Value is out of expected range");
    invalidateRenderCache();
    if (targetMask & AMBIENT)
        setAmbientColor(argb);
    if (targetMask & DIFFUSE)
        setDiffuseColor(argb);
    if (targetMask & EMISSIVE)
        setEmissiveColor(argb);
    if (targetMask & SPECULAR)
        setSpecularColor(argb);
}

int Material::getColor(int target) const
{
    // Exactly one target must be given; a combined mask such as AMBIENT | DIFFUSE throws.
    switch (target) {
    case AMBIENT:
        return m_ambientColor;
    case DIFFUSE:
        return m_diffuseColor;
    case EMISSIVE:
        return m_emissiveColor;
    case SPECULAR:
        return m_specularColor;
    }
    throw std::invalid_argument("Invalid target argument.");
}

void Material::setShininess(float shininess)
{
    invalidateRenderCache();
    m_shininess = shininess;
}

boost::shared_ptr<Object3D> Material::duplicateImpl(boost::shared_ptr<Object3D> target)
{
    // A null target gets a new Material, and the Object3D part is copied first.
    if (!target)
        target = Material::create();
    Object3D::duplicateImpl(target);
    // When target is not a Material, only its Object3D part is copied.
    if (Material* copy = dynamic_cast<Material*>(target.get())) {
        copy->setAmbientColor(m_ambientColor);
        copy->setDiffuseColor(m_diffuseColor);
        copy->setEmissiveColor(m_emissiveColor);
        copy->setSpecularColor(m_specularColor);
        copy->setShininess(m_shininess);
        copy->setVertexColorTrackingEnable(m_vertexColorTrackingEnabled);
    }
    return target;
}

void Material::load(M3gObjectInputStream& stream, const ObjectList& objects)
{
    Object3D::load(stream, objects);
    // Read in file order. readColorRGB gives alpha 0, which setRGB ignores; diffuse alone carries
    // an alpha.
    setAmbientColor(int(stream.readColorRGB()));
    setDiffuseColor(int(stream.readColorRGBA()));
    setEmissiveColor(int(stream.readColorRGB()));
    setSpecularColor(int(stream.readColorRGB()));
    setShininess(stream.readFloat32());
    setVertexColorTrackingEnable(stream.readBoolean());
}

void Material::print()
{
    Object3D::print();
    printLine("Material Object");
    printLine("================");
    printField("AmbientColor:  0x%X", unsigned(m_ambientColor));
    printField("DiffuseColor:  0x%X", unsigned(m_diffuseColor));
    printField("EmissiveColor: 0x%X", unsigned(m_emissiveColor));
    printField("SpecularColor: 0x%X", unsigned(m_specularColor));
    printField("Shininess:     %f", m_shininess);
    printField("VertexColorTrackingEnabled: %u", unsigned(m_vertexColorTrackingEnabled));
}

}
