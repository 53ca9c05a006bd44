/*
 * Decides whether two surfaces are defined by the same numbers, within rounding. SurfsHaveSameData
 * compares tags, then classes, and sends each supported class to a comparison of its form; offsets
 * come back to it with their base surfaces. The test is of the data and not the shape, so one
 * shape described in two ways counts as different, and false also covers a failed query.
 */
#include "core/healutil/queries/surface_same_data.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include <vormel/errors.h>

#include "kernel/common/analytic.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/derived_geom.h"
#include "kernel/common/entity.h"

namespace mendrix {

namespace {

namespace Common = ToMXApi::Common;

// About four and a half times the double epsilon of 2.2e-16, so only differences in the last few
// bits pass.
constexpr double kRoundingError = 1e-15;

// The reference direction counts too, so two equal cylinders turned about their axis against each
// other are not the same.
bool SamePlacement(const MX_PLACEMENT_t& a, const MX_PLACEMENT_t& b) {
  return VectorsEqualRelative(a.location, b.location) && VectorsEqualRelative(a.axis, b.axis) &&
         VectorsEqualRelative(a.ref_direction, b.ref_direction);
}

// `sizes` are the form's scalar members.
template <class Form, class... Members>
bool SameAnalytic(int (*ask)(MX_SURF_t, Form&), MX_SURF_t first, MX_SURF_t second,
                  Members... sizes) {
  // The member pointers are compared one by one in a fold over &&. A plane passes none, and the
  // empty fold is true, which leaves the placement to decide.
  Form a{}, b{};
  return ask(first, a) == MX_ERROR_none && ask(second, b) == MX_ERROR_none &&
         (ValuesEqualRelative(a.*sizes, b.*sizes) && ...) &&
         SamePlacement(a.placement, b.placement);
}

// The tuple holds references into the form, so it must not outlive it.
auto LayoutOf(const MX_BSURF_form_t& form) {
  return std::tie(form.u_degree, form.v_degree, form.n_u_vertices, form.n_v_vertices,
                  form.dimension, form.is_rational, form.n_u_knots, form.n_v_knots,
                  form.is_u_periodic, form.is_v_periodic, form.is_u_closed, form.is_v_closed);
}

bool SameBSurf(MX_BSURF_t first, MX_BSURF_t second) {
  Common::ScopedBSurfForm a, b;
  if (Common::AskBSurf(first, a) != MX_ERROR_none || Common::AskBSurf(second, b) != MX_ERROR_none ||
      LayoutOf(a) != LayoutOf(b))
    return false;
  // Equal layouts make these counts hold for both forms, so the ranges of the second need no check
  // of their own. A net of 4 by 3 vertices in dimension 3 has 36 coordinates.
  const int coordinateCount = a.n_u_vertices * a.n_v_vertices * a.dimension;
  return std::equal(a.vertices, a.vertices + coordinateCount, b.vertices, ValuesEqualRelative) &&
         std::equal(a.u_knots, a.u_knots + a.n_u_knots, b.u_knots, ValuesEqualRelative) &&
         std::equal(a.v_knots, a.v_knots + a.n_v_knots, b.v_knots, ValuesEqualRelative) &&
         std::equal(a.u_multiplicities, a.u_multiplicities + a.n_u_knots, b.u_multiplicities) &&
         std::equal(a.v_multiplicities, a.v_multiplicities + a.n_v_knots, b.v_multiplicities);
}

bool SameOffset(MX_OFFSET_t first, MX_OFFSET_t second) {
  MX_SURF_t firstBase = MX_ENTITY_null, secondBase = MX_ENTITY_null;
  double firstDistance = 0.0, secondDistance = 0.0;
  // The distances are compared before the bases, which spares the descent when they differ. An
  // offset of an offset is followed down level by level.
  return Common::AskOffset(first, firstBase, firstDistance) == MX_ERROR_none &&
         Common::AskOffset(second, secondBase, secondDistance) == MX_ERROR_none &&
         ValuesEqualRelative(firstDistance, secondDistance) &&
         SurfsHaveSameData(firstBase, secondBase);
}

}  // namespace

bool ValuesEqualRelative(double a, double b) {
  const double magnitude = std::max(std::abs(a), std::abs(b));
  // The first test keeps two zeros from dividing 0 by 0 and makes tiny values equal whatever their
  // signs. Otherwise the gap is relative: 0 and 1e-14 differ, as their ratio is 1.
  return magnitude < kRoundingError || std::abs(a - b) / magnitude < kRoundingError;
}

bool VectorsEqualRelative(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
  return ValuesEqualRelative(a.x, b.x) && ValuesEqualRelative(a.y, b.y) &&
         ValuesEqualRelative(a.z, b.z);
}

bool SurfsHaveSameData(MX_SURF_t first, MX_SURF_t second) {
  // Equal tags need no query, but two null tags are not a surface and give false.
  if (first == second) return first != MX_ENTITY_null;
  const MX_CLASS_t surfClass = Common::AskEntityClass(first);
  if (surfClass != Common::AskEntityClass(second)) return false;
  switch (surfClass) {
    case MX_CLASS_plane: return SameAnalytic(Common::AskPlane, first, second);
    case MX_CLASS_cyl: return SameAnalytic(Common::AskCyl, first, second, &MX_CYL_form_t::radius);
    case MX_CLASS_sphere:
      return SameAnalytic(Common::AskSphere, first, second, &MX_SPHERE_form_t::radius);
    case MX_CLASS_cone:
      return SameAnalytic(Common::AskCone, first, second, &MX_CONE_form_t::radius,
                          &MX_CONE_form_t::half_angle);
    case MX_CLASS_torus:
      return SameAnalytic(Common::AskTorus, first, second, &MX_TORUS_form_t::major_radius,
                          &MX_TORUS_form_t::minor_radius);
    case MX_CLASS_bsurf: return SameBSurf(first, second);
    case MX_CLASS_offset: return SameOffset(first, second);
    // Surfaces of any other class match only by tag, above.
    default: return false;
  }
}

}  // namespace mendrix
