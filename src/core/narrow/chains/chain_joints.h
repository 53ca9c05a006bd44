// How one edge of a chain meets the next: the tangents at the edge's ends, and the other edge at
// a vertex where only two meet.
#pragma once

#include <array>

#include <vormel/types.h>

namespace mendrix {

// The unit tangents, along the edge, at its start and its end, each taken where the curve leaves
// the vertex's tolerance sphere. False for an edge without vertices or geometry.
bool EdgeEndTangents(MX_EDGE_t edge, std::array<MX_VECTOR_t, 2>& tangents);

// The edge other than `edge` at the vertex, when exactly two meet there, and whether it starts
// there. False otherwise or after a failed query.
bool OtherEdgeAtVertex(MX_VERTEX_t vertex, MX_EDGE_t edge, MX_EDGE_t& other, bool& startsHere);

// The turn, in radians, from leaving one edge at one of its ends into the next edge at one of its
// ends. `leavesAtEnd`: the walk leaves the first edge at its end (so it ran along it);
// `entersAtStart`: it enters the second at its start (so it runs along it).
double JointTurn(const std::array<MX_VECTOR_t, 2>& leaving, bool leavesAtEnd,
                 const std::array<MX_VECTOR_t, 2>& entering, bool entersAtStart);

}  // namespace mendrix
