#include "kernel/common/analytic.h"

#include <cmath>
#include <numbers>

#include "kernel/codes.h"
#include "kernel/values/vector.h"

namespace mendrix::ToMXApi::Common {

int AskPlane(MX_PLANE_t plane, MX_PLANE_form_t& form) { return MX_PLANE_ask(plane, &form); }
int AskCyl(MX_CYL_t cylinder, MX_CYL_form_t& form) { return MX_CYL_ask(cylinder, &form); }
int AskCone(MX_CONE_t cone, MX_CONE_form_t& form) { return MX_CONE_ask(cone, &form); }
int AskSphere(MX_SPHERE_t sphere, MX_SPHERE_form_t& form) { return MX_SPHERE_ask(sphere, &form); }
int AskTorus(MX_TORUS_t torus, MX_TORUS_form_t& form) { return MX_TORUS_ask(torus, &form); }
int AskCircleForm(MX_CIRCLE_t circle, MX_CIRCLE_form_t& form) {
  return MX_CIRCLE_ask(circle, &form);
}
int AskEllipseForm(MX_ELLIPSE_t ellipse, MX_ELLIPSE_form_t& form) {
  return MX_ELLIPSE_ask(ellipse, &form);
}

int CreatePlane(const MX_PLANE_form_t& form, MX_PLANE_t& plane) {
  return MX_PLANE_create(&form, &plane);
}

int CreateCyl(const MX_CYL_form_t& form, MX_CYL_t& cylinder) {
  return MX_CYL_create(&form, &cylinder);
}

int CreateCone(const MX_CONE_form_t& form, MX_CONE_t& cone) { return MX_CONE_create(&form, &cone); }

int CreateSphere(const MX_SPHERE_form_t& form, MX_SPHERE_t& sphere) {
  return MX_SPHERE_create(&form, &sphere);
}

int CreateTorus(const MX_TORUS_form_t& form, MX_TORUS_t& torus) {
  return MX_TORUS_create(&form, &torus);
}

int CreateEllipse(const MX_ELLIPSE_form_t& form, MX_ELLIPSE_t& ellipse) {
  return MX_ELLIPSE_create(&form, &ellipse);
}

int CreateLine(const MX_VECTOR_t& location, const MX_VECTOR_t& direction, MX_LINE_t& line) {
  const MX_LINE_form_t form{location, direction};
  return MX_LINE_create(&form, &line);
}

int CreateCircle(const MX_VECTOR_t& centre, const MX_VECTOR_t& axis,
                 const MX_VECTOR_t& refDirection, double radius, MX_CIRCLE_t& circle) {
  const MX_CIRCLE_form_t form{{centre, axis, refDirection}, radius};
  return MX_CIRCLE_create(&form, &circle);
}

int CreatePlaneFromNormal(const MX_VECTOR_t& location, const MX_VECTOR_t& normal,
                          MX_PLANE_t& plane) {
  return CreatePlaneFromAxes(location, normal, PerpendicularUnitVector(normal), plane);
}

int CreatePlaneFromAxes(const MX_VECTOR_t& location, const MX_VECTOR_t& axis,
                        const MX_VECTOR_t& refDirection, MX_PLANE_t& plane) {
  return CreatePlaneFromBasisSet({location, axis, refDirection}, plane);
}

int CreatePlaneFromBasisSet(const MX_PLACEMENT_t& placement, MX_PLANE_t& plane) {
  return CreatePlane({placement}, plane);
}

int ReverseCone(MX_CONE_t cone, MX_CONE_t& reversed) {
  MX_CONE_form_t form{};
  if (const int code = AskCone(cone, form)) return code;
  form.placement.axis = -form.placement.axis;
  return CreateCone(form, reversed);
}

int ReverseConeAtApex(MX_CONE_t cone, MX_CONE_t& reversed, const MX_CONE_form_t* form) {
  reversed = MX_ENTITY_null;
  MX_CONE_form_t other{};
  if (cone == MX_ENTITY_null && form != nullptr) {
    other = *form;
  } else if (const int code = AskCone(cone, other)) {
    return code;
  }

  if (std::abs(other.radius) >= kLinearResolution) {
    const double slope = std::tan(other.half_angle);
    if (slope <= kAngularResolution) return MX_ERROR_no_solution;
    other.placement.location -= (other.radius / slope) * other.placement.axis;
    other.radius = 0.0;
  }
  other.placement.axis = -other.placement.axis;
  const int code = CreateCone(other, reversed);
  if (code != MX_ERROR_none) reversed = MX_ENTITY_null;
  return code;
}

int IsTorusDegenerate(MX_TORUS_t torus, bool& degenerate) {
  degenerate = false;
  MX_TORUS_form_t form{};
  if (const int code = AskTorus(torus, form)) return code;
  degenerate = form.minor_radius + kLinearResolution > form.major_radius;
  return MX_ERROR_none;
}

int ReplaceTorus(MX_TORUS_t torus, MX_TORUS_t& other) {
  other = MX_ENTITY_null;
  MX_TORUS_form_t form{};
  if (const int code = AskTorus(torus, form)) return code;
  if (form.major_radius > form.minor_radius + kLinearResolution) return MX_ERROR_unsuitable_entity;
  form.major_radius = -form.major_radius;
  return CreateTorus(form, other);
}

int FindTorusSingularPoints(MX_TORUS_t torus, int& count, std::array<MX_VECTOR_t, 2>* positions,
                            std::array<MX_UV_t, 2>* parameters) {
  count = 0;
  MX_TORUS_form_t form{};
  if (const int code = AskTorus(torus, form)) return code;
  const auto& [placement, majorRadius, minorRadius] = form;
  if (majorRadius - minorRadius >= kLinearResolution) return MX_ERROR_none;

  if (std::abs(majorRadius - minorRadius) < kLinearResolution) {
    count = 1;
    if (positions) positions->front() = placement.location;
    if (parameters) parameters->front() = {0.0, std::numbers::pi};
    return MX_ERROR_none;
  }
  count = 2;
  const MX_VECTOR_t rise =
      std::sqrt(minorRadius * minorRadius - majorRadius * majorRadius) * placement.axis;
  const double angle = std::acos(-majorRadius / minorRadius);
  if (positions) *positions = {placement.location - rise, placement.location + rise};
  if (parameters) *parameters = {MX_UV_t{0.0, -angle}, MX_UV_t{0.0, angle}};
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Common
