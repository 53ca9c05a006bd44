// Closing the gap between two edges that leave a vertex side by side.
#pragma once

#include <vormel/types.h>

#include "kernel/values/narrowness.h"

namespace mendrix::ToMXApi::Edge {

// Joins the edges by whichever operation suits them: zipping, unslitting, gluing, or deleting the
// face or the part of it between them. `face` is their common face, or 0 to have it found.
// `between` is what lies between them: kNarrow for a strip of their common face, which goes even
// between free boundaries, and kNotNarrow for nothing, so that only two edges on a free boundary
// can be joined. `version` is a behaviour version. MX_ERROR_unsuitable_entity when the pair does
// not qualify. Under a mark a failure is rolled back, and MX_ERROR_internal_failure means that no
// mark could be made.
int Zip(MX_EDGE_t first, MX_EDGE_t second, int version, MX_FACE_t face, FaceNarrowness between,
        bool underMark);

}  // namespace mendrix::ToMXApi::Edge
