#ifndef OMBRIX_BENCH_THOUSANDMESHWORLD_H
#define OMBRIX_BENCH_THOUSANDMESHWORLD_H

// The render benchmarks' scene: a World of 1,000 small flat meshes sharing 10 appearances over
// three layers, seen by a parallel camera.
#include "ombrix_m3g/Mesh.h"
#include "ombrix_m3g/World.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace ombrix_bench {

struct ThousandMeshWorld {
    static const int MESHES = 1000;
    static const int APPEARANCES = 10;
    boost::shared_ptr<ombrix_m3g::World> world;
    std::vector<boost::shared_ptr<ombrix_m3g::Mesh>> meshes; // mesh m uses appearance m % APPEARANCES
};

// Built on first use and kept for the process.
ThousandMeshWorld& thousandMeshWorld();

}

#endif
