#ifndef HANDSCENE_GESTURESAMPLE_H
#define HANDSCENE_GESTURESAMPLE_H

#include <vector>

namespace handscene {

// An acceleration in tenths of g, truncated toward zero.
struct GestureSample {
    int x;
    int y;
    int z;
};

inline bool operator==(const GestureSample& a, const GestureSample& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

using GestureSamples = std::vector<GestureSample>;

}

#endif
