// Whether faces lie on each other.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Face {

// In either sense. A face never coincides with itself, nor with `differentBodies` with another face
// of its body.
int IsCoincidentWithin(MX_FACE_t first, MX_FACE_t second, double tolerance, bool differentBodies,
                       bool& coincident);

}  // namespace mendrix::ToMXApi::Face
