/*
 * Measures how far the curve ends at a group of vertices spread and knits two edges that face each
 * other across a gap. The two functions share no state, and each reports a failed kernel query
 * through its result, so a caller can use either one alone.
 */
#include "core/narrow/removal/facing_edge_join.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <vormel/errors.h>

#include "core/healutil/precision/curve_ends_at_vertex.h"
#include "core/healutil/queries/point_set.h"
#include "kernel/edge/category.h"
#include "kernel/edge/knit.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/vertex/position.h"

namespace mendrix {

std::optional<CurveEndSphere> CurveEndSphereAt(std::initializer_list<MX_VERTEX_t> vertices,
                                               double gap) {
  std::vector<MX_VECTOR_t> ends;
  double largest = 0.0;
  for (const MX_VERTEX_t vertex : vertices) {
    double precision = 0.0;
    if (ToMXApi::Vertex::AskPrecision(vertex, precision) != MX_ERROR_none ||
        !CollectVertexCurveEndsAll(vertex, ends, true, true)) {
      return std::nullopt;
    }
    largest = std::max(largest, precision);
  }
  CurveEndSphere sphere;
  if (!PointSetCentroidAxis(ends, sphere.centre, sphere.radius)) return std::nullopt;
  // The radius never falls below what the vertices or the gap already allow: ends within 0.02 of
  // the centre, a largest precision of 0.05 and a gap of 0.03 give 0.05.
  sphere.radius = std::max({sphere.radius, largest, gap});
  return sphere;
}

bool KnitFreeEdgePair(MX_EDGE_t a, MX_EDGE_t b, double gap) {
  double precisionA = 0.0, precisionB = 0.0;
  ToMXApi::Edge::VertexPair va{}, vb{};
  bool freeA = false, freeB = false;
  // The queries and tests all come before the first SetPrecision, so a refused pair keeps its
  // precisions. Only when Knit itself fails can false come back with the precisions already
  // raised.
  if (ToMXApi::Edge::AskPrecision(a, precisionA) != MX_ERROR_none ||
      ToMXApi::Edge::AskPrecision(b, precisionB) != MX_ERROR_none ||
      ToMXApi::Edge::AskVertices(a, va) != MX_ERROR_none ||
      ToMXApi::Edge::AskVertices(b, vb) != MX_ERROR_none) {
    return false;
  }
  for (const auto& pair : {va, vb}) {
    if (pair[0] == MX_ENTITY_null || pair[1] == MX_ENTITY_null || pair[0] == pair[1]) return false;
  }
  if (ToMXApi::Edge::IsType3701(a, freeA) != MX_ERROR_none || !freeA ||
      ToMXApi::Edge::IsType3701(b, freeB) != MX_ERROR_none || !freeB) {
    return false;
  }
  for (const auto& [edge, precision] : {std::pair{a, precisionA}, std::pair{b, precisionB}}) {
    if (ToMXApi::Edge::CategoriseGeom(edge) != GeomCategory::kMesh && precision < gap) {
      ToMXApi::Edge::SetPrecision(edge, gap);
    }
  }
  return ToMXApi::Edge::Knit(a, b, false) == MX_ERROR_none;
}

}  // namespace mendrix
