#ifndef HANDSCENE_APP_CAROUSELMESHES_H
#define HANDSCENE_APP_CAROUSELMESHES_H

#include <boost/shared_ptr.hpp>

#include <cstdint>

namespace ombrix_m3g {
class Mesh;
class Texture2D;
}

namespace handscene {

// A curved panel: 15 columns along an arc of `arcAngle` radians of a circle of `radius`, `height`
// tall, lit from outside and on both sides.
boost::shared_ptr<ombrix_m3g::Mesh> buildCurvedPanel(std::int16_t radius, std::int16_t height, float arcAngle,
                                                     float scale);

// A flat ring of 50 columns between two radii.
boost::shared_ptr<ombrix_m3g::Mesh> buildRing(std::int16_t innerRadius, std::int16_t outerRadius, float scale);

// The texture of the panel's first submesh, if it has one.
boost::shared_ptr<ombrix_m3g::Texture2D> panelTexture(const boost::shared_ptr<ombrix_m3g::Mesh>& panel);

// The highlighted panel shows its thumbnail unblended (REPLACE), the others mixed with their
// lit colour (DECAL). A panel without a texture is left alone.
void highlightPanel(const boost::shared_ptr<ombrix_m3g::Mesh>& panel, bool on);

// Puts an RGBA picture on the panel's first submesh as a clamped texture with this blending.
void setPanelPicture(const boost::shared_ptr<ombrix_m3g::Mesh>& panel, int width, int height,
                     const std::uint8_t* pixels, int blending);

}

#endif
