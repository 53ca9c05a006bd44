// Where an edge begins and ends, going by its vertices.
#include <algorithm>

#include "core/healutil/queries/edge_geometry.h"
#include "core/util/topology/closest_params.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/vertices.h"
#include "kernel/values/parameters.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

constexpr int kNoDistinctVertices = -1;
constexpr int kVertexWithoutPoint = 1;

int ParamOfVertex(MX_VERTEX_t vertex, MX_CURVE_t curve, double& param) {
  MX_VECTOR_t position{};
  if (const int code = Vertex::AskPosition(vertex, position)) return code;
  double distance = 0.0;
  return FindClosestParamOnGeom(position, curve, param, distance);
}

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
  for (double* param : {&first, &second})
    if (std::abs(*param - range.high) < kParamResolution) *param = range.low;
  const auto [low, high] = std::minmax(first, second);
  if (low - middle < kParamResolution && middle - high < kParamResolution) return {low, high};
  return {high, low + IntervalLength(range)};
}

}  // namespace

int EdgeEndVertexDistance(MX_EDGE_t edge, double& distance) {
  MX_VERTEX_t start = 0, end = 0;
  if (Edge::AskVertexPair(edge, start, end) != 0 || start == 0 || end == 0 || start == end)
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
  if (start == 0 && end == 0) {
    interval = range;
    return 0;
  }

  double atStart = 0.0, atEnd = 0.0, atMiddle = 0.0;
  if (const int code = ParamOfVertex(start, curve, atStart)) return code;
  if (start == end) {
    interval = periodic ? MX_INTERVAL_t{atStart, atStart + IntervalLength(range)} : range;
    return 0;
  }
  if (const int code = ParamOfVertex(end, curve, atEnd)) return code;
  if (!periodic) {
    interval = {std::min(atStart, atEnd), std::max(atStart, atEnd)};
    return 0;
  }
  if (const int code = ParamOfEdgeMiddle(edge, curve, atMiddle)) return code;
  interval = ArcThrough(atStart, atEnd, atMiddle, range);
  return 0;
}

}  // namespace mendrix
