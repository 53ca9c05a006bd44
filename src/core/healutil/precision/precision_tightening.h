// Lowering precisions that are far larger than the geometry needs.
#pragma once

#include <vormel/types.h>

namespace mendrix {

struct PrecisionTightening {
  double factor;          // a precision is lowered only if it is this many times what is needed
  double leastPrecision;  // and at least this large
};

// Lowers the precision to a little over the gap between the edge's curves. False if a query or an
// attempted change failed. It makes no mark.
bool TightenEdgePrecision(MX_EDGE_t edge, int version, const PrecisionTightening& how,
                          bool alsoVertices, bool* changed = nullptr);

// Lowers the precision to what holds the ends and meetings of the curves at the vertex, which stays
// where it is. False if a query or an attempted change failed.
bool TightenVertexPrecision(MX_VERTEX_t vertex, int version, const PrecisionTightening& how);

}  // namespace mendrix
