#ifndef OMBRIX_M3G_STATEAPPLIERS_H
#define OMBRIX_M3G_STATEAPPLIERS_H

#include <boost/shared_ptr.hpp>

namespace ombrix_m3g {

class Appearance;
class Background;
class CompositingMode;
class Fog;
class Graphics3D;
class Material;
class PolygonMode;
class Texture2D;

// Turn an appearance into OpenGL ES state. Fog, polygon mode and material are sent only when
// they differ from what was sent last (RenderCaches.h); defaults for absent components are sent
// at most once until a real component is applied.
void applyAppearance(Graphics3D& g3d, const boost::shared_ptr<Appearance>& appearance);
void applyFog(const boost::shared_ptr<Fog>& fog);
void applyPolygonMode(const boost::shared_ptr<PolygonMode>& mode);
void applyMaterial(const boost::shared_ptr<Material>& material);
void applyCompositingMode(const boost::shared_ptr<CompositingMode>& mode);
void disableFog();
void disableLighting();
void applyDefaultPolygonMode();
void applyDefaultCompositing();
void applyTexture(Graphics3D& g3d, const boost::shared_ptr<Texture2D>& texture, int unit);
void disableTextureUnit(int unit);
void applyLightScope(Graphics3D& g3d, int scope);
// Forgets what was sent and sends the defaults again, for a newly bound target.
void resetRenderState();

// Clears the bound target with a background, or with the default one when it is empty.
void drawBackground(Graphics3D& g3d, const boost::shared_ptr<Background>& background);

}

#endif
