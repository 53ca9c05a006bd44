// Points, tangents and angles of edges.
#pragma once

#include <span>

#include <vormel/types.h>

namespace mendrix {

inline constexpr int kNoCommonVertex = -1;
inline constexpr int kEdgeIsClosed = -2;

// At a fraction of the edge's parameter interval, counted from the edge's start.
bool EvalEdgeAtFraction(MX_EDGE_t edge, double fraction, MX_VECTOR_t& point);

// The same at several fractions at once; `points` holds one for each. False at the first point that
// cannot be evaluated, with those before it written.
bool EvalEdgeAtFractionChecked(MX_EDGE_t edge, std::span<const double> fractions,
                               std::span<MX_VECTOR_t> points);

// The unsigned angle at the vertex that two open edges share: 0 at a spike, π where one continues
// the other. Fails as AskCommonVertex does.
int EdgeAngleAtVertex(MX_EDGE_t first, MX_EDGE_t second, double& angle);

// Returns 0, kEdgeIsClosed when either edge lacks two distinct vertices, kNoCommonVertex, or the
// code of a failed query of the second edge.
int AskCommonVertex(MX_EDGE_t first, MX_EDGE_t second, MX_VERTEX_t& vertex);

// The first edge's first vertex if the second edge has it, else its second one if so. Closed and
// ring edges take part.
bool FindCommonVertex(MX_EDGE_t first, MX_EDGE_t second, MX_VERTEX_t& vertex);

// The angle at their common vertex between the chords to the edges' other vertices. False where
// there is no common vertex or a chord is shorter than 1e-8.
bool EdgeChordAngleAtVertex(MX_EDGE_t first, MX_EDGE_t second, double& angle);

}  // namespace mendrix
