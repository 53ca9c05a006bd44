/*
 * Measures curves by adding up chords between evaluated points. The edge and fin forms look up
 * their curve, interval and vertex condition, widen an empty interval where the edge lacks two
 * vertices, and then share the same summation. Each sets the length to 0 first, so a failure
 * leaves 0 there.
 */
#include "core/healutil/queries/polyline_length.h"

#include <cmath>

#include <vormel/errors.h>

#include "kernel/curve/queries.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/type.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/values/parameters.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

bool IsEmpty(const MX_INTERVAL_t& interval) {
  return std::abs(IntervalLength(interval)) < kParamResolution;
}

// A closed edge covers the whole of its curve, though the kernel gives it an empty interval.
bool PolylineLengthOf(MX_CURVE_t curve, MX_INTERVAL_t interval, bool hasTwoVertices, double& length,
                      int count) {
  // The interval is a copy, so the curve's full range can replace it here. With two vertices an
  // empty interval stays empty and measures 0.
  if (!hasTwoVertices && IsEmpty(interval) && Curve::AskInterval(curve, interval) != MX_ERROR_none)
    return false;
  return CurvePolylineLength(curve, interval, length, count);
}

}  // namespace

bool CurvePolylineLength(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double& length,
                         int count) {
  length = 0.0;
  if (count < 2) return false;
  const double span = IntervalLength(interval);
  // Tested before the sign, so an interval that is reversed by less than the resolution still
  // succeeds with length 0.
  if (std::abs(span) < kParamResolution) return true;
  if (span < 0.0) return false;

  // There is one gap fewer than points: 5 points over 0 to 1 give steps of 0.25 and end at 1.
  const double step = span / (count - 1);
  double param = interval.low, sum = 0.0;
  int evaluated = 0;
  MX_VECTOR_t previous{};
  for (int i = 0; i < count; ++i, param += step) {
    MX_VECTOR_t point{};
    // A failed point leaves `previous` where it was, so the next chord bridges the gap, and the
    // sum can come out shorter for it.
    if (Curve::Eval(curve, param, point) != MX_ERROR_none) continue;
    if (evaluated++ > 0) sum += Distance(previous, point);
    previous = point;
  }
  // Of 5 points at least 3 must succeed, and of 4 also 3, since exactly half is refused.
  if (2 * evaluated <= count) return false;
  length = sum;
  return true;
}

bool EdgePolylineLength(MX_EDGE_t edge, double& length, int count) {
  length = 0.0;
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  bool hasTwoVertices = true;
  if (Edge::AskGeometry(edge, curve, interval) != MX_ERROR_none || curve == MX_ENTITY_null ||
      Edge::IsFinsType3650(edge, hasTwoVertices) != MX_ERROR_none)
    return false;
  return PolylineLengthOf(curve, interval, hasTwoVertices, length, count);
}

bool FinPolylineLength(MX_FIN_t fin, double& length, int count) {
  length = 0.0;
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  bool sense = true, hasTwoVertices = true;
  if (Fin::AskOrientedGeometry(fin, curve, interval, sense) != MX_ERROR_none ||
      curve == MX_ENTITY_null || Fin::IsEdgeFinsType3650(fin, hasTwoVertices) != MX_ERROR_none)
    return false;
  return PolylineLengthOf(curve, interval, hasTwoVertices, length, count);
}

}  // namespace mendrix
