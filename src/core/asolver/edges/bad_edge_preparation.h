// The work around an edge that the bad-edge repair rebuilds: what its present curve is, growing
// the neighbouring vertices over a new curve's crossings, putting a vertex back where its edges'
// curves meet, and what vanished with an edge removed as redundant.
#pragma once

#include <array>
#include <set>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

struct RemovedEdgeRecord {
  MX_EDGE_t edge = MX_ENTITY_null;
  std::vector<int> faces;     // those that went with it
  std::vector<int> vertices;  // likewise
};

// `elementary`: the curve is a line, circle or ellipse. `offFaces`: it is an SP-curve or an
// intersection curve that does not lie on the edge's own face surfaces. Both false after an error.
void PrepareBadEdge(MX_EDGE_t edge, bool& elementary, bool& offFaces);

// Grows the precisions of the vertices next to the edge until they cover where `curve` crosses
// the neighbouring fins' curves, and lists them in `vertices`. False after rolling back, when a
// crossing cannot be covered or a query fails.
bool ResetBadEdgeFinPrecision(int version, MX_EDGE_t edge, MX_CURVE_t curve, double tolerance,
                              std::set<int>& vertices);
// The step for one neighbouring fin. False when a query fails; `blocked` when a crossing cannot be
// covered. What it changed stays for the caller to roll back.
bool GrowFinVertexPrecisions(int version, MX_FIN_t fin, MX_CURVE_t curve,
                             const MX_INTERVAL_t& interval, double tolerance,
                             std::set<int>& vertices, bool& blocked);

// Moves the vertex to where the curves of its two to four edges cross. 1 for a vertex with fewer
// than two edges, else 0.
int ResetBadEdgeVertexPrecision(int version, MX_VERTEX_t vertex);
// 0 with the one crossing of the two edges' curves near the vertex, else 1 and the origin.
int IntersectEdgeCurvesAtVertex(MX_VERTEX_t vertex, MX_EDGE_t first, MX_EDGE_t second,
                                MX_VECTOR_t& point);

// Appends what vanished with the edge, unless it still exists; then gives 0.
int RecordRemovedEdge(MX_EDGE_t edge, const std::array<MX_VERTEX_t, 2>& vertices,
                      const std::vector<int>& faces, std::vector<RemovedEdgeRecord>& removed);

}  // namespace mendrix
