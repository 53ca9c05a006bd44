/*
 * Turns a plane, cylinder, cone, sphere or torus candidate into a surface record with a full
 * frame, then measures, projects and differentiates on that record in closed form. The frame is
 * refDirection, thirdDirection and axis, taken to be unit vectors at right angles, so a record has
 * to be filled by CandidateToAnalytic or one of the Make functions before the others use it.
 * Projection and derivatives share the same u and v, so the output of one can be fed to the other.
 * No kernel surface exists until CreateAnalyticSurf is called.
 */
#include "core/simplify/sampled/analytic_surface.h"

#include <algorithm>
#include <cmath>

#include <vormel/errors.h>

#include "core/simplify/surf_simplifier.h"
#include "core/util/geometry/lines_and_planes.h"
#include "kernel/common/analytic.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

constexpr double kUnknownClassDeviation = 10000.0;

// Must run after the axis and refDirection are set. It makes the frame right-handed, and the
// result has unit length only if those two are unit and perpendicular.
void Complete(VHL_analytic_surface& surface) {
  surface.thirdDirection = Cross(surface.axis, surface.refDirection);
}

// X, away from the reference point, or any direction across the axis without one.
MX_VECTOR_t ReferenceDirection(const MX_VECTOR_t& location, const MX_VECTOR_t& axis,
                               const MX_VECTOR_t* reference) {
  if (!reference) return PerpendicularUnitVector(axis);
  // The hint runs from the reference point to the axis. A reference at (2,0,0) about the z axis
  // gives (-1,0,0), so that point sits at u = pi, half a turn from u = 0. A reference on the axis
  // gives a zero hint, which FrameFromAxis replaces.
  return FrameFromAxis(axis, ProjectPointOnLine(*reference, location, axis) - *reference);
}

// Unit direction from the axis at angle u, starting at refDirection and turning towards
// thirdDirection.
MX_VECTOR_t Circle(const VHL_analytic_surface& s, double u) {
  return s.refDirection * std::cos(u) + s.thirdDirection * std::sin(u);
}
MX_VECTOR_t CircleDerivative(const VHL_analytic_surface& s, double u) {
  return s.thirdDirection * std::cos(u) - s.refDirection * std::sin(u);
}

}  // namespace

// Keeps the part of the hint that lies across the axis, at unit length: axis (0,0,1) with hint
// (3,0,4) gives (1,0,0). Only a short hint is replaced here, so a longer one must not run along
// the axis; the perpendicular that ReferenceDirection passes meets this.
MX_VECTOR_t FrameFromAxis(const MX_VECTOR_t& axis, const MX_VECTOR_t& hint) {
  if (LengthSquared(hint) < kLinearResolutionSquared) return PerpendicularUnitVector(axis);
  const MX_VECTOR_t across = UnitVector(Cross(axis, UnitVector(hint)));
  return UnitVector(Cross(across, axis));
}

bool MakeAnalyticCylinder(VHL_analytic_surface& surface, const MX_VECTOR_t& point,
                          const MX_VECTOR_t& direction, double radius,
                          const MX_VECTOR_t* reference) {
  surface.type = MX_CLASS_cyl;
  surface.axis = direction;
  surface.radius = radius;
  // The location may slide along the axis without changing a cylinder, so it moves level with the
  // reference point, which then has v = 0.
  surface.location = reference ? ProjectPointOnLine(*reference, point, direction) : point;
  surface.refDirection = ReferenceDirection(point, direction, reference);
  Complete(surface);
  return true;
}

bool MakeAnalyticCone(VHL_analytic_surface& surface, const MX_VECTOR_t& point,
                      const MX_VECTOR_t& direction, double halfAngle, double radius,
                      const MX_VECTOR_t* reference) {
  surface.type = MX_CLASS_cone;
  // Unlike the cylinder's, this location stays put, because the radius is the one measured there
  // and would change along the axis.
  surface.location = point;
  surface.axis = direction;
  surface.radius = radius;
  surface.halfAngle = halfAngle;
  surface.refDirection = ReferenceDirection(point, direction, reference);
  Complete(surface);
  return true;
}

// On an unhandled class the type is left as none and the answer is false. Cylinder and cone return
// early since their builders complete the frame themselves; the other classes reach Complete at
// the end.
bool VHL_SurfSimplifier::CandidateToAnalytic(const analytic_su_t& candidate,
                                             VHL_analytic_surface& surface,
                                             const MX_VECTOR_t* reference) {
  surface.type = MX_CLASS_none;
  switch (candidate.type) {
    case MX_CLASS_plane:
      surface.type = MX_CLASS_plane;
      surface.location = candidate.location;
      surface.axis = candidate.axis;
      surface.refDirection = PerpendicularUnitVector(candidate.axis);
      break;
    case MX_CLASS_cyl:
      return MakeAnalyticCylinder(surface, candidate.location, candidate.axis, candidate.radius,
                                  reference);
    case MX_CLASS_cone:
      return MakeAnalyticCone(surface, candidate.location, candidate.axis, candidate.halfAngle,
                              candidate.radius, reference);
    case MX_CLASS_sphere:
      surface.type = MX_CLASS_sphere;
      surface.location = candidate.location;
      surface.radius = candidate.radius;
      // An unset x component marks a sphere candidate that carries no axis, and one has to be
      // chosen.
      if (!IsUnsetValue(candidate.axis.x)) {
        surface.axis = candidate.axis;
        surface.refDirection = PerpendicularUnitVector(candidate.axis);
      } else if (reference &&
                 DistanceSquared(*reference, candidate.location) >= kLinearResolutionSquared) {
        // The axis is built at right angles to the direction of the reference point. That puts the
        // point on the equator, away from the poles, where u has no meaning.
        const MX_VECTOR_t toReference = UnitVector(*reference - candidate.location);
        surface.refDirection = PerpendicularUnitVector(toReference);
        surface.axis = Cross(toReference, surface.refDirection);
      } else {
        surface.axis = {0, 0, 1};
        surface.refDirection = PerpendicularUnitVector(surface.axis);
      }
      break;
    case MX_CLASS_torus:
      surface.type = MX_CLASS_torus;
      surface.location = candidate.location;
      surface.axis = candidate.axis;
      // For a torus `radius` is that of the tube; majorRadius runs from the axis to the tube's
      // centre.
      surface.radius = candidate.radius;
      surface.majorRadius = candidate.majorRadius;
      surface.refDirection = ReferenceDirection(candidate.location, candidate.axis, reference);
      break;
    default: return false;
  }
  Complete(surface);
  return true;
}

// The caller owns the surface made. Whenever the answer is false `surf` is null, whether the class
// was not handled or the kernel reported an error.
bool CreateAnalyticSurf(const VHL_analytic_surface& s, MX_SURF_t& surf) {
  using namespace ToMXApi::Common;
  surf = MX_ENTITY_null;
  const MX_PLACEMENT_t basis{s.location, s.axis, s.refDirection};
  int code = MX_ERROR_none;
  switch (s.type) {
    case MX_CLASS_plane: code = CreatePlane({basis}, surf); break;
    case MX_CLASS_cyl: code = CreateCyl({basis, s.radius}, surf); break;
    case MX_CLASS_cone: code = CreateCone({basis, s.radius, s.halfAngle}, surf); break;
    case MX_CLASS_sphere: code = CreateSphere({basis, s.radius}, surf); break;
    case MX_CLASS_torus: code = CreateTorus({basis, s.majorRadius, s.radius}, surf); break;
    default: return false;
  }
  if (code != MX_ERROR_none) surf = MX_ENTITY_null;
  return code == MX_ERROR_none && surf != MX_ENTITY_null;
}

// Reports the largest absolute distance of the positions from the surface. An empty span gives 0
// and true, so a caller has to make sure there are points.
bool VHL_SurfSimplifier::CandidateDeviation(const VHL_analytic_surface& s,
                                            std::span<const MX_VECTOR_t> positions,
                                            double& deviation) {
  deviation = 0.0;
  // The range test relies on the five class codes being contiguous; a further class between them
  // would pass it and measure as distance 0.
  if (s.type < MX_CLASS_plane || s.type > MX_CLASS_torus) {
    deviation = kUnknownClassDeviation;
    return false;
  }
  for (const MX_VECTOR_t& p : positions) {
    // Distance from the axis and height along it reduce the round classes to a problem in one half
    // plane.
    const MX_VECTOR_t foot = ProjectPointOnLine(p, s.location, s.axis);
    const double rho = Distance(p, foot);
    const double h = Dot(p - s.location, s.axis);
    double distance = 0.0;
    switch (s.type) {
      case MX_CLASS_plane: distance = h; break;
      case MX_CLASS_cyl: distance = rho - s.radius; break;
      case MX_CLASS_cone:
        // Distance to the slanted line whose apex lies radius / tan(halfAngle) below the location.
        // For 45 degrees, radius 1, rho 3 and h 0 it is (3 - 1) * 0.707 = 1.414.
        distance = rho * std::cos(s.halfAngle) -
                   (s.radius / std::tan(s.halfAngle) + h) * std::sin(s.halfAngle);
        break;
      case MX_CLASS_sphere: distance = Distance(p, s.location) - s.radius; break;
      // First the distance to the tube's centre circle, then less the tube radius: radii 5 and 2
      // with h = 3 and rho = 9 give 5 - 2 = 3.
      case MX_CLASS_torus: distance = std::hypot(h, rho - s.majorRadius) - s.radius; break;
    }
    deviation = std::max(deviation, std::abs(distance));
  }
  return true;
}

// Finds the parameters of the nearest surface point. Angles come from atan2, so u lies between -pi
// and pi and is not shifted to any other period.
bool ProjectToCandidate(const VHL_analytic_surface& s, const MX_VECTOR_t& position, double& u,
                        double& v) {
  const MX_VECTOR_t d = position - s.location;
  const double x = Dot(d, s.refDirection);
  const double y = Dot(d, s.thirdDirection);
  const double z = Dot(d, s.axis);
  const double rho = std::hypot(x, y);
  // On the axis the angle is undefined, and 0 is used instead.
  const auto azimuth = [&] { return rho < kLinearResolution ? 0.0 : std::atan2(y, x); };
  switch (s.type) {
    case MX_CLASS_plane: {
      const MX_VECTOR_t q = ProjectPointOnPlane(position, s.location, s.axis) - s.location;
      u = Dot(q, s.refDirection);
      v = Dot(q, s.thirdDirection);
      return true;
    }
    case MX_CLASS_cyl: {
      const MX_VECTOR_t foot = ProjectPointOnLine(position, s.location, s.axis);
      const MX_VECTOR_t out = position - foot;
      u = LengthSquared(out) >= kLinearResolutionSquared
              ? std::atan2(Dot(out, s.thirdDirection), Dot(out, s.refDirection))
              : 0.0;
      v = Dot(foot - s.location, s.axis);
      return true;
    }
    case MX_CLASS_cone: {
      const double apexOffset = s.radius / std::tan(s.halfAngle);
      const double across = rho * std::cos(s.halfAngle) - (z + apexOffset) * std::sin(s.halfAngle);
      // Height of the foot point above the apex, held at the apex for positions beyond it. For 45
      // degrees, radius 1, rho 3 and z 0, apexOffset is 1, across 1.414 and along 2, so v = 1,
      // where the cone's radius is 2. v is height along the axis, not slant length.
      const double along = std::max(0.0, across * std::sin(s.halfAngle) + z + apexOffset);
      u = azimuth();
      v = along - apexOffset;
      return true;
    }
    case MX_CLASS_sphere:
      if (LengthSquared(d) < kLinearResolutionSquared) {
        u = v = 0.0;
      } else {
        u = std::atan2(y, x);
        v = std::atan2(z, rho);
      }
      return true;
    case MX_CLASS_torus: {
      u = azimuth();
      const double radial = rho - s.majorRadius;
      v = std::abs(z) < kLinearResolution && std::abs(radial) < kLinearResolution
              ? 0.0
              : std::atan2(z, radial);
      // A tube wider than its major radius crosses the axis, and v is held to the outer part.
      // Radii 1 and 2 give acos(-0.5), so v stays within 120 degrees either way, where the
      // distance from the axis falls to zero.
      if (s.majorRadius - s.radius < -kLinearResolution) {
        const double limit = std::acos(-s.majorRadius / s.radius);
        v = std::clamp(v, -limit, limit);
      }
      return true;
    }
    default: return false;
  }
}

// The vectors are true derivatives, not unit ones, and du shrinks to zero at a cone's apex and a
// sphere's poles. For a plane du x dv is the axis; for a cylinder it points outwards.
bool CandidateDerivatives(const VHL_analytic_surface& s, double u, double v, MX_VECTOR_t& du,
                          MX_VECTOR_t& dv) {
  const MX_VECTOR_t c = Circle(s, u);
  const MX_VECTOR_t dc = CircleDerivative(s, u);
  switch (s.type) {
    case MX_CLASS_plane:
      du = s.refDirection;
      dv = s.thirdDirection;
      return true;
    case MX_CLASS_cyl:
      du = dc * s.radius;
      dv = s.axis;
      return true;
    case MX_CLASS_cone: {
      // Radius gained per unit of height, matching the v that ProjectToCandidate returns.
      const double slope = std::tan(s.halfAngle);
      du = dc * (s.radius + v * slope);
      dv = c * slope + s.axis;
      return true;
    }
    case MX_CLASS_sphere:
      du = dc * (s.radius * std::cos(v));
      dv = (s.axis * std::cos(v) - c * std::sin(v)) * s.radius;
      return true;
    case MX_CLASS_torus:
      // The circle traced by u has radius majorRadius + radius at v = 0 and majorRadius - radius
      // at v = pi.
      du = dc * (s.majorRadius + s.radius * std::cos(v));
      dv = (s.axis * std::cos(v) - c * std::sin(v)) * s.radius;
      return true;
    default: return false;
  }
}

}  // namespace mendrix
