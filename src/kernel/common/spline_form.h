// What the standard forms of B-curves and B-surfaces have in common.
#pragma once

#include <algorithm>
#include <span>

#include <vormel/bspline.h>

#include "kernel/codes.h"
#include "kernel/values/thresholds.h"

namespace mendrix::ToMXApi::Common {

// The accuracy of the conversions that take none.
inline constexpr double kConversionTolerance = 1e-6;

// A vertex of a form holds the coordinates of a point in space, or in a surface's parameter plane,
// and after them the weight when the form is rational.
inline constexpr int kSpatialCoordinates = 3;
inline constexpr int kPlanarCoordinates = 2;
constexpr int VertexDimension(int coordinates, bool rational) {
  return coordinates + (rational ? 1 : 0);
}

inline bool AreKnotsClamped(const int* multiplicities, int knotCount, int degree) {
  return knotCount > 0 && multiplicities[0] == degree + 1 &&
         multiplicities[knotCount - 1] == degree + 1;
}

inline std::span<double> CoordinatesOf(const MX_BCURVE_form_t& form) {
  return {form.vertices, static_cast<std::size_t>(form.n_vertices * form.dimension)};
}

inline std::span<double> CoordinatesOf(const MX_BSURF_form_t& form) {
  return {form.vertices,
          static_cast<std::size_t>(form.n_u_vertices * form.n_v_vertices * form.dimension)};
}

// Calls read(form) with the spline's standard form if `ask` gives it; the ScopedForm frees it
// after.
template <class ScopedForm, class Spline, class Form, class Read>
int ReadScopedForm(int (*ask)(Spline, Form&), Spline spline, Read read) {
  ScopedForm form;
  const int code = ask(spline, form);
  if (code == MX_ERROR_none) read(form);
  return code;
}

// The least and the greatest weight of a rational form.
template <class Form>
MX_INTERVAL_t WeightRange(const Form& form) {
  const std::span<const double> coordinates = CoordinatesOf(form);
  const auto dimension = static_cast<std::size_t>(form.dimension);
  MX_INTERVAL_t weights{kHugeValue, -kHugeValue};
  for (std::size_t index = dimension - 1; index < coordinates.size(); index += dimension) {
    weights = {std::min(weights.low, coordinates[index]),
               std::max(weights.high, coordinates[index])};
  }
  return weights;
}

// If a weight lies below the range, replaces `result` by a spline of the form scaled to lift it to
// the low end, or by 0 if the weights do not fit then.
template <class Form>
int LiftWeights(Form& form, const MX_INTERVAL_t& range, int (*create)(const Form*, MX_GEOM_t*),
                MX_GEOM_t& result) {
  if (!form.is_rational) return MX_ERROR_none;
  const MX_INTERVAL_t weights = WeightRange(form);
  if (range.low - weights.low <= kParamResolution) return MX_ERROR_none;

  result = MX_ENTITY_null;
  if (weights.low <= 0.0) return MX_ERROR_none;
  const double scale = range.low / weights.low;
  if (scale * weights.high - range.high > kParamResolution) return MX_ERROR_none;
  for (double& coordinate : CoordinatesOf(form)) coordinate *= scale;
  return create(&form, &result);
}

}  // namespace mendrix::ToMXApi::Common
