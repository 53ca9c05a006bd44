// The property of one surface, from its standard form or its sweep.

#include <vormel/analytic.h>

#include "api/version.h"
#include "core/asolver/properties/property_evaluator.h"
#include "kernel/codes.h"
#include "kernel/common/analytic.h"
#include "kernel/common/derived_geom.h"
#include "kernel/common/entity.h"

namespace mendrix {
namespace {

namespace Common = ToMXApi::Common;

// Swept and spun surfaces have properties, and cones lose their radius.
constexpr int kDerivedProperties = Release(16, 0, 0);

// Turns the kernel's error code into a bool, so a failed class query makes the extraction
// functions below return false and the surface gets no property.
bool AskClass(int surface, MX_CLASS_t& surfaceClass) {
  return Common::AskEntityClass(surface, surfaceClass) == MX_ERROR_none;
}

// The kernel query arrives as a function pointer whose second parameter fixes Form, so one helper
// serves planes, cylinders, cones, spheres and tori.
template <typename Form>
bool AskForm(int surface, int (*ask)(int, Form&), Form& form) {
  return ask(surface, form) == MX_ERROR_none;
}

// The axis (location and direction) of a surface of revolution with a standard form.
template <typename Form>
bool AskAxis(int surface, int (*ask)(int, Form&), MX_VECTOR_t& direction, MX_VECTOR_t& point) {
  Form form{};
  if (!AskForm(surface, ask, form)) return false;
  direction = form.placement.axis;
  point = form.placement.location;
  return true;
}

}  // namespace

// Gives a point and direction only for surfaces with an axis. Planes and swept surfaces fall to
// the default here, although ExtractNormalProperty has a direction for them.
bool ExtractLocationProperty(const int& version, int surface, MX_VECTOR_t& direction,
                             MX_VECTOR_t& point) {
  // Zeroed before anything can fail, so an unsupported class returns false with zero vectors and
  // not the caller's old values.
  direction = {};
  point = {};
  MX_CLASS_t surfaceClass{};
  if (!AskClass(surface, surfaceClass)) return false;
  switch (surfaceClass) {
    case MX_CLASS_cyl: return AskAxis(surface, Common::AskCyl, direction, point);
    case MX_CLASS_cone: return AskAxis(surface, Common::AskCone, direction, point);
    case MX_CLASS_torus: return AskAxis(surface, Common::AskTorus, direction, point);
    case MX_CLASS_spun:
      // The version is tested first, so before 16.0.0 the surface is not queried. AskSpunAxis
      // takes the point before the direction, the reverse of AskAxis.
      return IsVersionAtLeast(version, kDerivedProperties) &&
             Common::AskSpunAxis(surface, point, direction) == MX_ERROR_none;
    default: return false;
  }
}

bool ExtractNormalProperty(const int& version, int surface, MX_VECTOR_t& direction) {
  direction = {};
  MX_CLASS_t surfaceClass{};
  if (!AskClass(surface, surfaceClass)) return false;
  // Scratch for the location that the axis queries also deliver; a normal property has no use for
  // it.
  MX_VECTOR_t point{};
  switch (surfaceClass) {
    case MX_CLASS_plane: return AskAxis(surface, Common::AskPlane, direction, point);
    case MX_CLASS_cyl: return AskAxis(surface, Common::AskCyl, direction, point);
    case MX_CLASS_cone: return AskAxis(surface, Common::AskCone, direction, point);
    case MX_CLASS_torus: return AskAxis(surface, Common::AskTorus, direction, point);
    case MX_CLASS_swept: {
      if (!IsVersionAtLeast(version, kDerivedProperties)) return false;
      // AskSwept hands back the profile curve along with the sweep direction, and only the
      // direction is kept.
      MX_CURVE_t profile = MX_ENTITY_null;
      return Common::AskSwept(surface, profile, direction) == MX_ERROR_none;
    }
    case MX_CLASS_spun:
      return IsVersionAtLeast(version, kDerivedProperties) &&
             Common::AskSpunAxis(surface, point, direction) == MX_ERROR_none;
    default: return false;
  }
}

// values[1] stays 0 for surfaces with a single radius, and ScaleEvaluator::Extract relies on that
// zero to tell them from tori.
bool ExtractScaleProperty(const int& version, int surface, std::array<double, 2>& values) {
  values = {0.0, 0.0};
  MX_CLASS_t surfaceClass{};
  if (!AskClass(surface, surfaceClass)) return false;
  switch (surfaceClass) {
    case MX_CLASS_cyl: {
      MX_CYL_form_t form{};
      if (!AskForm(surface, Common::AskCyl, form)) return false;
      values[0] = form.radius;
      return true;
    }
    case MX_CLASS_cone: {
      MX_CONE_form_t form{};
      // From 16.0.0 the first operand is already true, so a cone is rejected without a query;
      // earlier releases report the radius in its standard form.
      if (IsVersionAtLeast(version, kDerivedProperties) ||
          !AskForm(surface, Common::AskCone, form)) {
        return false;
      }
      values[0] = form.radius;
      return true;
    }
    case MX_CLASS_sphere: {
      MX_SPHERE_form_t form{};
      if (!AskForm(surface, Common::AskSphere, form)) return false;
      values[0] = form.radius;
      return true;
    }
    case MX_CLASS_torus: {
      MX_TORUS_form_t form{};
      if (!AskForm(surface, Common::AskTorus, form)) return false;
      // The minor radius comes first: a torus with radii 3 and 10 gives {3, 10}.
      values = {form.minor_radius, form.major_radius};
      return true;
    }
    default: return false;
  }
}

}  // namespace mendrix
