// Distances to and between topologies; 1014 when the kernel finds none.
#pragma once

#include <vormel/range.h>
#include <vormel/types.h>

namespace mendrix::ToMXApi::Topol {

// The nearest point, if it lies within `bound`.
int RangeVectorBounded(MX_TOPOL_t topol, const MX_VECTOR_t& position, double bound,
                       MX_RANGE_record_t& nearest);

}  // namespace mendrix::ToMXApi::Topol
