#include "kernel/common/analytic_values.h"

#include "kernel/codes.h"
#include "kernel/common/analytic.h"

namespace mendrix::ToMXApi::Common {

int AskLine(MX_CURVE_t line, MX_VECTOR_t& location, MX_VECTOR_t& direction) {
  MX_LINE_form_t form{};
  if (const int code = MX_LINE_ask(line, &form)) return code;
  location = form.location;
  direction = form.direction;
  return MX_ERROR_none;
}

int AskCircle(MX_CURVE_t circle, MX_VECTOR_t& centre, MX_VECTOR_t& axis, double& radius) {
  MX_CIRCLE_form_t form{};
  if (const int code = MX_CIRCLE_ask(circle, &form)) return code;
  centre = form.placement.location;
  axis = form.placement.axis;
  radius = form.radius;
  return MX_ERROR_none;
}

int AskEllipse(MX_CURVE_t ellipse, MX_VECTOR_t& centre, MX_VECTOR_t& axis,
               MX_VECTOR_t& refDirection, double& firstRadius, double& secondRadius) {
  MX_ELLIPSE_form_t form{};
  if (const int code = MX_ELLIPSE_ask(ellipse, &form)) return code;
  centre = form.placement.location;
  axis = form.placement.axis;
  refDirection = form.placement.ref_direction;
  firstRadius = form.first_radius;
  secondRadius = form.second_radius;
  return MX_ERROR_none;
}

int AskPlaneValues(MX_SURF_t plane, MX_VECTOR_t& location, MX_VECTOR_t& normal) {
  MX_PLANE_form_t form{};
  if (const int code = AskPlane(plane, form)) return code;
  location = form.placement.location;
  normal = form.placement.axis;
  return MX_ERROR_none;
}

int AskCylValues(MX_SURF_t cylinder, MX_VECTOR_t& location, MX_VECTOR_t& axis, double& radius) {
  MX_CYL_form_t form{};
  if (const int code = AskCyl(cylinder, form)) return code;
  location = form.placement.location;
  axis = form.placement.axis;
  radius = form.radius;
  return MX_ERROR_none;
}

void AskCylRadius(MX_SURF_t cylinder, double& radius) {
  MX_VECTOR_t location{}, axis{};
  AskCylValues(cylinder, location, axis, radius);
}

int AskConeValues(MX_SURF_t cone, MX_VECTOR_t& location, MX_VECTOR_t& axis, double& radius,
                  double& halfAngle) {
  MX_CONE_form_t form{};
  if (const int code = AskCone(cone, form)) return code;
  location = form.placement.location;
  axis = form.placement.axis;
  radius = form.radius;
  halfAngle = form.half_angle;
  return MX_ERROR_none;
}

int AskSphereValues(MX_SURF_t sphere, MX_VECTOR_t& centre, double& radius) {
  MX_SPHERE_form_t form{};
  const int code = AskSphere(sphere, form);
  centre = form.placement.location;
  radius = form.radius;
  return code;
}

int AskTorusValues(MX_SURF_t torus, MX_VECTOR_t& location, MX_VECTOR_t& axis, double& majorRadius,
                   double& minorRadius) {
  MX_TORUS_form_t form{};
  const int code = AskTorus(torus, form);
  location = form.placement.location;
  axis = form.placement.axis;
  majorRadius = form.major_radius;
  minorRadius = form.minor_radius;
  return code;
}

void AskTorusRadii(MX_SURF_t torus, double& majorRadius, double& minorRadius) {
  MX_VECTOR_t location{}, axis{};
  AskTorusValues(torus, location, axis, majorRadius, minorRadius);
}

}  // namespace mendrix::ToMXApi::Common
