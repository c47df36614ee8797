/*
 * Prepares gesture sample runs and compares them. Trimming drops idle ends, smoothing replaces the
 * run by means of overlapping windows, and resampling fixes the length. classifyGesture ranks
 * templates by the warping distance.
 */
#include "handscene/GestureMatching.h"

#include <algorithm>
#include <limits>

namespace handscene {

namespace {

// Capture values stay within +-49 and template files within 16 bits, so 64-bit sums can't
// overflow on any path.
int64_t energy(const GestureSample& s)
{
    // For example (10, 5, 3) gives 100 + 25 + 9 = 134, which is below the idle limit.
    return int64_t{s.x} * s.x + int64_t{s.y} * s.y + int64_t{s.z} * s.z;
}

int64_t cost(const GestureSample& a, const GestureSample& b)
{
    const int64_t dx = int64_t{a.x} - b.x;
    const int64_t dy = int64_t{a.y} - b.y;
    const int64_t dz = int64_t{a.z} - b.z;
    // For example (1, 2, 3) against (4, 6, 3) costs 9 + 16 + 0 = 25.
    return dx * dx + dy * dy + dz * dz;
}

constexpr double kIdleEnergy = 140.0;
constexpr int kSmoothingWindow = 8;
constexpr int kSmoothingStep = 4;
constexpr int kOneG = 10;
constexpr int kResampledLength = 200;

// The value at `step` of `steps` on the way from a to b.
int interpolate(int a, int b, int step, int steps)
{
    // The division truncates toward zero: interpolate(0, 10, 1, 3) is 3 and interpolate(0, -10, 1,
    // 3) is -3.
    return a + static_cast<int>((int64_t{b} - a) * step / steps);
}

}

void trimIdleSamples(GestureSamples& samples)
{
    // A sample whose energy is exactly 140 counts as idle.
    const auto active = [](const GestureSample& s) { return static_cast<double>(energy(s)) > kIdleEnergy; };
    const auto first = std::find_if(samples.begin(), samples.end(), active);
    if (first == samples.end())
        return;
    // base() of the reverse iterator points one past the last active sample, so it ends the kept
    // range.
    const auto last = std::find_if(samples.rbegin(), samples.rend(), active).base();
    samples = GestureSamples(first, last);
}

void smoothSamples(GestureSamples& samples)
{
    const int n = static_cast<int>(samples.size());
    GestureSamples means;
    means.reserve(static_cast<size_t>(n / kSmoothingStep + 1));
    for (int start = 0; start < n; start += kSmoothingStep) {
        // For n = 10, windows start at 0 (samples 0-7), 4 (samples 4-9, length 6) and 8 (length
        // 2), which gives three means.
        const int length = std::min(kSmoothingWindow, n - start);
        int64_t x = 0, y = 0, z = 0;
        for (int i = start; i < start + length; ++i) {
            x += samples[i].x;
            y += samples[i].y;
            z += samples[i].z;
        }
        means.push_back({static_cast<int>(x / length), static_cast<int>(y / length), static_cast<int>(z / length) - kOneG});
    }
    samples = std::move(means);
}

void resampleSamples(GestureSamples& samples)
{
    const int n = static_cast<int>(samples.size());
    if (n == 0)
        return;
    const double r = n / double(kResampledLength);
    // Resampling in place works here, since place i reads sample trunc(i * r), which is at least i
    // and not yet overwritten. For n = 300 (r = 1.5), place 3 takes sample 4.
    if (r > 1) {
        for (int i = 0; i < kResampledLength; ++i)
            samples[i] = samples[static_cast<size_t>(i * r)];
        samples.resize(kResampledLength);
        return;
    }
    GestureSamples spread(kResampledLength);
    int placed = 0; // the place of the previous sample
    for (int x = 0; x < n; ++x) {
        // With r <= 1 the places rise by at least one per sample. For n = 100 (r = 0.5), sample x
        // lands on place 2x and place 1 gets the truncated midpoint of samples 0 and 1.
        const int place = static_cast<int>(x / r);
        spread[place] = samples[x];
        const GestureSample& a = spread[placed];
        for (int p = placed + 1; p < place; ++p) {
            const int step = p - placed, steps = place - placed;
            spread[p] = {interpolate(a.x, samples[x].x, step, steps), interpolate(a.y, samples[x].y, step, steps),
                         interpolate(a.z, samples[x].z, step, steps)};
        }
        placed = place;
    }
    // For n = 100 the last sample sits at place 198, so only place 199 repeats it.
    std::fill(spread.begin() + placed + 1, spread.end(), samples[n - 1]);
    samples = std::move(spread);
}

int64_t dtwDistance(const GestureSamples& a, const GestureSamples& b)
{
    const size_t n = a.size();
    const size_t m = b.size();
    if (n == 0 || m == 0)
        return std::numeric_limits<int64_t>::max();
    // Row by row; only the previous row is needed for the next.
    std::vector<int64_t> previous(m), current(m);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < m; ++j) {
            int64_t best;
            if (i == 0 && j == 0)
                best = 0;
            else if (i == 0)
                best = current[j - 1];
            else if (j == 0)
                best = previous[j];
            else
                best = std::min({current[j - 1], previous[j], previous[j - 1]});
            // Row 0 builds only from the left and column 0 only from above; any other cell takes
            // the cheapest of left, above and diagonal.
            current[j] = cost(a[i], b[j]) + best;
        }
        std::swap(previous, current);
    }
    // After the final swap, `previous` holds the last row.
    return previous[m - 1];
}

int classifyGesture(const GestureSamples& samples, const std::vector<GestureSamples>& templates)
{
    if (samples.empty())
        return -1;
    int nearest = -1;
    int64_t nearestDistance = 0;
    for (size_t t = 0; t < templates.size(); ++t) {
        if (templates[t].empty())
            continue;
        const int64_t distance = dtwDistance(samples, templates[t]);
        // The strict comparison keeps the lower index when distances are equal.
        if (nearest < 0 || distance < nearestDistance) {
            nearest = static_cast<int>(t);
            nearestDistance = distance;
        }
    }
    return nearest;
}

}
