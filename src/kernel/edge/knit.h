// Making one edge of two that lie on each other; the first survives.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Edge {

struct GlueSettings {
  bool sameDirection = false;    // the two edges run the same way
  bool requireTolerant = false;  // MX_ERROR_unsuitable_entity for an exact edge
  bool generalTopology = false;  // the session's setting during the glue
  bool deleteNominal = false;    // the second edge's nominal curve, once nothing uses it
};
// 10 unless each edge has exactly one fin.
int GlueLaminarEdges(MX_EDGE_t first, MX_EDGE_t second, const GlueSettings& settings);

// Knits edges[i] with partners[i]; MX_ERROR_unsuitable_entity for empty or unequal lists. Under a
// mark a failure is rolled back, and MX_ERROR_internal_failure means that no mark could be made.
int KnitEdges(const std::vector<int>& edges, const std::vector<int>& partners, bool underMark);
int Knit(MX_EDGE_t edge, MX_EDGE_t partner, bool underMark);

// Knits two laminar edges and reverses a solid that this leaves inside out; 48 when either fails.
int ApplyKnitPattern(MX_EDGE_t edge, MX_EDGE_t partner);

}  // namespace mendrix::ToMXApi::Edge
