// What two edges that are to be merged have in common.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// The first face of the first edge, in kernel order, that is also a face of the second; 0 when
// there is none or a query fails.
MX_FACE_t CommonFaceOfEdges(MX_EDGE_t first, MX_EDGE_t second);

// How many of the four pairs of end vertices are the same vertex, so 0 to 4; 0 when either edge
// is a ring without vertices or a query fails.
int SharedVertexCount(MX_EDGE_t first, MX_EDGE_t second);

}  // namespace mendrix
