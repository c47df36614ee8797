// The engine's process-wide objects, all in this one translation unit so that static
// initialisation builds them in the order they are defined here; all but the Graphics3D
// instance are destroyed in reverse order at exit.
#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/Background.h"
#include "ombrix_m3g/CapabilityLimits.h"
#include "ombrix_m3g/CompositingMode.h"
#include "ombrix_m3g/EngineGlobals.h"
#include "ombrix_m3g/Fog.h"
#include "ombrix_m3g/Graphics3D.h"
#include "ombrix_m3g/Material.h"
#include "ombrix_m3g/PolygonMode.h"
#include "ombrix_m3g/RenderCaches.h"
#include "ombrix_m3g/RenderLayer.h"

namespace ombrix_m3g {

// Constant-initialised: valid before any code runs.
int s_maxViewportWidth = 100000;
int s_maxViewportHeight = 100000;
int s_maxTextureUnits = 1;
int s_maxTransformsPerVertex = 0;
int s_maxSpriteCropDimension = 256;
bool s_propertiesReady = false;
bool s_fogDisabled = false;
bool s_lightingDisabled = false;
bool s_defaultPolygonModeSet = false;
bool s_defaultCompositingSet = false;
unsigned s_lightSpaceGeneration = 0;

// Never destroyed: it lives until the process ends.
Graphics3D* Graphics3D::s_instance = new Graphics3D();
std::map<std::string, int> s_properties;
const Transform s_identityTransform;
boost::shared_ptr<Appearance> s_currentAppearance;
boost::shared_ptr<Fog> s_currentFog;
boost::shared_ptr<Material> s_currentMaterial;
boost::shared_ptr<PolygonMode> s_currentPolygonMode;
boost::shared_ptr<CompositingMode> s_currentCompositingMode;
boost::shared_ptr<Background> s_defaultBackground = Background::createDefault();
RenderLayer s_renderLayers[RENDER_LAYER_COUNT];

}
