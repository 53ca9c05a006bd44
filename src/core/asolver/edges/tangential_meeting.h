// Whether the two surfaces of an edge stand so that they meet exactly in a line, a circle or a
// conic, tangential meetings of tubes and elbows included.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// Decided from the surfaces' standard forms. With `verify`, an edge that already lies on both
// surfaces within 1e-12 answers false. Changes nothing.
bool TestTangentialAnalyticMeeting(int version, MX_EDGE_t edge, bool verify);

}  // namespace mendrix
