// Where two curves meet. One entry per meeting is appended to each output, in the kernel's order.
#pragma once

#include <vector>

#include <vormel/intersect.h>

namespace mendrix::ToMXApi::Curve {

// Of the whole curves.
int IntersectCurve(MX_CURVE_t first, MX_CURVE_t second, std::vector<double>& firstParams,
                   std::vector<double>& secondParams);
int IntersectCurveWithin(MX_CURVE_t first, MX_CURVE_t second, std::vector<MX_VECTOR_t>& positions);
int IntersectCurveInBox(MX_CURVE_t first, MX_CURVE_t second, const MX_BOX_t& box,
                        std::vector<MX_VECTOR_t>& positions);

// Of an interval of each.
int IntersectCurveParams(MX_CURVE_t first, const MX_INTERVAL_t& firstInterval, MX_CURVE_t second,
                         const MX_INTERVAL_t& secondInterval, std::vector<double>& firstParams,
                         std::vector<double>& secondParams);
int IntersectCurvePositions(MX_CURVE_t first, const MX_INTERVAL_t& firstInterval, MX_CURVE_t second,
                            const MX_INTERVAL_t& secondInterval,
                            std::vector<MX_VECTOR_t>& positions);
int IntersectCurvePoints(MX_CURVE_t first, const MX_INTERVAL_t& firstInterval, MX_CURVE_t second,
                         const MX_INTERVAL_t& secondInterval, std::vector<MX_VECTOR_t>& positions,
                         std::vector<MX_MEETING_t>& kinds);
int IntersectCurvePositionsParams(MX_CURVE_t first, const MX_INTERVAL_t& firstInterval,
                                  MX_CURVE_t second, const MX_INTERVAL_t& secondInterval,
                                  std::vector<MX_VECTOR_t>& positions,
                                  std::vector<double>& firstParams,
                                  std::vector<double>& secondParams);
// For curves that are known to lie on one surface.
int IntersectCurveWithCurveOf(MX_CURVE_t first, const MX_INTERVAL_t& firstInterval,
                              MX_CURVE_t second, const MX_INTERVAL_t& secondInterval,
                              MX_SURF_t commonSurf, std::vector<MX_VECTOR_t>& positions);

}  // namespace mendrix::ToMXApi::Curve
