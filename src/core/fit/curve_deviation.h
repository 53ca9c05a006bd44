// How far a curve lies from other geometry, by sampling. A distance that cannot be measured is
// 1000. With `perSpan`, the count is that of the samples inside each chord of the curve's polyline.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// `uvs`, if given, receives the parameters of the samples' closest points.
double MaxDeviationFromGeomOrVectors(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                                     MX_GEOM_t geom, int count, bool perSpan,
                                     std::vector<MX_UV_t>* uvs);

// Both ways, counting only the samples that project inside the other curve's interval.
double CurveDeviationFromGeomSets(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                                  const std::vector<MX_CURVE_t>& others,
                                  const std::vector<MX_INTERVAL_t>& otherIntervals, int count,
                                  bool perSpan, int minimumCount);

// Despite its name: whether every point of the curve's polyline is within the tolerance.
bool CurveEndsDeviationFromGeom(MX_CURVE_t curve, MX_GEOM_t geom, double tolerance);

}  // namespace mendrix
