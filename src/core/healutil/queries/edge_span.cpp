// Where an edge or a fin lies on a curve, going by its vertices.
#include <algorithm>
#include <cmath>

#include <vormel/errors.h>

#include "core/healutil/queries/edge_geometry.h"
#include "core/util/topology/closest_params.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/values/parameters.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

constexpr int kNoDistinctVertices = -1;
constexpr int kVertexWithoutPoint = 1;

// Projects the vertex on the curve and drops the distance, so a vertex that lies well off the
// curve still gets a parameter.
int ParamOfVertex(MX_VERTEX_t vertex, MX_CURVE_t curve, double& param) {
  MX_VECTOR_t position{};
  if (const int code = Vertex::AskPosition(vertex, position)) return code;
  double distance = 0.0;
  return FindClosestParamOnGeom(position, curve, param, distance);
}

// The middle is halfway in the parameter of the edge's own curve, not in length. That is enough to
// tell two arcs apart, as it lies strictly inside the edge.
int ParamOfEdgeMiddle(MX_EDGE_t edge, MX_CURVE_t curve, double& param) {
  MX_CURVE_t own = 0;
  MX_INTERVAL_t interval{};
  MX_VECTOR_t middle{};
  if (const int code = Edge::AskOrientedCurve(edge, own)) return code;
  if (const int code = Edge::FindInterval(edge, interval)) return code;
  if (const int code = Curve::Eval(own, (interval.low + interval.high) * 0.5, middle)) return code;
  double distance = 0.0;
  return FindClosestParamOnGeom(middle, curve, param, distance);
}

// Of the two arcs between two parameters of a periodic curve, the one that holds `middle`.
MX_INTERVAL_t ArcThrough(double first, double second, double middle, const MX_INTERVAL_t& range) {
  // Both ends of the range are the same point on a periodic curve, so a parameter at the high end
  // is moved to the low one. On a range of 0 to 10, vertices at 10 and 3 with the middle at 1.5
  // then give 0 to 3 and not 10 to 13.
  for (double* param : {&first, &second})
    if (std::abs(*param - range.high) < kParamResolution) *param = range.low;
  const auto [low, high] = std::minmax(first, second);
  // With a range of 0 to 10 and vertices at 2 and 8, a middle at 5 gives 2 to 8. A middle at 9.5
  // lies outside that arc, so the result is the other one, 8 to 12, which runs past the seam. The
  // tolerance keeps a middle that falls on an end within the direct arc.
  if (low - middle < kParamResolution && middle - high < kParamResolution) return {low, high};
  return {high, low + IntervalLength(range)};
}

// Whether the fin's own curve runs with the fin and is periodic, and that curve's period.
bool RunsOnPeriodicCurve(MX_FIN_t fin, double& period) {
  MX_CURVE_t own = MX_ENTITY_null;
  bool sense = false, periodic = false;
  MX_INTERVAL_t range{};
  // A failed query counts as not periodic, and `period` is written only when the answer is true.
  if (Fin::AskOrientedCurve(fin, own, sense) != MX_ERROR_none || own == MX_ENTITY_null || !sense ||
      Curve::IsPeriodic(own, periodic) != MX_ERROR_none || !periodic ||
      Curve::AskInterval(own, range) != MX_ERROR_none)
    return false;
  period = IntervalLength(range);
  return true;
}

int IntervalOfClosedFin(MX_VERTEX_t vertex, MX_CURVE_t curve, MX_INTERVAL_t& interval) {
  MX_INTERVAL_t range{};
  bool periodic = false;
  if (const int code = Curve::AskParam(curve, range, periodic)) return code;
  if (!periodic) {
    interval = range;
    return MX_ERROR_none;
  }
  // The interval begins at parameter 0 when the vertex has no position to project.
  double start = 0.0;
  MX_VECTOR_t position{};
  if (Vertex::AskPosition(vertex, position) == MX_ERROR_none) {
    double distance = 0.0;
    FindClosestParamOnGeom(position, curve, start, distance);
  }
  // One whole turn from the vertex: at 7 on a range of 0 to 10 it is 7 to 17.
  interval = {start, start + IntervalLength(range)};
  return MX_ERROR_none;
}

}  // namespace

int EdgeEndVertexDistance(MX_EDGE_t edge, double& distance) {
  MX_VERTEX_t start = 0, end = 0;
  if (Edge::AskVertexPair(edge, start, end) != MX_ERROR_none || start == 0 || end == 0 ||
      start == end)
    return kNoDistinctVertices;
  if (VertexDistance(start, end, distance)) return 0;
  distance = 0.0;
  return kVertexWithoutPoint;
}

int AskEdgeVertexParams(MX_EDGE_t edge, MX_CURVE_t curve, MX_INTERVAL_t& interval) {
  MX_VERTEX_t start = 0, end = 0;
  MX_INTERVAL_t range{};
  bool periodic = false;
  if (const int code = Edge::AskVertexPair(edge, start, end)) return code;
  if (const int code = Curve::AskParam(curve, range, periodic)) return code;
  // An edge without vertices has nothing to project and takes the whole range, periodic or not.
  if (start == 0 && end == 0) {
    interval = range;
    return MX_ERROR_none;
  }

  double atStart = 0.0, atEnd = 0.0, atMiddle = 0.0;
  if (const int code = ParamOfVertex(start, curve, atStart)) return code;
  if (start == end) {
    // On a curve that is not periodic the one vertex could project to either end, so the whole
    // range is taken instead of a start.
    interval = periodic ? MX_INTERVAL_t{atStart, atStart + IntervalLength(range)} : range;
    return MX_ERROR_none;
  }
  if (const int code = ParamOfVertex(end, curve, atEnd)) return code;
  if (!periodic) {
    // Sorting loses the edge's direction; RunsAgainstEdge is what tells it.
    interval = {std::min(atStart, atEnd), std::max(atStart, atEnd)};
    return MX_ERROR_none;
  }
  // Asked only here because it needs the edge's own curve; the cases above work from vertices
  // alone.
  if (const int code = ParamOfEdgeMiddle(edge, curve, atMiddle)) return code;
  interval = ArcThrough(atStart, atEnd, atMiddle, range);
  return MX_ERROR_none;
}

bool RunsAgainstEdge(MX_EDGE_t edge, MX_CURVE_t curve) {
  MX_VERTEX_t start = 0, end = 0;
  MX_INTERVAL_t range{};
  bool periodic = true;
  double atStart = 0.0, atEnd = 0.0;
  if (Edge::AskVertexPair(edge, start, end) != MX_ERROR_none || start == 0 || end == 0 ||
      start == end || Curve::AskParam(curve, range, periodic) != MX_ERROR_none ||
      ParamOfVertex(start, curve, atStart) != MX_ERROR_none ||
      ParamOfVertex(end, curve, atEnd) != MX_ERROR_none)
    return false;
  if (!periodic) return atStart > atEnd;
  // Round a periodic curve both ways lead from one vertex to the other; the edge takes the way
  // through its middle, which a curve that runs with it reaches before the end vertex.
  double atMiddle = 0.0;
  if (ParamOfEdgeMiddle(edge, curve, atMiddle) != MX_ERROR_none) return false;
  const double period = IntervalLength(range);
  // Measures how far forward from the start vertex a parameter lies, from 0 up to one period.
  // std::fmod keeps the sign of its first argument, so a negative step is raised by a period. With
  // period 10, start 8 and end 2, the end is 4 ahead. A middle at 0 is 2 ahead, so the curve runs
  // with the edge; a middle at 5 is 7 ahead, so it runs against it.
  const auto ahead = [period, atStart](double param) {
    const double step = std::fmod(param - atStart, period);
    return step < 0 ? step + period : step;
  };
  return ahead(atMiddle) > ahead(atEnd);
}

int AskFinInterval(MX_FIN_t fin, MX_CURVE_t curve, MX_INTERVAL_t& interval) {
  MX_EDGE_t edge = MX_ENTITY_null;
  Edge::VertexPair vertices{};
  bool positive = true;
  Fin::AskEdge(fin, edge);
  Edge::AskVertices(edge, vertices);
  Fin::IsPositiveBool(fin, positive);
  // A negative fin runs from the edge's end to its start, so the vertices change places and the
  // steps below can work in the fin's direction.
  const MX_VERTEX_t start = positive ? vertices[0] : vertices[1];
  const MX_VERTEX_t end = positive ? vertices[1] : vertices[0];

  if (start == MX_ENTITY_null && end == MX_ENTITY_null) return Curve::AskInterval(curve, interval);
  if (start == end) return IntervalOfClosedFin(start, curve, interval);

  double atStart = 0.0, atEnd = 0.0, period = 0.0;
  if (const int code = ParamOfVertex(start, curve, atStart)) return code;
  if (const int code = ParamOfVertex(end, curve, atEnd)) return code;
  // Where the end does not come after the start, the fin either crosses the seam or runs against
  // the curve. With start 8, end 2 and a period of 10 the first gives 8 to 12 and the second 2 to
  // 8. The period added is that of the fin's own curve.
  if (atEnd > atStart)
    interval = {atStart, atEnd};
  else if (RunsOnPeriodicCurve(fin, period))
    interval = {atStart, atEnd + period};
  else
    interval = {atEnd, atStart};
  return MX_ERROR_none;
}

bool AskFinOrEdgeInterval(MX_FIN_t fin, MX_INTERVAL_t& interval) {
  MX_EDGE_t edge = MX_ENTITY_null;
  if (Fin::AskEdge(fin, edge) != MX_ERROR_none) return false;
  // Success here means that there was nothing to ask, so a caller must set the interval beforehand
  // or test for the edge itself.
  if (edge == MX_ENTITY_null) return true;
  bool tolerant = false;
  if (Edge::IsTolerant(edge, tolerant) != MX_ERROR_none) return false;
  return (tolerant ? Fin::FindInterval(fin, interval) : Edge::FindInterval(edge, interval)) == 0;
}

}  // namespace mendrix
