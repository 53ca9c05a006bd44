// One new curve along a chain of edges, running the way that one of them, the reference, does.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Edge {

// MX_ERROR_unsuitable_entity, with nothing left behind, unless the kernel makes exactly one curve.
int MakeCurve(const std::vector<int>& edges, double tolerance, MX_EDGE_t reference,
              MX_CURVE_t& curve);

// Joins the polylines of mesh edges, which must meet within 1e-8 whatever the tolerance.
// MX_ERROR_unsuitable_entity for another kind of edge or for a gap. When an edge lacks its polyline
// the code is 0 but `polyline` is not written.
int JoinPolylineCurves(const std::vector<int>& edges, double tolerance, MX_EDGE_t reference,
                       MX_PLINE_t& polyline);

}  // namespace mendrix::ToMXApi::Edge
