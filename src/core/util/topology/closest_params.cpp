/*
 * Places positions and edges on the kernel's curves and surfaces, and samples how a curve lies
 * against a face's surface. The point functions mostly share one pattern: ask for an exact
 * parameter, and range to the closest point when there is none. The edge functions build on them,
 * turning an edge's vertex positions into a stretch of a curve. The sampling functions walk such a
 * stretch in even steps. Nothing is kept between calls: results go out through reference
 * parameters or as the returned value.
 */
#include "core/util/topology/closest_params.h"

#include <algorithm>
#include <utility>

#include <vormel/errors.h>

#include "core/healutil/queries/edge_points.h"
#include "kernel/codes.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/queries.h"
#include "kernel/geom/range.h"
#include "kernel/range_options.h"
#include "kernel/surf/closest_point.h"
#include "kernel/surf/evaluation.h"
#include "kernel/values/parameters.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

constexpr int kVertexNotPlaced = 1;
// These count steps, not samples. The loops run from 0 up to and including the count, so 10 steps
// give 11 samples and 5 give 6, with both ends of the interval among them.
constexpr int kDistanceSteps = 10;
constexpr int kNormalSteps = 5;
constexpr int kMostFailedNormals = 2;

// The point on the curve need not lie on the surface, so the normal is taken at the u and v of the
// closest surface point. Each call needs the output of the one before, hence the chain that stops
// at the first failure.
bool NormalNearCurve(MX_CURVE_t curve, double param, MX_SURF_t surf, MX_VECTOR_t& normal) {
  MX_VECTOR_t position{};
  MX_RANGE_record_t nearest{};
  return Curve::Eval(curve, param, position) == MX_ERROR_none &&
         Geom::RangeVector(surf, position, nearest) == MX_ERROR_none &&
         Surf::EvalNormalAt(surf, nearest.end.parameters[0], nearest.end.parameters[1], normal) ==
             MX_ERROR_none;
}

}  // namespace

int CurveParamAtPoint(MX_CURVE_t curve, const MX_VECTOR_t& position, double& param) {
  double distance = 0.0;
  return CurveParamAndDistance(curve, position, param, distance);
}

int CurveParamAndDistance(MX_CURVE_t curve, const MX_VECTOR_t& position, double& param,
                          double& distance) {
  // Set before the first kernel call, so that a failure leaves a large distance behind and not a
  // stale or small one.
  distance = kModelSize;
  double exact = 0.0;
  const int code = Curve::ParameteriseVector(curve, position, exact);
  // Just this code means that the position is off the curve and a closest point is worth seeking.
  // Other failures go straight back to the caller.
  if (code == MX_ERROR_not_on_curve)
    return FindClosestParamOnGeom(position, curve, param, distance);
  if (code != MX_ERROR_none) return code;
  param = exact;
  distance = 0.0;
  return MX_ERROR_none;
}

int ClosestPointOnCurveOrGeom(const MX_VECTOR_t& position, MX_CURVE_t curve, double& param,
                              double& distance, MX_VECTOR_t& closest) {
  // The record starts as the answer for an exact hit: the position itself, at distance 0. On a hit
  // the parameter is filled in and RangeVector is skipped, so the assignments at the end serve
  // both cases.
  MX_RANGE_record_t found{.end = {.position = position}};
  const bool isOnCurve =
      Curve::ParameteriseVector(curve, position, found.end.parameters[0]) == MX_ERROR_none;
  if (const int code = isOnCurve ? 0 : Geom::RangeVector(curve, position, found)) return code;
  param = found.end.parameters[0];
  distance = found.distance;
  closest = found.end.position;
  return MX_ERROR_none;
}

int SurfParamAtPoint(const MX_VECTOR_t& position, MX_SURF_t surf, MX_UV_t& uv, double& distance) {
  MX_VECTOR_t closest;
  return ClosestPointOnSurf(position, surf, uv, closest, distance);
}

int ClosestPointOnSurf(const MX_VECTOR_t& position, MX_SURF_t surf, MX_UV_t& uv,
                       MX_VECTOR_t& closest, double& distance) {
  MX_UV_t exact{};
  const bool isOnSurf = Surf::ParameteriseVector(surf, position, exact) == MX_ERROR_none;
  // Built after the exact attempt because it copies u and v from it. As with curves, a hit leaves
  // the distance at its initial 0.
  MX_RANGE_record_t found{.end = {.position = position, .parameters = {exact.u, exact.v}}};
  if (const int code = isOnSurf ? 0 : Geom::RangeVector(surf, position, found)) return code;
  uv = ParametersOf(found.end);
  distance = found.distance;
  closest = found.end.position;
  return MX_ERROR_none;
}

int FindClosestParamOnGeom(const MX_VECTOR_t& position, MX_GEOM_t geom, double& param,
                           double& distance) {
  MX_RANGE_record_t nearest{};
  if (const int code = Geom::RangeVector(geom, position, nearest)) return code;
  param = nearest.end.parameters[0];
  distance = nearest.distance;
  return MX_ERROR_none;
}

int ClosestPointOnGeom(const MX_VECTOR_t& position, MX_GEOM_t geom, MX_VECTOR_t& closest) {
  double distance = 0.0;
  return Geom::ClosestPoint(geom, position, closest, distance);
}

bool AllGeomsPassThroughPoint(const MX_VECTOR_t& position, std::vector<int>& geoms) {
  // The exchange hands the old list to the test and leaves the caller's list empty whatever the
  // answer. An empty list gives true; a geometry whose distance cannot be measured gives false.
  return std::ranges::all_of(std::exchange(geoms, {}), [&](MX_GEOM_t geom) {
    double distance = 0.0;
    return Geom::DistanceToPosition(geom, position, distance) == MX_ERROR_none &&
           distance <= kLinearResolution;
  });
}

int EdgeEndParamsOnCurve(MX_EDGE_t edge, MX_CURVE_t curve, MX_INTERVAL_t& interval) {
  std::array<MX_VECTOR_t, 2> ends;
  bool isRing = false;
  if (const int code = Edge::AskVertexPositions(edge, ends, isRing)) return code;
  // A ring has no vertices to place, so the curve's own interval stands for it.
  if (isRing) return Curve::AskInterval(curve, interval);
  double start = 0.0, end = 0.0, distance = 0.0;
  if (const int code = FindClosestParamOnGeom(ends[0], curve, start, distance)) return code;
  if (const int code = FindClosestParamOnGeom(ends[1], curve, end, distance)) return code;
  // Sorted, because the edge may run against the curve: ends at 7 and 2 give {2, 7}. The direction
  // of the edge is lost here.
  interval = {std::min(start, end), std::max(start, end)};
  return MX_ERROR_none;
}

int EdgeIntervalOnCurve(MX_CURVE_t curve, MX_EDGE_t edge, MX_INTERVAL_t& interval,
                        std::array<double, 2>& distances) {
  std::array<MX_VERTEX_t, 2> vertices;
  MX_INTERVAL_t range{};
  bool periodic = false;
  if (const int code = Edge::AskVertices(edge, vertices)) return code;
  if (const int code = Curve::AskParam(curve, range, periodic)) return code;
  // One vertex at both ends means a closed edge, which covers the full range. The distances are
  // not written on this path.
  if (vertices[0] == vertices[1]) {
    interval = range;
    return MX_ERROR_none;
  }

  double middle = 0.0;
  MX_VECTOR_t position{};
  // Two end parameters on a periodic curve leave two possible stretches between them. The edge's
  // middle tells which one is meant, so it is needed for periodic curves alone.
  if (periodic && EvalEdgeAtFraction(edge, 0.5, position)) {
    if (const int code = CurveParamAtPoint(curve, position, middle)) return code;
  }
  double params[2] = {};
  for (const int end : {0, 1}) {
    if (Vertex::AskPosition(vertices[end], position) != MX_ERROR_none ||
        CurveParamAndDistance(curve, position, params[end], distances[end]) != MX_ERROR_none)
      return kVertexNotPlaced;
  }
  // The pair holds references into params, which outlives them; passing temporaries here would
  // leave them dangling.
  const auto [low, high] = std::minmax(params[0], params[1]);
  // The middle lies outside [low, high] when the edge runs over the seam. With a period of 10,
  // ends at 1 and 9 and a middle at 9.5, the interval becomes {9, 11}; a middle at 5 keeps {1, 9}.
  // The resolution keeps a middle that sits on an end from counting as outside.
  const bool crossesSeam =
      periodic && (low - middle > kParamResolution || middle - high > kParamResolution);
  interval =
      crossesSeam ? MX_INTERVAL_t{high, low + IntervalLength(range)} : MX_INTERVAL_t{low, high};
  // A stretch this short cannot be told from a vanishing edge, so the curve's whole interval
  // replaces it.
  return IntervalLength(interval) < kLinearResolution ? Curve::AskInterval(curve, interval)
                                                      : MX_ERROR_none;
}

double MaxDistanceCurveToFaceSurf(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_FACE_t face) {
  MX_SURF_t surf = MX_ENTITY_null;
  Face::AskSurf(face, surf);
  const double step = IntervalLength(interval) / kDistanceSteps;
  double largest = 0.0;
  for (int i = 0; i <= kDistanceSteps; ++i) {
    MX_VECTOR_t position{};
    double distance = 0.0;
    // A failure ends the walk but keeps the largest distance so far, so the result is 0 if the
    // first sample fails.
    if (Curve::Eval(curve, interval.low + i * step, position) != MX_ERROR_none ||
        Geom::DistanceToPosition(surf, position, distance) != MX_ERROR_none)
      break;
    largest = std::max(largest, distance);
  }
  return largest;
}

int AverageSurfNormalAlongEdge(MX_EDGE_t edge, MX_FACE_t face, MX_VECTOR_t& direction) {
  // Cleared first, so each failure below leaves the zero vector.
  direction = {};
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_SURF_t surf = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  if (Edge::AskCurve(edge, curve) != MX_ERROR_none || curve == MX_ENTITY_null ||
      Face::AskSurf(face, surf) != MX_ERROR_none ||
      EdgeEndParamsOnCurve(edge, curve, interval) != MX_ERROR_none)
    return kGoalNotReached;
  const double step = IntervalLength(interval) / kNormalSteps;
  MX_VECTOR_t sum{};
  int failures = 0;
  for (int i = 0; i <= kNormalSteps; ++i) {
    MX_VECTOR_t normal{};
    if (NormalNearCurve(curve, interval.low + i * step, surf, normal)) {
      sum += normal;
    } else {
      // A failed sample adds nothing to the sum. That does not skew the length of the result,
      // since the sum is scaled to a unit vector and not divided by a count.
      ++failures;
    }
  }
  // Two failures out of six are tolerated; a third gives up.
  if (failures > kMostFailedNormals) return kGoalNotReached;
  direction = UnitVector(sum);
  return MX_ERROR_none;
}

}  // namespace mendrix
