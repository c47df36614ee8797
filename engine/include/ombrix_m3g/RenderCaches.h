#ifndef OMBRIX_M3G_RENDERCACHES_H
#define OMBRIX_M3G_RENDERCACHES_H

#include <boost/shared_ptr.hpp>

namespace ombrix_m3g {

class Appearance;
class CompositingMode;
class Fog;
class Material;
class PolygonMode;

// What the renderer sent to OpenGL ES last, so that unchanged state is not sent again. The
// setters of a component that the renderer would otherwise skip empty its cache entry.
extern boost::shared_ptr<Appearance> s_currentAppearance;
extern boost::shared_ptr<Fog> s_currentFog;
extern boost::shared_ptr<Material> s_currentMaterial;
extern boost::shared_ptr<PolygonMode> s_currentPolygonMode;
extern boost::shared_ptr<CompositingMode> s_currentCompositingMode;

// The defaults for absent components are known to be in place.
extern bool s_fogDisabled;
extern bool s_lightingDisabled;
extern bool s_defaultPolygonModeSet;
extern bool s_defaultCompositingSet;
// Counts changes of the model-view matrix that light positions are sent under: OpenGL ES
// keeps a light's position as transformed at the time it was sent.
extern unsigned s_lightSpaceGeneration;

}

#endif
