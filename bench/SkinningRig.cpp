/*
 * Builds a posed skinned mesh once through the engine's public interface, and gives a plain loop
 * the same per-bone matrices so it can redo the skinning directly on the stored positions. rig()
 * fills the vertex array, hangs the bones in chains, attaches two weighted bones to each vertex
 * segment and then poses them. prepareBones must run on that posed rig: it reads each bone's
 * composite and rest transforms, multiplies them, folds in the position scale and bias, and pairs
 * the result with the segment and a normalised weight. blend then applies those entries to the
 * stored shorts, and shown turns a stored value back into a displayed coordinate.
 */
#include "SkinningRig.h"

#include "ombrix_m3g/TriangleStripArray.h"
#include "ombrix_m3g/VertexBuffer.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace ombrix_bench {

using namespace ombrix_m3g;

namespace {

const int CHAIN = 5;           // bones hang in chains of this length below the skeleton
const int MAIN_WEIGHT = 3;     // each vertex: its segment's bone
const int NEIGHBOUR_WEIGHT = 1; // and the next bone
const float SCALE = 0.01f;
const float BIAS[3] = {1.0f, -2.0f, 0.5f};

int segmentStart(int bone)
{
    // Splits the vertices into BONES contiguous segments in proportion, widened to 64 bits before
    // the multiply. With 20,000 vertices and 30 bones, bone 1 starts at 666 and bone 2 at 1333,
    // and segmentStart(BONES) is VERTICES, so the segments cover every vertex exactly once.
    return int(int64_t(bone) * VERTICES / BONES);
}

// The composite conjugated by the position scale and bias, as the engine folds it.
void foldScaleAndBias(const float* k, float* out)
{
    // Displayed positions are p = s·q + b. The result maps a stored q to (row_a·(p,1) − b_a·w)/s,
    // where w is row 3 applied to (p,1). In the linear part the factor s and the division by s
    // cancel, which is why only the translation column is divided. Each entry is worked in double
    // and rounded to float once.
    const double s = SCALE;
    const double b[3] = {BIAS[0], BIAS[1], BIAS[2]};
    const double wOfBias = double(k[12]) * b[0] + double(k[13]) * b[1] + double(k[14]) * b[2] + double(k[15]);
    for (int a = 0; a < 3; ++a) {
        const float* row = k + a * 4;
        for (int j = 0; j < 3; ++j)
            out[a * 4 + j] = float(double(row[j]) - b[a] * double(k[12 + j]));
        const double rowOfBias = double(row[0]) * b[0] + double(row[1]) * b[1] + double(row[2]) * b[2] + double(row[3]);
        out[a * 4 + 3] = float((rowOfBias - b[a] * wOfBias) / s);
    }
}

} // namespace

Rig& rig()
{
    // The lambda runs on the first call only, and C++11 makes that initialisation thread-safe.
    // Every later call returns the same posed rig.
    static Rig r = [] {
        Rig built;
        std::vector<int16_t> xyz(size_t(VERTICES) * 3);
        for (int v = 0; v < VERTICES; ++v) {
            // The multipliers spread the vertices over [-1000, 999] on each axis, so every value
            // fits in int16_t.
            xyz[size_t(v) * 3] = int16_t((v * 37) % 2000 - 1000);
            xyz[size_t(v) * 3 + 1] = int16_t((v * 53) % 2000 - 1000);
            xyz[size_t(v) * 3 + 2] = int16_t((v * 71) % 2000 - 1000);
        }
        // Three components of two bytes each, to match the int16_t coordinates.
        built.positions = VertexArray::create(VERTICES, 3, 2);
        built.positions->set(0, VERTICES, xyz.data());
        auto vertices = VertexBuffer::create();
        vertices->setPositions(built.positions, SCALE, BIAS);

        auto skeleton = Group::create();
        for (int b = 0; b < BONES; ++b) {
            auto bone = Group::create();
            bone->setTranslation(float(b % 7) - 3.0f, float(b % 5), 0.5f * float(b % 3));
            (b % CHAIN == 0 ? skeleton : built.bones.back())->addChild(bone);
            built.bones.push_back(bone);
        }
        const int three = 3;
        built.mesh = SkinnedMesh::create(vertices, TriangleStripArray::create(0, &three, 1),
                                         boost::shared_ptr<Appearance>(), skeleton);
        for (int b = 0; b < BONES; ++b) {
            const int first = segmentStart(b);
            const int count = segmentStart(b + 1) - first;
            // Each segment gets weight 3 from its own bone and weight 1 from the next bone. The
            // last bone's neighbour wraps to bone 0.
            built.mesh->addTransform(built.bones[size_t(b)], MAIN_WEIGHT, first, count);
            built.mesh->addTransform(built.bones[size_t((b + 1) % BONES)], NEIGHBOUR_WEIGHT, first, count);
        }
        // A pose away from the rest pose.
        for (int b = 0; b < BONES; ++b) {
            // The pose is applied only after every addTransform call, so the bones no longer match
            // their transforms at binding time.
            built.bones[size_t(b)]->postRotate(float(5 + b), 0.3f, 1.0f, 0.2f);
            built.bones[size_t(b)]->translate(0.25f * float(b % 4), -0.5f, 0.1f);
        }
        return built;
    }();
    return r;
}

// Produces 2·BONES entries ordered by bone: the own-bone share first, then the neighbour's, both
// over the same segment. If the bones are moved later, the entries must be prepared again.
std::vector<PreparedBone> prepareBones(Rig& r)
{
    std::vector<PreparedBone> prepared;
    for (int b = 0; b < BONES; ++b) {
        const int first = segmentStart(b);
        const int end = segmentStart(b + 1);
        for (int k = 0; k < 2; ++k) {
            const boost::shared_ptr<Group>& bone = r.bones[size_t(k == 0 ? b : (b + 1) % BONES)];
            Transform composite, rest;
            bone->getTransformTo(r.mesh, composite);
            r.mesh->getBoneTransform(bone, rest);
            composite.postMultiply(rest);
            float rows[16];
            composite.get(rows);
            PreparedBone p;
            foldScaleAndBias(rows, p.m);
            p.first = first;
            p.end = end;
            // Normalises the weights: 3/(3+1) = 0.75 for the own bone and 1/(3+1) = 0.25 for the
            // neighbour.
            p.weight = float(k == 0 ? MAIN_WEIGHT : NEIGHBOUR_WEIGHT) / float(MAIN_WEIGHT + NEIGHBOUR_WEIGHT);
            prepared.push_back(p);
        }
    }
    return prepared;
}

void blend(const std::vector<PreparedBone>& bones, const int16_t* base, int16_t* out)
{
    // Clearing first matters because every entry adds onto out rather than assigning to it.
    std::fill(out, out + size_t(VERTICES) * 3, int16_t(0));
    for (const PreparedBone& bone : bones) {
        for (int v = bone.first; v < bone.end; ++v) {
            const float x = base[v * 3], y = base[v * 3 + 1], z = base[v * 3 + 2];
            for (int a = 0; a < 3; ++a) {
                const float* row = bone.m + a * 4;
                const float s = float(out[v * 3 + a]) + (row[0] * x + row[1] * y + row[2] * z + row[3]) * bone.weight;
                // Truncates after each share instead of once at the end, so the order of the
                // shares matters. Adding 5.9 and then 2.6 gives 5 and then 7, where summing first
                // would give 8.
                out[v * 3 + a] = int16_t(int(s));
            }
        }
    }
}

float shown(int16_t stored, int axis)
{
    // Stored 100 on axis 1 is shown as 100 × 0.01 − 2 = −1.0.
    return float(stored) * SCALE + BIAS[axis];
}

void discardStandardError()
{
    const int devNull = open("/dev/null", O_WRONLY);
    // Points descriptor 2 at /dev/null, so every later write to standard error is lost. The
    // temporary descriptor is then closed, because descriptor 2 keeps the file open.
    dup2(devNull, STDERR_FILENO);
    close(devNull);
}

}
