#include "kernel/edge/imprint.h"

#include <vector>

#include <vormel/euler.h>

#include "api/version.h"
#include "kernel/codes.h"
#include "kernel/common/points.h"
#include "kernel/edge/euler.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/precision.h"
#include "kernel/scoped_geom.h"
#include "kernel/topol/range.h"
#include "kernel/values/vector.h"

namespace mendrix::ToMXApi::Edge {
namespace {

bool SplitsAtParamAsLastResort() { return OperationBehaviourAtLeast(Release(31, 0, 4)); }

}  // namespace

int ImprintPointRaw(MX_EDGE_t edge, MX_POINT_t point, MX_VERTEX_t& newVertex, MX_EDGE_t& newEdge) {
  newVertex = newEdge = 0;
  return MX_EDGE_imprint_point(edge, point, &newVertex, &newEdge);
}

int ImprintPointSimple(MX_EDGE_t edge, MX_POINT_t point) {
  return MX_EDGE_imprint_point(edge, point, nullptr, nullptr);
}

int ImprintPoint(MX_EDGE_t edge, const MX_VECTOR_t& position, MX_VERTEX_t& newVertex,
                 MX_EDGE_t& newEdge) {
  newVertex = newEdge = 0;
  ScopedEntity point;
  if (const int code = Common::CreatePointRaw(position, point.Out())) return code;
  if (const int code = ImprintPointRaw(edge, point.Get(), newVertex, newEdge)) return code;
  point.Release();  // the kernel may have taken it for the new vertex
  return MX_ERROR_none;
}

int ImprintPointReversed(MX_EDGE_t edge, const MX_VECTOR_t& position, bool keepStart,
                         MX_VERTEX_t& newVertex, MX_EDGE_t& newEdge) {
  if (keepStart) return ImprintPoint(edge, position, newVertex, newEdge);
  newVertex = newEdge = 0;
  if (const int code = Reverse(edge)) return code;
  const int code = ImprintPoint(edge, position, newVertex, newEdge);
  Reverse(edge);
  if (newEdge != MX_ENTITY_null) Reverse(newEdge);
  return code;
}

int ImprintPointNear(MX_EDGE_t edge, const MX_VECTOR_t& position, double tolerance,
                     MX_VERTEX_t& newVertex, MX_EDGE_t& newEdge) {
  newVertex = newEdge = 0;
  std::vector<int> fins;
  AskFinsVector(edge, fins);
  double precision = 0.0;
  if (const int code = AskPrecision(edge, precision)) return code;
  if (fins.empty()) return MX_ERROR_none;
  if (fins.size() > 2) fins.resize(2);

  MX_VECTOR_t sum{};
  for (const MX_FIN_t fin : fins) {
    MX_RANGE_record_t nearest{};
    if (const int code = Topol::RangeVectorBounded(fin, position, tolerance + precision, nearest))
      return code;
    sum += nearest.end.position;
  }
  return ImprintPoint(edge, sum / static_cast<double>(fins.size()), newVertex, newEdge);
}

int SplitAt(MX_EDGE_t edge, const MX_VECTOR_t& position, double tolerance, MX_VERTEX_t& newVertex,
            MX_EDGE_t& newEdge) {
  newVertex = newEdge = 0;
  double precision = 0.0;
  if (const int code = AskPrecision(edge, precision)) return code;
  MX_RANGE_record_t nearest{};
  if (const int code = Topol::RangeVectorBounded(edge, position, tolerance + precision, nearest))
    return code;

  int code = ImprintPoint(edge, nearest.end.position, newVertex, newEdge);
  if (code == MX_ERROR_not_on_curve)
    code = ImprintPointNear(edge, position, tolerance, newVertex, newEdge);
  if (code != MX_ERROR_none && SplitsAtParamAsLastResort())
    code = SplitAtParam(edge, nearest.end.parameters[0], &newVertex, &newEdge);
  return code;
}

int SplitAtPosition(MX_EDGE_t edge, const MX_VECTOR_t& position, double tolerance) {
  MX_VERTEX_t newVertex = MX_ENTITY_null;
  MX_EDGE_t newEdge = MX_ENTITY_null;
  return SplitAt(edge, position, tolerance, newVertex, newEdge);
}

int SplitAtParam(MX_EDGE_t edge, double param, MX_VERTEX_t* newVertex, MX_EDGE_t* newEdge) {
  MX_VERTEX_t vertex = MX_ENTITY_null;
  MX_EDGE_t rest = MX_ENTITY_null;
  if (const int code = MX_EDGE_split_at_param(edge, param, &vertex, &rest)) return code;
  if (newVertex != nullptr) *newVertex = vertex;
  if (newEdge != nullptr) *newEdge = rest;
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Edge
