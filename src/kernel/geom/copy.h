// New geometry from old. The output is 0 after a failure.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Geom {

// Into the geometry's own partition.
int CopyInPartition(MX_GEOM_t geom, MX_GEOM_t& copy);
int Transform(MX_GEOM_t geom, MX_TRANSF_t transform, MX_GEOM_t& result);

}  // namespace mendrix::ToMXApi::Geom
