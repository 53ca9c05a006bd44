/*
 * Turns two positions, two vertices or a fin's vertices into an interval of a curve. Each form
 * reduces to the one before it: the fin gives its vertices, the vertices their positions, and the
 * positions are matched to their closest parameters. The first error code met is passed straight
 * back.
 */
#include "core/fit/sampling/vertex_params.h"

#include <vormel/errors.h>

#include "core/util/topology/closest_params.h"
#include "kernel/curve/queries.h"
#include "kernel/fin/vertices.h"
#include "kernel/values/parameters.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

constexpr double kShortestInterval = 1e-8;

// The whole range, if both ends of the curve are as near to the position as any of its points.
int RangeIfClosedAt(MX_CURVE_t curve, const MX_INTERVAL_t& range, const MX_VECTOR_t& position,
                    double distanceToCurve, MX_INTERVAL_t& interval) {
  // A position part of the way along an open curve fails here, because an end lies further from it
  // than its closest point does.
  for (const double param : {range.low, range.high}) {
    MX_VECTOR_t end;
    if (const int code = Curve::Eval(curve, param, end)) return code;
    if (Distance(end, position) > distanceToCurve + kLinearResolution) return kNoIntervalBetween;
  }
  interval = range;
  return MX_ERROR_none;
}

}  // namespace

int PointParamsOnCurve(MX_CURVE_t curve, const MX_VECTOR_t& first, const MX_VECTOR_t& second,
                       MX_INTERVAL_t& interval) {
  MX_INTERVAL_t range{};
  bool periodic = false;
  if (const int code = Curve::AskParam(curve, range, periodic)) return code;
  double start = 0.0;
  double distance = 0.0;
  if (const int code = FindClosestParamOnGeom(first, curve, start, distance)) return code;

  // Equal positions keep this value, which gives a periodic curve an empty interval that is
  // widened to a full period below.
  double end = start;
  if (DistanceSquared(first, second) >= kLinearResolutionSquared) {
    if (const int code = FindClosestParamOnGeom(second, curve, end, distance)) return code;
  } else if (!periodic) {
    return RangeIfClosedAt(curve, range, first, distance, interval);
  }
  if (end - start <= kShortestInterval) {
    if (!periodic) return kNoIntervalBetween;
    // On a range from 0 to 10, parameters 8 and 3 become 8 to 13, and 8 and 8 become 8 to 18.
    // Without a period the same input is refused.
    end += IntervalLength(range);
  }
  interval = {start, end};
  return MX_ERROR_none;
}

int VertexParamsOnCurve(MX_CURVE_t curve, MX_VERTEX_t first, MX_VERTEX_t second,
                        MX_INTERVAL_t& interval) {
  MX_INTERVAL_t range{};
  bool periodic = false;
  if (const int code = Curve::AskParam(curve, range, periodic)) return code;
  // Needs both tags to be null; with only one, the positions are still asked for.
  if (first == MX_ENTITY_null && second == MX_ENTITY_null) {
    interval = range;
    return MX_ERROR_none;
  }
  MX_VECTOR_t from;
  MX_VECTOR_t to;
  if (const int code = Vertex::AskPosition(first, from)) return code;
  if (const int code = Vertex::AskPosition(second, to)) return code;
  return PointParamsOnCurve(curve, from, to, interval);
}

int EdgeVertexParamsOnCurve(MX_FIN_t fin, MX_CURVE_t curve, bool withFin, MX_INTERVAL_t& interval) {
  MX_VERTEX_t start = MX_ENTITY_null;
  MX_VERTEX_t end = MX_ENTITY_null;
  if (const int code = Fin::AskVerticesInDirection(fin, start, end)) return code;
  // Against the fin the vertices swap, so the interval still rises along the curve.
  return withFin ? VertexParamsOnCurve(curve, start, end, interval)
                 : VertexParamsOnCurve(curve, end, start, interval);
}

}  // namespace mendrix
