// Points along a fin.
#pragma once

#include <vector>

#include <vormel/types.h>

#include "core/fit/sampling/chordal_segments.h"

namespace mendrix {

// A chordal polyline in the fin's direction. With `trimAtVertices` it ends at the spheres of the
// vertices, unless they overlap. A budget of 0 sets no limit on the segments.
bool SampleFinCurve(MX_FIN_t fin, const ChordLimits& limits, std::vector<MX_VECTOR_t>& points,
                    bool trimAtVertices, int budget = 0);

// The steps + 1 points at even steps of the fin's interval, in its direction, trimmed likewise.
bool SampleFinPoints(MX_FIN_t fin, int steps, std::vector<MX_VECTOR_t>& points,
                     bool trimAtVertices);

// Each fin's SampleFinPoints, trimmed, one after the other. No fins give no points.
bool SampleLoopFinsEvenly(const std::vector<int>& fins, int steps,
                          std::vector<MX_VECTOR_t>& points);

}  // namespace mendrix
