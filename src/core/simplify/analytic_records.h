// The analytic surfaces that the recognisers find, in the kernel's standard forms, and the small
// geometric tests that the recognisers share.
#pragma once

#include <vormel/analytic.h>
#include <vormel/types.h>

#include "kernel/values/thresholds.h"

namespace mendrix {

// The makers set the reference direction perpendicular to the axis.
using PlaneRecord = MX_PLANE_form_t;
using CylinderRecord = MX_CYL_form_t;  // location on the axis
using SphereRecord = MX_SPHERE_form_t;
using ConeRecord = MX_CONE_form_t;  // radius at the location
using TorusRecord = MX_TORUS_form_t;

// No recognised surface is larger than a model.
inline constexpr double kLargestRadius = kModelSize;

// Whether a radius is at least kLinearResolution, and at least that much short of kLargestRadius.
bool RadiusWithinLimits(double radius);

// A radius must be within those limits; for a torus the minor radius and the absolute major
// radius, whose sum must be at least 1e-8. False, with nothing made, otherwise or when the kernel
// refuses. The sphere's axis becomes x.
bool MakeCylinder(CylinderRecord& record, MX_SURF_t& surf);
bool MakeSphere(SphereRecord& record, MX_SURF_t& surf);
bool MakeTorus(TorusRecord& record, MX_SURF_t& surf);

// The closest points of two lines and their distance. For parallel lines q1 is p1 and q2 the
// nearest point of the second line to it.
double LinesIntersection(const MX_VECTOR_t& p1, const MX_VECTOR_t& d1, const MX_VECTOR_t& p2,
                         const MX_VECTOR_t& d2, MX_VECTOR_t& q1, MX_VECTOR_t& q2, bool& parallel);

}  // namespace mendrix
