// Simplifying the curves of a chain of edges on one analytic face into lines and arcs.
#pragma once

#include <vector>

#include "core/simplify/onsurface/curve_su_simplificator.h"

namespace mendrix {

// Lines and circles for the edges of a chain on a plane, cylinder, cone, sphere or torus: one tag
// per curve, 0 where none was found, the edge's own curve where it stays, and one tag for all the
// edges that came to share a curve. The tolerance is at least 1e-8 and the samples at least 15.
bool SimplifyCurveOnSurface(EdgeChainOnSurface& chain, std::vector<int>& curves, int sampleCount,
                            double tolerance);
bool MakeCurveSuSimplificator(EdgeChainOnSurface& chain, CurveSegmentState& state);
bool BuildCurveSegments(const EdgeChainOnSurface& chain, CurveSegmentState& state);
bool FitCurveSegment(const EdgeChainOnSurface& chain, int index, CurveSegmentState& state);
bool MakeSegmentCurves(const EdgeChainOnSurface& chain, std::vector<int>& curves,
                       CurveSegmentState& state);

}  // namespace mendrix
