// Polylines along the image, on a surface, of a straight line in its parameter space.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

struct UVLineLimits {
  double tolerance = 0.0;       // how far the line may stray from a chord
  double angleTolerance = 0.0;  // between a chord and the tangents at its ends
  double maxChord = 0.0;
};

// Replaces the lists, starting from at least four even segments. False, with no points, for a line
// of no length or a failed evaluation.
bool SampleSurfUVLine(MX_SURF_t surf, const MX_UV_t& start, const MX_UV_t& end,
                      const UVLineLimits& limits, std::vector<MX_VECTOR_t>& points, int segments,
                      std::vector<MX_UV_t>* params = nullptr);

// How many points such a polyline needs. Counting stops, still with success, near `maxCount` (0 for
// no limit).
bool CountSurfUVLineSamples(MX_SURF_t surf, const MX_UV_t& start, const MX_UV_t& end,
                            const UVLineLimits& limits, int& count, int maxCount);

}  // namespace mendrix
