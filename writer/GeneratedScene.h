#ifndef OMBRIX_WRITER_GENERATEDSCENE_H
#define OMBRIX_WRITER_GENERATEDSCENE_H

// A scene holding every object type a file can carry, generated to a chosen size: small for
// fuzz seeds and load tests, tens of megabytes for the load benchmark.
#include "M3gWriter.h"

namespace ombrix_writer {

struct SceneShape {
    int meshes = 2;             // textured, lit meshes, each with a translation track
    int verticesPerMesh = 4;    // at least 4, one strip over them all
    int imageSize = 4;          // each mesh's texture: imageSize x imageSize RGB, a power of two
    int objectsPerSection = 40; // a new section starts after this many objects
    bool compressed = true;     // zlib sections, else stored ones
    bool sprite = true;         // a Sprite3D, which only the desktop build reads
};

// Every mesh, then a morphing mesh, a skinned mesh with its skeleton, optionally a sprite, a
// camera, a light and a background, all held by one world, the last object of the file.
M3gFile generateScene(const SceneShape& shape);

// The number of objects generateScene writes for the shape.
int generatedObjectCount(const SceneShape& shape);

// The shape of the load benchmarks' scene: about 20 MB in zlib sections.
SceneShape largeSceneShape();

}

#endif
