/*
 * Measures how far a vertex lies from curves and surfaces, and enlarges and moves its tolerance
 * sphere to reach new geometry. FitVertexToGeom tries a sphere that encloses both the present one
 * and the nearest point of the geometry; if the kernel refuses its size, it merges short edges
 * nearby and measures again with VertexGapToNeighbourGeoms. The remaining functions stand on their
 * own and only query the model: one measures the gap to the curve ends at the vertex, another
 * finds the stretch of a curve that a fin will cover. Distances are compared with a small slack
 * throughout, so that rounding does not decide a case.
 */
#include "core/healutil/vertices/vertex_to_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/healutil/merging/short_edges_at_vertex.h"
#include "core/healutil/precision/curve_ends_at_vertex.h"
#include "core/util/geometry/spheres.h"
#include "kernel/codes.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/entity.h"
#include "kernel/common/points.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/precision.h"
#include "kernel/face/queries.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/vertices.h"
#include "kernel/geom/range.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/faces.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {
namespace {

// Slack of the comparisons, and the radius of the target point's sphere.
constexpr double kSlack = 5e-9;
// Added to the distance to make the precision that the vertex needs.
constexpr double kDistanceMargin = 4e-8;
// Added to the precision that is set directly.
constexpr double kPrecisionMargin = 1e-8;
// Slack of the test whether a closed fin's vertex lies at a curve end.
constexpr double kClosedFinSlack = 1.6e-14;

// A B-surface closed in a direction in which it is not periodic cannot be fitted to.
bool IsUnfittableSurface(MX_GEOM_t geom, bool& unfittable) {
  // The return value tells whether the check went through, and `unfittable` holds the verdict, so
  // a caller has to look at both. Anything that is not a B-surface passes at once as fittable.
  unfittable = false;
  MX_CLASS_t geomClass = MX_CLASS_none;
  if (ToMXApi::Common::AskEntityClass(geom, geomClass) != MX_ERROR_none) return false;
  if (geomClass != MX_CLASS_bsurf) return true;
  MX_BSURF_form_t form{};
  if (ToMXApi::Common::AskBSurf(geom, form) != MX_ERROR_none) return true;
  unfittable =
      (form.is_u_closed && !form.is_u_periodic) || (form.is_v_closed && !form.is_v_periodic);
  // The flags are read before this, since the form's contents are released here.
  return ToMXApi::Common::FreeBSurfSf(form) == MX_ERROR_none;
}

// The largest precision of the vertex's edges; false when the last query made failed.
bool LargestEdgePrecision(MX_VERTEX_t vertex, double& largest) {
  largest = 0.0;
  std::vector<int> edges;
  if (ToMXApi::Vertex::AskOrientedEdgesVector(vertex, edges) != MX_ERROR_none) return false;
  int code = MX_ERROR_none;
  for (const MX_EDGE_t edge : edges) {
    double precision = 0.0;
    code = ToMXApi::Edge::AskPrecision(edge, precision);
    if (code == MX_ERROR_none) largest = std::max(largest, precision);
  }
  return code == MX_ERROR_none;
}

// After the kernel refused the precision: merges the short edges at the vertex for as long as that
// brings the geometry around within the tolerance. False when nothing could be merged.
bool MergeShortEdgesAround(MX_VERTEX_t vertex, double radius, double largestTolerance) {
  double gap = radius;
  for (bool first = true;; first = false) {
    // The first round decides the result: if it merges nothing, the whole attempt has failed,
    // whereas running out of short edges in a later round still counts as success. Each round
    // hands on the gap measured after the one before.
    if (!RepairVertexPoint(vertex, gap, 0.0, false)) return !first;
    VertexGapToNeighbourGeoms(vertex, gap);
    if (largestTolerance - gap <= kSlack) return true;
  }
}

void TakeDistance(MX_GEOM_t geom, const MX_VECTOR_t& position, double& gap, int& code) {
  double distance = 0.0;
  // The gap only ever grows here, and a failed query leaves it as it was. The code is overwritten
  // on each call, so it speaks for the latest geometry alone.
  code = ToMXApi::Geom::DistanceToPosition(geom, position, distance);
  if (code == MX_ERROR_none) gap = std::max(gap, distance);
}

// The parameter on the curve of the point nearest the vertex.
bool ParamOfVertex(MX_VERTEX_t vertex, MX_CURVE_t curve, double& param) {
  MX_POINT_t point = MX_ENTITY_null;
  MX_POINT_form_t form{};
  MX_RANGE_record_t nearest{};
  if (ToMXApi::Vertex::AskPoint(vertex, point) != MX_ERROR_none ||
      ToMXApi::Common::AskPoint(point, form) != MX_ERROR_none ||
      ToMXApi::Geom::RangeVector(curve, form.position, nearest) != MX_ERROR_none) {
    return false;
  }
  // A curve has a single parameter, so the first entry is the one wanted.
  param = nearest.end.parameters[0];
  return true;
}

bool IsPeriodic(MX_CURVE_t curve) {
  bool periodic = false;
  // A failed query counts as not periodic.
  return ToMXApi::Curve::IsPeriodic(curve, periodic) == MX_ERROR_none && periodic;
}

}  // namespace

bool FitVertexToGeom(MX_VERTEX_t vertex, MX_GEOM_t geom, double largestTolerance) {
  double precision = 0.0;
  MX_VECTOR_t position{};
  if (ToMXApi::Vertex::AskPrecision(vertex, precision) != MX_ERROR_none ||
      ToMXApi::Vertex::AskPosition(vertex, position) != MX_ERROR_none) {
    return false;
  }
  bool unfittable = false;
  if (!IsUnfittableSurface(geom, unfittable) || unfittable) return false;
  MX_VECTOR_t nearest{};
  double distance = 0.0;
  if (ToMXApi::Geom::ClosestPoint(geom, position, nearest, distance) != MX_ERROR_none) return false;
  // The nearest point already lies within the vertex's sphere, so nothing has to change.
  if (distance - precision < kSlack) return true;

  double needed = distance + kDistanceMargin;
  double edgePrecision = 0.0;
  if (!LargestEdgePrecision(vertex, edgePrecision)) return false;
  if (edgePrecision - needed > kSlack) needed = edgePrecision;
  if (needed - precision <= kSlack) return true;

  MX_VECTOR_t centre{};
  double radius = 0.0;
  // The sphere has to hold the vertex's present sphere and a tiny one round the nearest point.
  // With a precision of 0.001 and the point 0.003 away, the smallest such sphere has a radius of
  // about 0.002 and its centre 0.001 nearer the geometry. A radius above the limit is refused
  // here, before anything has changed.
  if (!EnclosingSphereOfTwo(position, precision, nearest, kSlack, centre, radius) ||
      radius - largestTolerance > kSlack) {
    return false;
  }
  // Success, and any refusal but that of the tolerance, settle it.
  const int code = ToMXApi::Vertex::SetPrecisionAndMove(vertex, centre, radius);
  if (code != MX_ERROR_bad_tolerance) return code == MX_ERROR_none;

  // Reached only when the kernel refused the radius as a tolerance. Nothing has been moved so far,
  // but from here on edges may disappear.
  if (!MergeShortEdgesAround(vertex, radius, largestTolerance)) return false;
  double gap = 0.0;
  VertexGapToNeighbourGeoms(vertex, gap);
  if (needed - gap < kSlack) return true;
  // The radius worked out before the merging is used again, a little enlarged: 0.001 becomes
  // 0.00100001. The limit is tested anew because the margin may carry it over.
  const double direct = radius + kPrecisionMargin;
  if (direct - largestTolerance > kSlack) return false;
  return ToMXApi::Vertex::SetPrecision(vertex, direct) == MX_ERROR_none;
}

int VertexGapToNeighbourGeoms(MX_VERTEX_t vertex, double& gap) {
  gap = 0.0;
  MX_VECTOR_t position{};
  if (const int code = ToMXApi::Vertex::AskPosition(vertex, position)) return code;
  std::vector<int> edges;
  if (const int code = ToMXApi::Vertex::AskOrientedEdgesVector(vertex, edges)) return code;
  int code = MX_ERROR_none;
  for (const MX_EDGE_t edge : edges) {
    MX_CURVE_t curve = MX_ENTITY_null;
    if (ToMXApi::Edge::AskCurve(edge, curve) != MX_ERROR_none) continue;
    if (curve != MX_ENTITY_null) {
      // Only the curve is passed, without the edge's interval, so the distance is to the curve as
      // a whole and not to the part that the edge uses.
      TakeDistance(curve, position, gap, code);
      continue;
    }
    std::vector<int> fins;
    ToMXApi::Edge::AskFinsVector(edge, fins);
    // An edge without a curve of its own is measured by the curves of its fins, each of which can
    // raise the gap.
    for (const MX_FIN_t fin : fins) {
      MX_CURVE_t finCurve = MX_ENTITY_null;
      if (ToMXApi::Fin::AskCurve(fin, finCurve) == MX_ERROR_none && finCurve != MX_ENTITY_null)
        TakeDistance(finCurve, position, gap, code);
    }
  }
  std::vector<int> faces;
  ToMXApi::Vertex::AskFacesVector(vertex, faces);
  for (const MX_FACE_t face : faces) {
    MX_SURF_t surf = MX_ENTITY_null;
    code = ToMXApi::Face::AskSurf(face, surf);
    if (code == MX_ERROR_none && surf != MX_ENTITY_null) TakeDistance(surf, position, gap, code);
  }
  return code;
}

// Unlike its neighbour above, this returns 1 for success and 0 for failure, not a kernel code.
// Squares are compared and the root is taken once at the end; an empty list of ends gives a gap of
// 0.
int VertexGapToEdgeCurves(MX_VERTEX_t vertex, double& gap, bool useParams) {
  std::vector<MX_VECTOR_t> ends;
  MX_VECTOR_t position{};
  if (!CollectVertexCurveEnds(vertex, MX_ENTITY_null, ends, /*useNominal=*/true, useParams) ||
      !GetVertexPosition(vertex, position)) {
    return 0;
  }
  double largest = 0.0;
  for (const MX_VECTOR_t& end : ends) largest = std::max(largest, DistanceSquared(position, end));
  gap = std::sqrt(largest);
  return 1;
}

bool VertexDistanceToEdgeCurve(MX_FIN_t fin, MX_CURVE_t curve, MX_INTERVAL_t& interval) {
  interval = {0.0, 0.0};
  std::array<MX_VERTEX_t, 2> ends{};
  ToMXApi::Fin::AskVerticesInDirectionPair(fin, ends);
  const bool periodic = IsPeriodic(curve);
  // With no vertices to mark a start and an end, only a curve that closes on itself can carry the
  // fin.
  if (ends[0] == MX_ENTITY_null || ends[1] == MX_ENTITY_null) {
    return periodic && ToMXApi::Curve::AskInterval(curve, interval) == MX_ERROR_none;
  }
  MX_INTERVAL_t whole{};
  ToMXApi::Curve::AskInterval(curve, whole);
  // An end that cannot be placed keeps 0, and the interval is not to be trusted.
  bool placed = ParamOfVertex(ends[0], curve, interval.low);
  if (ends[0] != ends[1]) {
    // The query stands before `placed` so that the upper end is worked out even if the lower one
    // failed.
    placed = ParamOfVertex(ends[1], curve, interval.high) && placed;
  } else {
    double precision = kExactPrecision;
    ToMXApi::Vertex::AskPrecision(ends[0], precision);
    const double t = interval.low;
    const double reach = precision + kClosedFinSlack;
    // Both ends of a closed fin are the same vertex, so one parameter cannot tell the whole curve
    // from nothing. Near either end of the curve the whole interval is meant; elsewhere the empty
    // interval at t is left for the steps below.
    const bool atEnd = std::abs(t - whole.low) <= reach || std::abs(t - whole.high) <= reach;
    interval = atEnd ? whole : MX_INTERVAL_t{t, t};
  }
  if (periodic) {
    // One period is added when the end does not lie beyond the start. On a curve over 0 to 6.28,
    // vertices at 5 and 1 give 5 to 7.28, and a closed fin at 2 gives 2 to 8.28.
    if (interval.high <= interval.low) interval.high += whole.high - whole.low;
    return placed;
  }
  // Without a period there is no way across the ends, so a reversed or empty interval is refused,
  // including that of a closed fin whose vertex lies in mid-curve.
  return placed && interval.low < interval.high;
}

}  // namespace mendrix
