#ifndef OMBRIX_BENCH_SKINNINGRIG_H
#define OMBRIX_BENCH_SKINNINGRIG_H

// The skinning benchmarks' mesh, built through the public engine interface so that both engine
// builds skin the same thing: 20,000 vertices on 30 bones in chains of five, two bones per
// vertex, posed away from the rest pose. Beside it, a plain loop that blends the same
// positions in floating point from matrices and weights prepared once.
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/SkinnedMesh.h"
#include "ombrix_m3g/VertexArray.h"

#include <cstdint>
#include <vector>

namespace ombrix_bench {

const int VERTICES = 20000;
const int BONES = 30;

struct Rig {
    boost::shared_ptr<ombrix_m3g::SkinnedMesh> mesh;
    boost::shared_ptr<ombrix_m3g::VertexArray> positions;
    std::vector<boost::shared_ptr<ombrix_m3g::Group>> bones;
};

// Built once per process.
Rig& rig();

// One bone's share, as prepared for the plain loop: rows 0 to 2 of the matrix acting on the
// stored positions, and the range it covers.
struct PreparedBone {
    float m[12];
    int first;
    int end;
    float weight;
};

std::vector<PreparedBone> prepareBones(Rig& r);
// The plain loop: clears out, then adds every share, truncated as it is added.
void blend(const std::vector<PreparedBone>& bones, const int16_t* base, int16_t* out);
// A stored position of the rig as shown: scaled and biased.
float shown(int16_t stored, int axis);

// Standard error to /dev/null: the engine reports on it.
void discardStandardError();

}

#endif
