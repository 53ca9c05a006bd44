/*
 * Finds the curve that carries an edge or a fin, the parameter interval used on it, and the length
 * of that stretch. Tolerant edges go by their nominal curve, others by their own.
 * AskEdgeCurveLength takes the interval from the curve, while EdgeVertexIntervalLength has
 * EdgeVertexGapsToCurve derive it by projecting the end vertices. Outputs may be partly filled
 * when a call fails.
 */
#include "core/healutil/queries/carrier_length.h"

#include <utility>
#include <vector>

#include <vormel/errors.h>

#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/fin/geometry.h"
#include "kernel/geom/range_many.h"
#include "kernel/values/parameters.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

bool IsTolerantEdge(MX_EDGE_t edge, bool& tolerant) {
  return Edge::IsTolerant(edge, tolerant) == MX_ERROR_none;
}

// The sense of the nominal curve is dropped here, so callers get no direction for a tolerant edge.
bool AskNominal(MX_EDGE_t edge, MX_CURVE_t& curve, MX_INTERVAL_t& interval) {
  bool nominalSense = true;
  return Edge::AskGeometryNominal(edge, curve, interval, nominalSense) == MX_ERROR_none;
}

bool AskOwnCurve(MX_EDGE_t edge, MX_CURVE_t& curve, bool& sense) {
  MX_LOGICAL_t positive = MX_LOGICAL_true;
  if (Edge::AskOrientedCurveRaw(edge, curve, positive) != MX_ERROR_none) return false;
  sense = positive;
  return curve != MX_ENTITY_null;
}

// The parameters come back in the order of the positions, so the first belongs to the edge's start
// whichever way the curve runs.
bool ProjectVertices(const Edge::VertexPair& vertices, MX_CURVE_t curve, double& start,
                     double& end) {
  std::vector<MX_VECTOR_t> positions(2);
  std::vector<MX_UV_t> params;
  for (int i = 0; i < 2; ++i)
    if (Vertex::AskPosition(vertices[i], positions[i]) != MX_ERROR_none) return false;
  if (Geom::RangeVectorManyWithin(curve, positions, params, 0.0) != MX_ERROR_none ||
      params.size() != 2)
    return false;
  start = params[0].u;
  end = params[1].u;
  return true;
}

bool MeasureLength(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double& length) {
  return Curve::FindLength(curve, interval, length) == MX_ERROR_none;
}

}  // namespace

bool AskEdgeCurveLength(MX_EDGE_t edge, MX_CURVE_t& curve, MX_INTERVAL_t& interval, bool& sense,
                        bool& periodic, double& length) {
  bool tolerant = false;
  if (!IsTolerantEdge(edge, tolerant)) return false;
  // On this branch `sense` and `periodic` keep the values the caller passed in.
  if (tolerant) {
    if (!AskNominal(edge, curve, interval) || curve == MX_ENTITY_null) return false;
  } else if (!AskOwnCurve(edge, curve, sense) ||
             Curve::AskParam(curve, interval, periodic) != MX_ERROR_none) {
    return false;
  }
  return MeasureLength(curve, interval, length);
}

// True with a null curve means that the edge has no curve of its own, so callers must test the
// curve before they use the interval. The length is not computed here.
bool EdgeVertexGapsToCurve(MX_EDGE_t edge, MX_CURVE_t& curve, MX_INTERVAL_t& interval, bool& sense,
                           bool& periodic, double& /*length*/) {
  bool tolerant = false;
  if (!IsTolerantEdge(edge, tolerant)) return false;
  if (tolerant) {
    AskNominal(edge, curve, interval);
    return true;
  }
  if (!AskOwnCurve(edge, curve, sense)) {
    curve = MX_ENTITY_null;
    return true;
  }

  Edge::VertexPair vertices{};
  if (Edge::AskVertices(edge, vertices) != MX_ERROR_none) return false;
  // An edge without vertices has nothing to project, so it takes the curve's own interval.
  if (vertices[0] == MX_ENTITY_null && vertices[1] == MX_ENTITY_null)
    return Curve::AskInterval(curve, interval) == MX_ERROR_none;
  double start = 0.0, end = 0.0;
  if (!ProjectVertices(vertices, curve, start, end)) return false;
  // Projections of 5 for the start and 2 for the end on a reversed edge give the interval 2 to 5.
  interval = sense ? MX_INTERVAL_t{start, end} : MX_INTERVAL_t{end, start};
  if (interval.low - interval.high < kLinearResolution) return true;

  // The projections come in the wrong order: the edge runs through the seam, or the curve is
  // reversed against it.
  MX_INTERVAL_t range{};
  // `periodic` is asked for just in this case; when the order was right it keeps the caller's
  // value.
  if (Curve::AskParam(curve, range, periodic) != MX_ERROR_none) return false;
  // On a curve of period 6.28, projections of 6 and 1 become 6 to 7.28, a stretch of 1.28 through
  // the seam. On an open curve the same pair is swapped to 1 to 6.
  if (periodic)
    interval.high += IntervalLength(range);
  else
    std::swap(interval.low, interval.high);
  return true;
}

bool EdgeVertexIntervalLength(MX_EDGE_t edge, MX_CURVE_t& curve, MX_INTERVAL_t& interval,
                              bool& sense, bool& periodic, double& length) {
  // The order matters: the curve must be known to exist before its length is measured.
  return EdgeVertexGapsToCurve(edge, curve, interval, sense, periodic, length) &&
         curve != MX_ENTITY_null && MeasureLength(curve, interval, length);
}

bool AskFinCurveLength(MX_FIN_t fin, MX_CURVE_t& curve, MX_INTERVAL_t& interval, bool& sense,
                       bool& periodic, double& length) {
  // A fin has its own interval query, so no vertices are projected, and `periodic` is set on each
  // success.
  if (Fin::AskOrientedCurve(fin, curve, sense) != MX_ERROR_none || curve == MX_ENTITY_null ||
      Fin::FindInterval(fin, interval) != MX_ERROR_none ||
      Curve::IsPeriodic(curve, periodic) != MX_ERROR_none)
    return false;
  return MeasureLength(curve, interval, length);
}

}  // namespace mendrix
