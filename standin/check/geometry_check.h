// The faults of one geometry entity, as MX_GEOM_check and the checks of topology report them.
#pragma once

#include <vector>

#include <vormel/check.h>

#include "model/refusal.h"

namespace standin {

struct GeometryCheck {
  MX_CHECK_geometry_t level = MX_CHECK_geometry_normal;
  bool detailed = false;  // each MX_FAULT_corrupt is followed by its detailed token
  // The checks of topology leave out a tangent break of an SP-curve: it is the fin's fault there.
  bool spCurveCorners = true;
};

// Corrupt data, close knots, degeneracies and self-intersections, in this order. The work is done
// once for each geometry value. Points and meshes have none of these faults.
std::vector<MX_FAULT_record_t> CheckGeometry(Tag geometry, const GeometryCheck& check);

}  // namespace standin
