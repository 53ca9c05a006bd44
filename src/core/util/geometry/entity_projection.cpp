/*
 * Asks the kernel for an entity's defining values and hands them to the plain projections of
 * lines_and_planes.h. A failed query returns before the output is written. The cone is reduced to
 * a line as well: once its nearest generator is known, the foot on that generator is the answer.
 */
#include "core/util/geometry/entity_projection.h"

#include <cmath>

#include <vormel/errors.h>

#include "core/util/geometry/lines_and_planes.h"
#include "kernel/common/analytic_values.h"

namespace mendrix {

bool ProjectPointOnLineEntity(const MX_VECTOR_t& point, MX_CURVE_t line, MX_VECTOR_t& foot) {
  MX_VECTOR_t origin{};
  MX_VECTOR_t direction{};
  if (ToMXApi::Common::AskLine(line, origin, direction) != MX_ERROR_none) return false;
  foot = ProjectPointOnLine(point, origin, direction);
  return true;
}

bool ProjectPointOnPlaneEntity(const MX_VECTOR_t& point, MX_SURF_t plane, MX_VECTOR_t& foot) {
  MX_VECTOR_t origin{};
  MX_VECTOR_t normal{};
  if (ToMXApi::Common::AskPlaneValues(plane, origin, normal) != MX_ERROR_none) return false;
  foot = ProjectPointOnPlane(point, origin, normal);
  return true;
}

bool ClosestPointOnCone(const MX_VECTOR_t& point, MX_SURF_t cone, MX_VECTOR_t& closest) {
  MX_VECTOR_t location{};
  MX_VECTOR_t axis{};
  double radius = 0.0;
  double halfAngle = 0.0;
  if (ToMXApi::Common::AskConeValues(cone, location, axis, radius, halfAngle) != MX_ERROR_none)
    return false;

  const double cosine = std::cos(halfAngle);
  const double sine = std::sin(halfAngle);
  // The cone widens along axis and has the given radius at location, so the apex lies radius /
  // tan(halfAngle) behind it: radius 1 at 45 degrees puts it 1 back.
  const MX_VECTOR_t apex = location - axis * (cosine * radius / sine);
  const MX_VECTOR_t radial = point - ProjectPointOnLine(point, location, axis);
  const double alongGenerator = Dot(point - apex, axis) * cosine + Length(radial) * sine;
  // Must come before the radial test: a point on the axis behind the apex has no radial direction,
  // yet the apex is its nearest point.
  if (DistanceSquared(point, apex) < kLinearResolutionSquared ||
      alongGenerator < -kLinearResolution) {
    closest = apex;
    return true;
  }
  if (LengthSquared(radial) < kLinearResolutionSquared) return false;
  closest = ProjectPointOnLine(point, apex, axis * cosine + UnitVector(radial) * sine);
  return true;
}

}  // namespace mendrix
