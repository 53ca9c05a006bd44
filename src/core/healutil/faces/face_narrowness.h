// Whether a whole face is narrow: every point of it near its boundary.
#pragma once

#include <vormel/types.h>

#include "kernel/values/narrowness.h"

namespace mendrix {

// Classifies the face by points that cover it, the vertices of a faceting or else a grid inside
// it: narrow when every one lies within `width` of the boundary. With `emptyIsSpecial`, a face that
// facets into nothing stays unclassified on a closed surface. False when a query or sampling fails;
// the answer is then of no use.
bool MeasureFaceByFacets(MX_FACE_t face, double width, FaceNarrowness& state, int behaviour,
                         bool emptyIsSpecial);

}  // namespace mendrix
