// Orphan analytic surfaces for the property tests, by their standard forms.
#pragma once

#include <vormel/analytic.h>

#include "kernel/common/analytic.h"
#include "kernel/values/vector.h"

namespace mendrix::testing {

// The axis comes in by value, so scaling it to unit length leaves the caller's vector alone. The
// scaling comes before the perpendicular is taken, which lets tests pass axes such as (1e-5, 0,
// 1).
inline MX_PLACEMENT_t Basis(MX_VECTOR_t location, MX_VECTOR_t axis) {
  MakeUnit(axis);
  return {location, axis, PerpendicularUnitVector(axis)};
}

inline MX_SURF_t Plane(MX_VECTOR_t location, MX_VECTOR_t normal) {
  MX_PLANE_t made = 0;
  ToMXApi::Common::CreatePlane({Basis(location, normal)}, made);
  return made;
}
inline MX_SURF_t Cylinder(MX_VECTOR_t location, MX_VECTOR_t axis, double radius) {
  MX_CYL_t made = 0;
  ToMXApi::Common::CreateCyl({Basis(location, axis), radius}, made);
  return made;
}
inline MX_SURF_t Cone(MX_VECTOR_t location, MX_VECTOR_t axis, double radius, double halfAngle) {
  MX_CONE_t made = 0;
  ToMXApi::Common::CreateCone({Basis(location, axis), radius, halfAngle}, made);
  return made;
}
// A sphere has no axis of its own, so a fixed z direction fills the placement.
inline MX_SURF_t Sphere(MX_VECTOR_t centre, double radius) {
  MX_SPHERE_t made = 0;
  ToMXApi::Common::CreateSphere({Basis(centre, {0, 0, 1}), radius}, made);
  return made;
}
// Major equal to minor is used too, for a horn torus.
inline MX_SURF_t Torus(MX_VECTOR_t centre, MX_VECTOR_t axis, double major, double minor) {
  MX_TORUS_t made = 0;
  ToMXApi::Common::CreateTorus({Basis(centre, axis), major, minor}, made);
  return made;
}

}  // namespace mendrix::testing
