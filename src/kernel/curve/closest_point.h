// The closest points of curves; MX_ERROR_no_range when the kernel finds none. Outputs are zero or
// empty after a failure unless something else is said.
#pragma once

#include <span>
#include <vector>

#include <vormel/range.h>

namespace mendrix::ToMXApi::Curve {

// Between two geometries, each whole or over an interval. The distance is 10000 after a failure.
int RangeGeom(MX_GEOM_t first, const MX_INTERVAL_t* firstInterval, MX_GEOM_t second,
              const MX_INTERVAL_t* secondInterval, MX_VECTOR_t& onFirst, MX_VECTOR_t& onSecond,
              double& distance);

// Of an interval of the curve.
int RangeToPosition(MX_CURVE_t curve, const MX_INTERVAL_t& interval, const MX_VECTOR_t& position,
                    double& param, MX_VECTOR_t& closest);
int RangeToPositionParams(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                          const MX_VECTOR_t& position, MX_VECTOR_t& closest, double& distance);
// The kernel takes `guess` as the parameter near which to look.
int RangeToPositionWithin(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double guess,
                          const MX_VECTOR_t& position, double& param, MX_VECTOR_t& closest);
// Through a temporary wire body, whose tags in the record are dead. The record is not reset.
int MakeWireBodyClosest(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                        const MX_VECTOR_t& position, MX_RANGE_record_t& nearest);

// Of the whole curve.
int RangeVector(MX_CURVE_t curve, const MX_VECTOR_t& position, double& param, MX_VECTOR_t& closest);
// A failure leaves the outputs untouched.
int RangeVectorParam(MX_CURVE_t curve, const MX_VECTOR_t& position, double* param,
                     MX_VECTOR_t* closest = nullptr, double* distance = nullptr);

// One entry per position, from one kernel call, whatever the kernel says of each.
int RangeVectorMany(MX_CURVE_t curve, std::span<const MX_VECTOR_t> positions,
                    std::vector<double>& params);
int RangeVectorManyFull(MX_CURVE_t curve, std::span<const MX_VECTOR_t> positions,
                        std::vector<double>* distances, std::vector<MX_VECTOR_t>* closest,
                        std::vector<double>* params);

}  // namespace mendrix::ToMXApi::Curve
