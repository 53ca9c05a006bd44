// Whether faces lie on each other, in either sense. A face never coincides with itself.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Face {

int IsCoincident(MX_FACE_t first, MX_FACE_t second, double tolerance, bool& coincident,
                 bool* oppositeSense = nullptr);
// With `differentBodies`, neither does it coincide with another face of its body.
int IsCoincidentWithin(MX_FACE_t first, MX_FACE_t second, double tolerance, bool differentBodies,
                       bool& coincident);

}  // namespace mendrix::ToMXApi::Face
