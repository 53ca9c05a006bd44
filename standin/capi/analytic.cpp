/*
 * Creates the analytic curves and surfaces behind the C interface and reads them back as forms. A
 * create function takes its form through In, checks the numbers, builds the typed geometry and
 * hands out its tag; the matching ask function resolves the tag to that type and converts the
 * stored values with ToC. Each body runs inside Call, which turns the outcome into the returned
 * code.
 */
#include <vormel/analytic.h>

#include "capi/call.h"
#include "capi/geom_values.h"
#include "geometry/analytic_curves.h"
#include "geometry/analytic_surfaces.h"

using namespace standin;

MX_ERROR_t MX_LINE_create(const MX_LINE_form_t* form, MX_LINE_t* line) {
  return Call(__func__, [&] {
    const auto& given = In(form);
    Out(line) = CreateCurveOfClass<Line>(InAxis({given.location, given.direction}));
  });
}

MX_ERROR_t MX_LINE_ask(MX_LINE_t line, MX_LINE_form_t* form) {
  return Call(__func__, [&] {
    const auto& value = CurveAs<Line>(line);
    // Reports the stored axis, which is what InAxis made of the caller's form.
    Out(form) = {ToC(value.axis.location), ToC(value.axis.direction)};
  });
}

MX_ERROR_t MX_CIRCLE_create(const MX_CIRCLE_form_t* form, MX_CIRCLE_t* circle) {
  return Call(__func__, [&] {
    const auto& given = In(form);
    Out(circle) = CreateCurveOfClass<Circle>(InFrame(given.placement), InPositive(given.radius));
  });
}

MX_ERROR_t MX_CIRCLE_ask(MX_CIRCLE_t circle, MX_CIRCLE_form_t* form) {
  return Call(__func__, [&] {
    const auto& value = CurveAs<Circle>(circle);
    Out(form) = {ToC(value.frame), value.radius};
  });
}

MX_ERROR_t MX_ELLIPSE_create(const MX_ELLIPSE_form_t* form, MX_ELLIPSE_t* ellipse) {
  return Call(__func__, [&] {
    const auto& given = In(form);
    // Each radius is checked by itself and no order between them is required, so the second may be
    // the larger.
    Out(ellipse) = CreateCurveOfClass<Ellipse>(
        InFrame(given.placement), InPositive(given.first_radius), InPositive(given.second_radius));
  });
}

MX_ERROR_t MX_ELLIPSE_ask(MX_ELLIPSE_t ellipse, MX_ELLIPSE_form_t* form) {
  return Call(__func__, [&] {
    const auto& value = CurveAs<Ellipse>(ellipse);
    // The values fill the form by position. Swapping the two radii would still compile, so their
    // order must follow the form's fields.
    Out(form) = {ToC(value.frame), value.firstRadius, value.secondRadius};
  });
}

MX_ERROR_t MX_PLANE_create(const MX_PLANE_form_t* form, MX_PLANE_t* plane) {
  return Call(__func__, [&] {
    const auto& given = In(form);
    Out(plane) = CreateSurfaceOfClass<Plane>(InFrame(given.placement));
  });
}

MX_ERROR_t MX_PLANE_ask(MX_PLANE_t plane, MX_PLANE_form_t* form) {
  return Call(__func__, [&] {
    const auto& value = SurfaceAs<Plane>(plane);
    Out(form) = {ToC(value.frame)};
  });
}

MX_ERROR_t MX_CYL_create(const MX_CYL_form_t* form, MX_CYL_t* cyl) {
  return Call(__func__, [&] {
    const auto& given = In(form);
    // The radius must be positive here, whereas a cone may have a radius of 0.
    Out(cyl) = CreateSurfaceOfClass<Cylinder>(InFrame(given.placement), InPositive(given.radius));
  });
}

MX_ERROR_t MX_CYL_ask(MX_CYL_t cyl, MX_CYL_form_t* form) {
  return Call(__func__, [&] {
    const auto& value = SurfaceAs<Cylinder>(cyl);
    Out(form) = {ToC(value.frame), value.radius};
  });
}

MX_ERROR_t MX_CONE_create(const MX_CONE_form_t* form, MX_CONE_t* cone) {
  return Call(__func__, [&] {
    const auto& given = In(form);
    // The radius may be 0, but the half angle must lie strictly between 0 and a quarter turn,
    // about 1.571. Radius 0 with angle 0.5 passes; angle 1.6 is refused. Both are checked by now,
    // so they are passed on below as they are.
    Require(InNumber(given.radius) >= 0 && InPositive(given.half_angle) < 0.5 * kPi,
            MX_ERROR_bad_argument);
    Out(cone) =
        CreateSurfaceOfClass<Cone>(InFrame(given.placement), given.radius, given.half_angle);
  });
}

MX_ERROR_t MX_CONE_ask(MX_CONE_t cone, MX_CONE_form_t* form) {
  return Call(__func__, [&] {
    const auto& value = SurfaceAs<Cone>(cone);
    Out(form) = {ToC(value.frame), value.radius, value.halfAngle};
  });
}

MX_ERROR_t MX_SPHERE_create(const MX_SPHERE_form_t* form, MX_SPHERE_t* sphere) {
  return Call(__func__, [&] {
    const auto& given = In(form);
    Out(sphere) = CreateSurfaceOfClass<Sphere>(InFrame(given.placement), InPositive(given.radius));
  });
}

MX_ERROR_t MX_SPHERE_ask(MX_SPHERE_t sphere, MX_SPHERE_form_t* form) {
  return Call(__func__, [&] {
    const auto& value = SurfaceAs<Sphere>(sphere);
    Out(form) = {ToC(value.frame), value.radius};
  });
}

MX_ERROR_t MX_TORUS_create(const MX_TORUS_form_t* form, MX_TORUS_t* torus) {
  return Call(__func__, [&] {
    const auto& given = In(form);
    // The major radius may be negative as long as the sum stays above 0. Major -1 with minor 3
    // gives 2 and passes; major -3 with minor 2 gives -1 and is refused.
    Require(InNumber(given.major_radius) + InPositive(given.minor_radius) > 0,
            MX_ERROR_bad_argument);
    Out(torus) = CreateSurfaceOfClass<Torus>(InFrame(given.placement), given.major_radius,
                                             given.minor_radius);
  });
}

MX_ERROR_t MX_TORUS_ask(MX_TORUS_t torus, MX_TORUS_form_t* form) {
  return Call(__func__, [&] {
    const auto& value = SurfaceAs<Torus>(torus);
    // Major before minor, as the form is filled by position; a negative major radius comes back
    // with its sign.
    Out(form) = {ToC(value.frame), value.majorRadius, value.minorRadius};
  });
}
