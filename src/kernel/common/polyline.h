// Polylines, the curves of mesh geometry.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Common {

// Appends all positions in order.
int AskPlinePositions(MX_PLINE_t polyline, std::vector<MX_VECTOR_t>& positions,
                      double* baseParam = nullptr, bool* closed = nullptr);
// The polyline is closed when the last position repeats the first.
int CreatePline(const std::vector<MX_VECTOR_t>& positions, MX_PLINE_t& polyline);

}  // namespace mendrix::ToMXApi::Common
