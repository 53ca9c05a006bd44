// Geometry whose data contradict themselves, and knots that are too close.
#pragma once

#include "geometry/defects/geometry_faults.h"

namespace standin {

// The stand-in's meanings for detailed tokens on which no caller relies.
inline constexpr MX_FAULT_t kFaultBadWeights = MX_FAULT_first_corrupt_detail;
inline constexpr MX_FAULT_t kFaultUntrueClosure = MX_FAULT_first_corrupt_detail + 1;
inline constexpr MX_FAULT_t kFaultUntruePeriodicity = MX_FAULT_first_corrupt_detail + 2;
inline constexpr MX_FAULT_t kFaultCorruptProfile = MX_FAULT_first_corrupt_detail + 4;
// Of a curve that claims to be periodic: knots beyond the range that repeat none a period away.
inline constexpr MX_FAULT_t kFaultUnrepeatedKnots = MX_FAULT_first_corrupt_detail + 5;

std::vector<GeometryFault> FindDataFaults(const Curve& curve);
std::vector<GeometryFault> FindDataFaults(const Surface& surface);

// Each fault gives the one of two close knots that is farther from the nearer end.
std::vector<GeometryFault> FindCloseKnots(const Curve& curve);
std::vector<GeometryFault> FindCloseKnots(const Surface& surface);

// Whether no spline that the geometry is built on has a weight that is not positive.
bool HasSoundWeights(const Curve& curve);
bool HasSoundWeights(const Surface& surface);

}  // namespace standin
