#ifndef HANDSCENE_GESTUREMATCHING_H
#define HANDSCENE_GESTUREMATCHING_H

#include "handscene/GestureSample.h"

#include <cstdint>

namespace handscene {

// Keeps the samples from the first to the last whose energy (x² + y² + z²) exceeds 140; a
// capture that never exceeds it is kept whole.
void trimIdleSamples(GestureSamples& samples);

// Replaces the samples by the means of windows of 8 advancing by 4 (the last ones shorter),
// with one g (10) taken off z.
void smoothSamples(GestureSamples& samples);

// Brings the samples to exactly 200: a longer run keeps sample trunc(i * r) at place i
// (r = n / 200); a shorter one puts sample x at place trunc(x / r), interpolates the places
// between two samples linearly (integer arithmetic, truncating toward zero) and repeats the
// last sample over the places after it. An empty run stays empty.
void resampleSamples(GestureSamples& samples);

// Dynamic time warping distance between two sample runs: the cheapest monotone alignment,
// each pair costing the squared distance between its samples. The largest value when either
// run is empty, since nothing aligns.
int64_t dtwDistance(const GestureSamples& a, const GestureSamples& b);

// Index of the template nearest to `samples` (the lower index on equal distances); empty
// templates take no part. -1 for an empty capture or when no template has samples.
int classifyGesture(const GestureSamples& samples, const std::vector<GestureSamples>& templates);

}

#endif
