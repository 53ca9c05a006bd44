// What is wrong with a curve or surface in itself. The findings are kept with the value, so asking
// again costs nothing.
#pragma once

#include <vector>

#include <vormel/faults.h>

#include "geometry/curve.h"
#include "geometry/surface.h"

namespace standin {

struct GeometryFault {
  MX_FAULT_t token = 0;  // for corrupt data, the detailed token
  Vec3 point = {};       // as the token has it

  bool IsCorruptData() const {
    return token >= MX_FAULT_first_corrupt_detail && token <= MX_FAULT_last_corrupt_detail;
  }
};

enum class CheckDepth {
  kData,  // data that contradict themselves
  kShape  // then also close knots, degeneracies and self-intersections, in this order
};

// The shape of geometry that cannot be evaluated reliably is not examined.
const std::vector<GeometryFault>& FaultsOf(const Curve& curve,
                                           CheckDepth depth = CheckDepth::kShape);
const std::vector<GeometryFault>& FaultsOf(const Surface& surface,
                                           CheckDepth depth = CheckDepth::kShape);

}  // namespace standin
