#include "kernel/edge/interval.h"

#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include <vormel/attach.h>

#include "api/version.h"
#include "core/healutil/queries/polyline_length.h"
#include "kernel/codes.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/fin/geometry.h"
#include "kernel/geom/range.h"
#include "kernel/values/parameters.h"
#include "kernel/values/thresholds.h"

namespace mendrix::ToMXApi::Edge {
namespace {

constexpr double kUnmeasuredLength = -2000.0;
constexpr int kFallbackLengthSamples = 25;

bool MeasuresAsPolylineOnRefusal() { return OperationBehaviourAtLeast(Release(30, 0, 0)); }

bool IsEmpty(const MX_INTERVAL_t& interval) {
  return std::abs(IntervalLength(interval)) < kLinearResolution;
}

// The vertices of a closed edge cannot tell the whole curve from none of it.
bool HasSeparateEnds(MX_EDGE_t edge) {
  bool hasTwoVertices = true;
  IsFinsType3650(edge, hasTwoVertices);
  if (!hasTwoVertices) return false;
  bool coincident = false;
  HasCoincidentVertices(edge, coincident);
  return !coincident;
}

std::optional<MX_INTERVAL_t> IntervalBetweenVertices(MX_EDGE_t edge) {
  MX_CURVE_t curve = MX_ENTITY_null;
  bool sense = true;
  AskOrientedCurve(edge, curve, &sense);
  MX_INTERVAL_t range{};
  bool periodic = false;
  if (curve == MX_ENTITY_null || Curve::AskParam(curve, range, periodic) != MX_ERROR_none)
    return std::nullopt;

  std::array<MX_VECTOR_t, 2> positions;
  bool noVertices = false;
  MX_RANGE_record_t start{};
  MX_RANGE_record_t end{};
  if (AskVertexPositions(edge, positions, noVertices) != MX_ERROR_none || noVertices ||
      Geom::RangeVector(curve, positions[0], start) != MX_ERROR_none ||
      Geom::RangeVector(curve, positions[1], end) != MX_ERROR_none) {
    return std::nullopt;
  }

  MX_INTERVAL_t interval{start.end.parameters[0], end.end.parameters[0]};
  if (!sense) std::swap(interval.low, interval.high);
  if (interval.low <= interval.high) return interval;
  if (periodic) return MX_INTERVAL_t{interval.low, interval.high + IntervalLength(range)};
  return MX_INTERVAL_t{interval.high, interval.low};
}

}  // namespace

int FindInterval(MX_EDGE_t edge, MX_INTERVAL_t& interval) {
  interval = {};
  MX_CURVE_t curve = MX_ENTITY_null;
  AskCurve(edge, curve);
  MX_FIN_t fin = MX_ENTITY_null;
  int code =
      curve != MX_ENTITY_null ? MX_EDGE_find_interval(edge, &interval) : AskFirstFin(edge, fin);
  if (fin != MX_ENTITY_null) code = Fin::FindInterval(fin, interval);
  return IsEmpty(interval) ? MX_ERROR_missing_geometry : code;
}

int FindIntervalSafe(MX_EDGE_t edge, MX_INTERVAL_t& interval) {
  if (!HasSeparateEnds(edge)) return FindInterval(edge, interval);
  interval = IntervalBetweenVertices(edge).value_or(MX_INTERVAL_t{});
  return IsEmpty(interval) ? MX_ERROR_missing_geometry : MX_ERROR_none;
}

int FindLength(MX_EDGE_t edge, double& length) {
  length = kUnmeasuredLength;
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval;
  if (const int code = AskGeometry(edge, curve, interval)) return code;
  const int code = Curve::FindLength(curve, interval, length);
  const bool measuredAnyway = code == MX_ERROR_parameter_out_of_range &&
                              MeasuresAsPolylineOnRefusal() &&
                              CurvePolylineLength(curve, interval, length, kFallbackLengthSamples);
  return measuredAnyway ? MX_ERROR_none : code;
}

}  // namespace mendrix::ToMXApi::Edge
