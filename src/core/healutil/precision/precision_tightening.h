// Lowering precisions that are far larger than the geometry needs.
#pragma once

#include <map>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

struct PrecisionTightening {
  double factor;          // a precision is lowered only if it is this many times what is needed
  double leastPrecision;  // and at least this large
};

struct EdgeTighteningMode {
  bool alsoVertices = false;  // and then those of its vertices, which stay where they are
  bool byReset = false;       // by ResetEdgePrecision, with the least precision as the gap limit
};

// Lowers the precision to a little over the gap between the edge's curves (at least 1e-8 over it).
// False if a query or an attempted change failed. Only the reset makes a mark. `changed` tells
// whether the edge's precision was set.
bool TightenEdgePrecision(MX_EDGE_t edge, int version, const PrecisionTightening& how,
                          EdgeTighteningMode mode = {}, bool* changed = nullptr);

// Every edge and then every vertex of the face or faces, each once; false if any failed.
bool TightenFacePrecisions(MX_FACE_t face, int version, const PrecisionTightening& how,
                           bool byReset = false);
bool TightenFacesPrecisions(const std::vector<int>& faces, int version,
                            const PrecisionTightening& how, bool byReset = false);

// Lowers the precision to what holds the ends and meetings of the curves at the vertex. With
// `recentre` the vertex moves to the centre of those points, but only together with a new
// precision. False if a query or an attempted change failed.
bool TightenVertexPrecision(MX_VERTEX_t vertex, int version, const PrecisionTightening& how,
                            bool recentre = false);

// What the short-edge clean-up knows of a vertex: how it was when first seen (or the vertex merged
// into it with the larger precision), and a sphere that holds it and all merged into it.
struct VertexState {
  int initialEdgeCount = 0;
  double initialPrecision = 0.0;
  MX_VECTOR_t initialPosition{};
  int sphereEdgeCount = 0;
  double sphereRadius = 0.0;
  MX_VECTOR_t sphereCentre{};
};

struct VertexStates {
  std::map<MX_VERTEX_t, VertexState> records;
  int version = 0;
};

// After `removed` was merged into `survivor`: the survivor's sphere grows to hold both, its
// precision is tightened, and it takes over the larger initial precision and edge count.
void MergeVertexRecords(VertexStates& context, MX_VERTEX_t survivor, MX_VERTEX_t removed);

}  // namespace mendrix
