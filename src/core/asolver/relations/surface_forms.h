// The standard forms that the relation tests read, each with the ask call of its own class.
#pragma once

#include <vormel/analytic.h>
#include <vormel/errors.h>

#include "kernel/common/analytic.h"

namespace mendrix {

inline bool ReadForm(MX_SURF_t surf, MX_PLANE_form_t& form) {
  return ToMXApi::Common::AskPlane(surf, form) == MX_ERROR_none;
}
inline bool ReadForm(MX_SURF_t surf, MX_CYL_form_t& form) {
  return ToMXApi::Common::AskCyl(surf, form) == MX_ERROR_none;
}
inline bool ReadForm(MX_SURF_t surf, MX_CONE_form_t& form) {
  return ToMXApi::Common::AskCone(surf, form) == MX_ERROR_none;
}
inline bool ReadForm(MX_SURF_t surf, MX_SPHERE_form_t& form) {
  return ToMXApi::Common::AskSphere(surf, form) == MX_ERROR_none;
}
inline bool ReadForm(MX_SURF_t surf, MX_TORUS_form_t& form) {
  return ToMXApi::Common::AskTorus(surf, form) == MX_ERROR_none;
}

template <class Form>
const MX_VECTOR_t& Location(const Form& form) {
  return form.placement.location;
}
// A plane's normal.
template <class Form>
const MX_VECTOR_t& Axis(const Form& form) {
  return form.placement.axis;
}

// A cone's at its location.
inline double RadiusOf(const MX_CYL_form_t& form) { return form.radius; }
inline double RadiusOf(const MX_CONE_form_t& form) { return form.radius; }

}  // namespace mendrix
