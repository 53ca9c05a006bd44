#include "core/simplify/analytic_records.h"

#include <cmath>

#include <vormel/errors.h>

#include "kernel/common/analytic.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

constexpr double kParallelDenominator = 1e-22;

void SetReferenceDirection(MX_PLACEMENT_t& placement) {
  placement.ref_direction = PerpendicularUnitVector(placement.axis);
}

}  // namespace

bool RadiusWithinLimits(double radius) {
  return radius >= kLinearResolution && kLargestRadius - radius >= kLinearResolution;
}

bool MakeCylinder(CylinderRecord& record, MX_SURF_t& surf) {
  surf = MX_ENTITY_null;
  SetReferenceDirection(record.placement);
  if (!RadiusWithinLimits(record.radius)) return false;
  return ToMXApi::Common::CreateCyl(record, surf) == MX_ERROR_none;
}

bool MakeSphere(SphereRecord& record, MX_SURF_t& surf) {
  surf = MX_ENTITY_null;
  record.placement.axis = {1.0, 0.0, 0.0};
  SetReferenceDirection(record.placement);
  if (!RadiusWithinLimits(record.radius)) return false;
  return ToMXApi::Common::CreateSphere(record, surf) == MX_ERROR_none;
}

bool MakeTorus(TorusRecord& record, MX_SURF_t& surf) {
  SetReferenceDirection(record.placement);
  if (!RadiusWithinLimits(record.minor_radius) ||
      !RadiusWithinLimits(std::abs(record.major_radius)) ||
      record.major_radius + record.minor_radius < kLinearResolution) {
    return false;
  }
  return ToMXApi::Common::CreateTorus(record, surf) == MX_ERROR_none;
}

double LinesIntersection(const MX_VECTOR_t& p1, const MX_VECTOR_t& d1, const MX_VECTOR_t& p2,
                         const MX_VECTOR_t& d2, MX_VECTOR_t& q1, MX_VECTOR_t& q2, bool& parallel) {
  const MX_VECTOR_t w = p1 - p2;
  const double a = Dot(d1, d1), b = Dot(d1, d2), c = Dot(d2, d2);
  const double d = Dot(w, d1), e = Dot(w, d2);
  const double denominator = a * c - b * b;
  double s = 0.0, t = 0.0;
  parallel = std::abs(denominator) <= kParallelDenominator;
  if (!parallel) {
    s = (b * e - c * d) / denominator;
    t = (a * e - b * d) / denominator;
  } else {
    t = b > c ? d / b : e / c;
  }
  q1 = p1 + s * d1;
  q2 = p2 + t * d2;
  return Distance(q1, q2);
}

}  // namespace mendrix
