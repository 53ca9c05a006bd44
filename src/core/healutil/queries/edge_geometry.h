// The curves and the span of an edge.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// Appends the edge's own curve, or else those of its fins, and then if asked its nominal curve.
int CollectEdgeCurves(MX_EDGE_t edge, bool withNominal, std::vector<MX_CURVE_t>& curves,
                      std::vector<MX_INTERVAL_t>& intervals);

// Clears the lists first. A fin whose curve or interval cannot be asked is left out, and so is one
// without a curve of its own unless `keepBareFins`, when it comes with a null curve and a zero
// interval. False only when the edge's fins cannot be asked.
bool CollectFinCurves(MX_EDGE_t edge, std::vector<MX_FIN_t>& fins, std::vector<MX_CURVE_t>& curves,
                      std::vector<MX_INTERVAL_t>& intervals, bool keepBareFins);

// 1, with the curve, when the edge's nominal curve is a trimmed curve whose first nominal edge is
// this one; else 0, with a null curve.
int AskEdgeNominalCurve(MX_EDGE_t edge, MX_CURVE_t& curve);

// Returns 0; 1, with distance 0, when a vertex has no point; or -1, with the distance untouched,
// when the edge lacks two distinct vertices.
int EdgeEndVertexDistance(MX_EDGE_t edge, double& distance);

// The interval that the edge occupies on any curve, from the positions of its vertices. On a
// periodic curve it is the arc that holds the middle of the edge, and may run past the seam.
int AskEdgeVertexParams(MX_EDGE_t edge, MX_CURVE_t curve, MX_INTERVAL_t& interval);

// Whether a curve meets the edge's end vertex before its start, so that the edge, which runs with a
// curve attached to it, would run from its end to its start: round a periodic curve, whether it
// meets the end vertex before the middle of the edge's own curve. False for an edge without two
// distinct vertices, for a periodic curve on an edge without a curve and after a failed query.
bool RunsAgainstEdge(MX_EDGE_t edge, MX_CURVE_t curve);

// The interval that the fin occupies on any curve, from where its vertices project, in the fin's
// direction; across the seam where the fin's own curve is periodic and runs with the fin. Gives the
// code of a failed projection.
int AskFinInterval(MX_FIN_t fin, MX_CURVE_t curve, MX_INTERVAL_t& interval);

// The fin's interval on a tolerant edge, else the edge's. True, with the interval untouched, for a
// fin without an edge.
bool AskFinOrEdgeInterval(MX_FIN_t fin, MX_INTERVAL_t& interval);

}  // namespace mendrix
