#ifndef OMBRIX_M3G_CAPABILITYLIMITS_H
#define OMBRIX_M3G_CAPABILITYLIMITS_H

namespace ombrix_m3g {

// Process-wide limits of the device. They start at compiled-in values and take the OpenGL ES
// values when the capability properties are first read; the texture-unit limit only rises.
extern int s_maxViewportWidth;
extern int s_maxViewportHeight;
extern int s_maxTextureUnits;
extern int s_maxTransformsPerVertex;
extern int s_maxSpriteCropDimension;
extern bool s_propertiesReady;

}

#endif
