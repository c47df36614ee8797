#ifndef HANDSCENE_GEOMETRYBUILDERS_H
#define HANDSCENE_GEOMETRYBUILDERS_H

#include <boost/shared_ptr.hpp>

#include <cstdint>

namespace ombrix_m3g {
class Group;
class Mesh;
}

namespace handscene {

// A textured box from -1 to 1, six faces of one strip each. Every box shares one vertex
// buffer, strip array, appearance and material: each call sets the shared position scale
// (so it applies to every box built before) and puts a new blue 128 x 64 texture on the
// shared appearance.
boost::shared_ptr<ombrix_m3g::Mesh> buildBox(float scale);

// A floor quad from -1 to 1 in X and Z with its texture repeated `repeat` times, drawn from
// both sides.
boost::shared_ptr<ombrix_m3g::Mesh> buildQuad(int8_t repeat);

// Six inward-facing meshes, one per face, sharing one vertex buffer whose position scale
// each call sets.
boost::shared_ptr<ombrix_m3g::Group> buildSkybox(float scale);

}

#endif
