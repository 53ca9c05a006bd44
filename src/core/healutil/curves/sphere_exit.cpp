#include "core/healutil/curves/sphere_exit.h"

#include <array>

#include <vormel/errors.h>

#include "core/util/geometry/clipping.h"
#include "kernel/curve/queries.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

// How far past the crossing the parameter moves, as a share of the step to it.
constexpr double kStepMargin = 1.05;

}  // namespace

bool ParameterAtSphereExit(MX_CURVE_t curve, double param, const MX_VECTOR_t& centre, double radius,
                           bool forward, double& result) {
  if (radius == kExactPrecision) {
    result = param;
    return true;
  }
  std::array<MX_VECTOR_t, 2> values{};
  if (ToMXApi::Curve::EvalWithDerivative(curve, param, values) != MX_ERROR_none) return false;
  const auto& [point, derivative] = values;
  const double speedSquared = LengthSquared(derivative);
  // A curve that stands still here has no tangent line to follow.
  if (speedSquared < kLinearResolutionSquared) {
    result = param;
    return true;
  }
  MX_VECTOR_t entry{}, exit{};
  if (!LineSphereIntersection(point, UnitVector(derivative), centre, radius, entry, exit))
    return false;
  const double step = Dot((forward ? exit : entry) - centre, derivative) / speedSquared;
  result = param + kStepMargin * step;
  return true;
}

}  // namespace mendrix
