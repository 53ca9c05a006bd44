// Growing the vertices of an edge so that they still hold where a new curve for the edge meets the
// neighbouring edges. Only vertex positions and precisions change; the curve is not attached.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// Grows each vertex of the edge, through the neighbouring fins on both sides in each loop, just
// enough to hold the new curve's meeting with them, by no more than the tolerance. False, with
// every change rolled back, when a vertex would need more or a query fails.
bool RefitMergedEdgeCurve(MX_EDGE_t edge, MX_CURVE_t curve, double tolerance);

// For an exact neighbouring fin: each point where its curve crosses the new curve over
// `interval` is taken in by the nearer of the fin's vertices (the end on a tie). False when a query
// fails; `failed` when a vertex would grow beyond the tolerance or cannot be reset.
bool GrowVerticesToCurveIntersections(MX_FIN_t fin, MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                                      double tolerance, bool& failed);

// For a tolerant neighbouring fin (precision its edge's), which runs alongside the new curve: the
// vertex it shares with the edge (its start when `isNext`) is grown to hold the new curve from
// where it leaves the neighbour's curve to its end. `positive` tells whether the edge's own fin
// runs with the edge. False when a query or a sampling fails; `failed` also when the stretches
// within the precision are not single runs.
bool GrowTolerantNeighbourVertices(MX_FIN_t fin, bool isNext, double precision, MX_CURVE_t curve,
                                   bool positive, const MX_INTERVAL_t& interval, double tolerance,
                                   bool& failed);

}  // namespace mendrix
