#include "core/healutil/queries/polyline_length.h"

#include <cmath>

#include "kernel/curve/queries.h"
#include "kernel/values/parameters.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {

bool CurvePolylineLength(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double& length,
                         int count) {
  length = 0.0;
  if (count < 2) return false;
  const double span = IntervalLength(interval);
  if (std::abs(span) < kParamResolution) return true;
  if (span < 0.0) return false;

  const double step = span / (count - 1);
  double param = interval.low, sum = 0.0;
  int evaluated = 0;
  MX_VECTOR_t previous{};
  for (int i = 0; i < count; ++i, param += step) {
    MX_VECTOR_t point{};
    if (ToMXApi::Curve::Eval(curve, param, point) != 0) continue;
    if (evaluated++ > 0) sum += Distance(previous, point);
    previous = point;
  }
  if (2 * evaluated <= count) return false;
  length = sum;
  return true;
}

}  // namespace mendrix
