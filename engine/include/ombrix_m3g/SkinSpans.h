#ifndef OMBRIX_M3G_SKINSPANS_H
#define OMBRIX_M3G_SKINSPANS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ombrix_m3g {

// A run of consecutive vertices that share one list of bone influences, so that a draw can
// take each bone's share over the whole run with the bone's matrix held in registers.
struct SkinSpan {
    uint32_t firstVertex;
    uint32_t endVertex;
    uint32_t firstInfluence; // into the influence list the spans were built with
    uint32_t endInfluence;
    bool covered; // false: no record covers these vertices
};

// Rebuilds the spans of vertices 0 .. vertexCount-1 from the records, taken in order:
// range(r, first, end) gives record r's vertices (false for a record to leave out),
// influenceOf(r, v) its influence on vertex v, covered(v) whether any record covers v.
// Influences compare with ==; each vertex's list keeps the records' order.
template <class Influence, class Range, class InfluenceOf, class Covered>
void buildSkinSpans(size_t vertexCount, size_t recordCount, Range range, InfluenceOf influenceOf, Covered covered,
                    std::vector<Influence>& influences, std::vector<SkinSpan>& spans)
{
    std::vector<uint32_t> start(vertexCount + 1, 0);
    size_t first = 0;
    size_t end = 0;
    for (size_t r = 0; r < recordCount; ++r) {
        if (!range(r, first, end))
            continue;
        for (size_t v = first; v < std::min(end, vertexCount); ++v)
            ++start[v + 1];
    }
    for (size_t v = 0; v < vertexCount; ++v)
        start[v + 1] += start[v];
    std::vector<Influence> perVertex(start[vertexCount]);
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    for (size_t r = 0; r < recordCount; ++r) {
        if (!range(r, first, end))
            continue;
        for (size_t v = first; v < std::min(end, vertexCount); ++v)
            perVertex[next[v]++] = influenceOf(r, v);
    }

    influences.clear();
    spans.clear();
    for (size_t v = 0; v < vertexCount; ++v) {
        const bool isCovered = covered(v);
        const auto listBegin = perVertex.begin() + start[v];
        const auto listEnd = perVertex.begin() + start[v + 1];
        if (!spans.empty() && spans.back().covered == isCovered
            && std::equal(listBegin, listEnd, influences.begin() + spans.back().firstInfluence,
                          influences.begin() + spans.back().endInfluence)) {
            ++spans.back().endVertex;
            continue;
        }
        const uint32_t at = uint32_t(influences.size());
        influences.insert(influences.end(), listBegin, listEnd);
        spans.push_back({uint32_t(v), uint32_t(v + 1), at, uint32_t(influences.size()), isCovered});
    }
}

}

#endif
