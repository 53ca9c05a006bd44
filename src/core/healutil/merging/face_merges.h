// Merging two edges of which at least one has two faces, by changing the faces between them:
// connecting their ends across the face that they share, then deleting or unslitting the face that
// lies between them. All return merge codes (MergeCode) and undo nothing: they run inside the mark
// of the calling merge, and record their changes in its lists.
#pragma once

#include <array>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

// Two vertices, the first being the end that is joined first.
using VertexPairing = std::array<MX_VERTEX_t, 2>;

// One edge with one face, the other with two; the manifold edge stays.
int MergeLaminarWithManifoldEdge(MX_EDGE_t first, MX_EDGE_t second);
// Both edges with two faces.
int MergeManifoldEdges(MX_EDGE_t first, MX_EDGE_t second);

// Deletes the face of the laminar edge of the two, which must also be a face of the other.
int DeleteFaceBetweenEdges(MX_EDGE_t first, MX_EDGE_t second);
// Closes off the face between two edges that share one vertex and one loop, then deletes it.
int MergeEdgesSharingOneVertex(MX_EDGE_t first, MX_EDGE_t second);
// For two edges of the face that share no vertex: joins their ends pairwise by edges across the
// face and collapses those, so that the ends become common vertices.
int JoinEdgeEndsAcrossFace(MX_FACE_t face, MX_EDGE_t first, MX_EDGE_t second);
// Bridges every loop of the face other than those of the two edges to the first edge's loop.
// A ring loop gets a vertex of its own for the bridge, which is listed in `ringVertices`.
int BridgeOtherLoopsOfFace(MX_FACE_t face, MX_EDGE_t first, MX_EDGE_t second,
                           std::vector<int>& bridges, std::vector<int>& ringVertices);
// Joins two vertices of a loop by a new edge, beside the given edges, splitting off a new face.
int ConnectVerticesInLoop(MX_VERTEX_t vertexA, MX_EDGE_t edgeA, MX_VERTEX_t vertexB,
                          MX_EDGE_t edgeB, MX_LOOP_t loop, MX_EDGE_t& newEdge);
// Joins two loops by a new edge between the vertices.
int ConnectVerticesAcrossLoops(MX_VERTEX_t vertexA, MX_EDGE_t edgeA, MX_LOOP_t loopA,
                               MX_VERTEX_t vertexB, MX_EDGE_t edgeB, MX_LOOP_t loopB,
                               MX_EDGE_t& newEdge);

// Pairs the ends of the edges: shared vertices first, else by distance (a tie pairs the first
// edge's start with the second's end). Returns how many ends are shared, 0 to 3.
int PairEdgeEnds(MX_EDGE_t first, MX_EDGE_t second, VertexPairing& pairA, VertexPairing& pairB);
// Appends each loop that holds fins of both edges, or two fins of one; returns how many were
// appended, and 0, leaving `loops` alone, after a failed query.
int CommonLoopsOfEdges(MX_EDGE_t first, MX_EDGE_t second, std::vector<int>& loops);
// The edge's only loop, or the last of its loops that belongs to the face; 0 if none.
MX_LOOP_t LoopOfEdgeInFace(MX_FACE_t face, MX_EDGE_t edge);
// The first fin of the loop that ends at the vertex and the first that starts there;
// MergeCode::kFailed unless there are both.
int FinsAtVertexInLoop(MX_VERTEX_t vertex, MX_LOOP_t loop, MX_FIN_t& arriving, MX_FIN_t& leaving);
// The edge's fin in the loop and its neighbour at the vertex, in loop order.
int FinsAtVertexBesideEdge(MX_VERTEX_t vertex, MX_LOOP_t loop, MX_EDGE_t edge, MX_FIN_t& finIn,
                           MX_FIN_t& finOut);

}  // namespace mendrix
