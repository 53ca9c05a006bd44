// Collapsing an edge by merging its two vertices.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Edge {

struct MergeSettings {
  bool fixPrecisions = false;  // move and grow the survivor until it covers both old vertices
  bool optimiseEdge = false;   // with fixPrecisions: lower the edge's precision first
  bool underMark = false;      // roll a failure back
  double tolerance = 0.0;      // how much the survivor may grow; below 1e-8, no limit
};

// Deletes the edge and the given vertex of it. MX_ERROR_no_unique_answer when the vertices lie too
// far apart for the tolerance, and also, with optimiseEdge or underMark, when the survivor cannot
// be grown; the edges that prevent that are listed in `blockingEdges`.
int MergeVertices(MX_EDGE_t edge, MX_VERTEX_t vertex, const MergeSettings& settings = {},
                  std::vector<int>* blockingEdges = nullptr);
// The same, where the vertex that goes is the edge's end or its start.
int MergeVerticesOf(MX_EDGE_t edge, bool endGoes, const MergeSettings& settings = {},
                    std::vector<int>* blockingEdges = nullptr);

}  // namespace mendrix::ToMXApi::Edge
