// The points where the curves that meet at a vertex end, or come closest to one another: what a
// vertex's position and precision have to answer for. All of these append to the caller's points
// and change nothing in the model.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// The end of the edge's own geometry at its start or end: for a tolerant edge its nominal curve's,
// if asked for and there is one, else nothing; for an exact edge the curve at the end of the
// edge's interval with `useParams`, else the curve point nearest that end's vertex. False only when
// a query fails.
bool AskEdgeEndCurvePoint(MX_EDGE_t edge, bool atStart, bool useNominal, bool useParams,
                          std::vector<MX_VECTOR_t>& points);
// The ends of a tolerant edge's fin curves at its start or end; nothing for an exact edge. False
// only when the edge's precision cannot be asked.
bool AddFinCurveEnds(MX_EDGE_t edge, bool atStart, std::vector<MX_VECTOR_t>& points);

// The curve ends of every edge at the vertex but `excludedEdge` (0 for none), as the two above give
// them. Where that leaves the points empty, the closest points of each pair of edge curves are
// taken instead, and the answer is whether any were found. False when the edges cannot be asked.
bool CollectVertexCurveEnds(MX_VERTEX_t vertex, MX_EDGE_t excludedEdge,
                            std::vector<MX_VECTOR_t>& points, bool useNominal, bool useParams);
inline bool CollectVertexCurveEndsAll(MX_VERTEX_t vertex, std::vector<MX_VECTOR_t>& points,
                                      bool useNominal, bool useParams) {
  return CollectVertexCurveEnds(vertex, MX_ENTITY_null, points, useNominal, useParams);
}

// The closest points of the curves of pairs of edges at the vertex: every pair, or at a vertex of
// nine edges or more only the fins that follow each other in a loop. Where two curves come as close
// at several places (a line through a circle), the place nearest the vertex. With `firstOnly` the
// first pair that gives points is the last. Whether any pair gave points.
bool CollectCurvePairClosestPoints(MX_VERTEX_t vertex, MX_EDGE_t excludedEdge,
                                   std::vector<MX_VECTOR_t>& points, bool firstOnly);

}  // namespace mendrix
