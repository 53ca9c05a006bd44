// Gluing fins together.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Fin {

// Makes the edges of the fins one; MX_ERROR_too_many_faces_at_edge when IsGlueBlocked.
int EulerGlue(MX_FIN_t first, MX_FIN_t second, bool sameDirection);
int EulerGlueList(const std::vector<int>& fins, bool sameDirection);

// Whether gluing would make an edge or a vertex non-manifold. Never before release 33.0.4.
int IsGlueBlocked(const std::vector<int>& fins, bool& blocked);

// Whether three or more free edges meet at the vertex and the two fins bound the same fan of faces,
// so that gluing them would close that fan off from the others. True after a failure.
int AreNeighboursAtVertex(MX_FIN_t first, MX_FIN_t second, MX_VERTEX_t vertex, bool& neighbours);

}  // namespace mendrix::ToMXApi::Fin
