// The lengths of edges, fins and face boundaries. Some answers stand for what could not be
// measured: callers compare them with tolerances, where each reads as long or as tiny on purpose.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// An edge whose two ends are one vertex, or that has none, and whose curve is not closed: tiny.
inline constexpr double kDegenerateEdgeLength = 5e-9;
// The nominal curve of an edge that has no other could not be measured: long.
inline constexpr double kUnmeasuredNominalLength = 10000.0;

// The length that small-feature identification stored on the edge, else the kernel's length of
// its curve (with `nominal`, of its nominal curve where it has no other), else the distance
// between its vertices: 0 when a vertex has no point. ToMXApi::Curve::kUnmeasuredLength when the
// kernel cannot measure the curve. Never fails.
double AskEdgeLength(MX_EDGE_t edge, bool nominal);

// The length of the fin's own curve, else its edge's. -1 for a fin with neither a curve nor an
// edge; otherwise the kernel's code.
int AskFinLength(MX_FIN_t fin, double& length);

// The sum over the face's edges, leaving out those that cannot be measured. The code is that of
// asking the edges.
int FacePerimeter(MX_FACE_t face, double& length);

}  // namespace mendrix
