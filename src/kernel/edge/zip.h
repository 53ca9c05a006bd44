// Closing the gap between two edges that leave a vertex side by side.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Edge {

// What lies between the edges. The values are those of the narrow-region classification.
enum class ZipMode {
  kUnclassified = 8600,
  kNarrowFace = 8602,  // a strip of their common face, which goes even between free boundaries
  kGap = 8603          // nothing: only two edges on a free boundary can be joined
};

// Joins the edges by whichever operation suits them: zipping, unslitting, gluing, or deleting the
// face or the part of it between them. `face` is their common face, or 0 to have it found.
// `version` is a behaviour version. 914 when the pair does not qualify. Under a mark a failure is
// rolled back, and 900 means that no mark could be made.
int Zip(MX_EDGE_t first, MX_EDGE_t second, int version, MX_FACE_t face, ZipMode mode,
        bool underMark);

}  // namespace mendrix::ToMXApi::Edge
