// Distances to and between geometries; 1014 when the kernel finds none.
#pragma once

#include <vormel/range.h>
#include <vormel/types.h>

namespace mendrix::ToMXApi::Geom {

int IsCoincident(MX_GEOM_t first, MX_GEOM_t second, bool& coincident);

int RangeVector(MX_GEOM_t geom, const MX_VECTOR_t& position, MX_RANGE_record_t& nearest);

}  // namespace mendrix::ToMXApi::Geom
