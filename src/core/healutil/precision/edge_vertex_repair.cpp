/*
 * Repairs an edge from the inside outwards: first its own precision, then its vertices, then the
 * edges round those vertices. The vertices are recorded before and after their repair, and only a
 * difference between the two records leads on to the neighbours. A neighbour whose vertex spheres
 * touch is collapsed or has its precision and vertices repaired. What the repairs of vertices and
 * neighbours return is not looked at.
 */
#include "core/healutil/precision/edge_vertex_repair.h"

#include <array>
#include <cmath>
#include <vector>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/healutil/merging/short_edge_collapse.h"
#include "core/healutil/precision/edge_precision.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "core/healutil/precision/vertex_tolerance_repair.h"
#include "core/healutil/queries/edge_length.h"
#include "kernel/common/entity.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/repair.h"
#include "kernel/edge/vertices.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/position.h"

namespace mendrix {

namespace {

using namespace ToMXApi;

bool ResetsAfterFailedExactEdge() { return BehaviourAtLeast(Release(36, 0, 0)); }
bool RepairsClosedEdgeVertexOnce() { return BehaviourAtLeast(Release(34, 1, 1)); }
bool RepairsVerticesWithTolerance() { return BehaviourAtLeast(Release(33, 1, 0)); }
bool ResetsOnlyLooseNeighbours() { return BehaviourAtLeast(Release(31, 0, 0)); }

// Short edges at an edge's ends that are in the way of its repair are collapsed within this.
constexpr double kShortEdge = 1e-5;
// A neighbour of no more precision than this is not reset.
constexpr double kLooseNeighbourPrecision = 1e-7;

// A vertex as it was at one moment. A null vertex keeps the zeros, so it compares as unchanged.
struct VertexSlot {
  MX_VERTEX_t vertex = MX_ENTITY_null;
  double precision = 0.0;
  MX_VECTOR_t position{};
};

int Record(std::vector<VertexSlot>& slots) {
  for (VertexSlot& slot : slots) {
    if (slot.vertex == MX_ENTITY_null) continue;
    if (const int code =
            Vertex::AskPrecisionAndPosition(slot.vertex, slot.position, slot.precision))
      return code;
  }
  return MX_ERROR_none;
}

// Either kind of change counts once it reaches the linear resolution; smaller drift does not
// spread the repair to the neighbours.
bool HasChanged(const VertexSlot& before, const VertexSlot& after) {
  return std::abs(after.precision - before.precision) >= kLinearResolution ||
         DistanceSquared(after.position, before.position) >= kLinearResolutionSquared;
}

// Raises the precision to the tolerance if below, and lets the kernel reset it; a failed reset puts
// the old precision back.
void ResetTowards(MX_EDGE_t edge, double precision, double tolerance) {
  // Only a raise that took effect is undone later. With precision 2e-6 and tolerance 1e-5 the edge
  // goes to 1e-5 before the reset; at 3e-5 it is reset as it stands.
  const bool raised = precision < tolerance && Edge::SetPrecision(edge, tolerance) == MX_ERROR_none;
  if (Edge::ResetPrecisionGuarded(edge, /*requireReset=*/false) != MX_ERROR_none && raised)
    Edge::SetPrecision(edge, precision);
}

// An edge at the vertex whose vertex spheres touch: collapsed when short, else reset and its
// vertices repaired.
void RepairTouchingEdge(MX_EDGE_t edge, double tolerance) {
  MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
  double atStart = 0.0, atEnd = 0.0, apart = 0.0;
  // With precisions of 3e-6 and 4e-6, vertices 6e-6 apart touch and the work goes on; at 8e-6
  // apart the edge is left alone. A closed edge has no two spheres to compare.
  if (Edge::AskVertexPair(edge, start, end) != MX_ERROR_none || start == MX_ENTITY_null ||
      end == MX_ENTITY_null || start == end ||
      Vertex::AskPrecision(start, atStart) != MX_ERROR_none ||
      Vertex::AskPrecision(end, atEnd) != MX_ERROR_none || !VertexDistance(start, end, apart) ||
      atStart + atEnd < apart)
    return;
  if (AskEdgeLength(edge, false) < kShortEdge) {
    CollapseShortEdge(KeptVertex::kEnd, edge, kShortEdge, /*checkParallel=*/false);
    return;
  }
  double precision = kExactPrecision;
  Edge::AskPrecision(edge, precision);
  // Before release 31 a touching neighbour is reset whatever its precision; its vertices are
  // repaired in either case.
  if (precision > kLooseNeighbourPrecision || !ResetsOnlyLooseNeighbours())
    ResetTowards(edge, precision, tolerance);
  RepairEdgeTolerance(start, tolerance, false, true, false);
  RepairEdgeTolerance(end, tolerance, false, true, false);
}

}  // namespace

int RepairEdgeAndVertexPrecision(MX_EDGE_t edge, bool resetLargePrecision, double tolerance) {
  bool tolerant = false;
  if (const int code = Edge::IsTolerant(edge, tolerant)) return code;
  int code = MX_ERROR_none;
  const EdgePrecisionRequest request{.keepExactEdges = false, .samples = 10};
  if (!tolerant) {
    const int repair = Edge::RepairTracked(edge, {.thorough = false, .tolerance = tolerance});
    // Only these two codes lead to work on the edge's ends; other failures of the repair are
    // passed over, and the precision is set all the same.
    if (repair == MX_ERROR_bad_tolerance || repair == MX_ERROR_tolerance_too_large)
      RepairEdgeEndTolerances(edge, kShortEdge, false, false);
    code = SetEdgePrecision(edge, tolerance, request);
  } else {
    SetEdgePrecision(edge, tolerance, request);
  }
  MX_LOGICAL_t exists = false;
  if (Common::EntityExistsLogical(edge, exists) != MX_ERROR_none || !exists) return code;

  if (resetLargePrecision) {
    double precision = kExactPrecision;
    Edge::AskPrecision(edge, precision);
    const bool exactEdgeFailed = !tolerant && code != MX_ERROR_none && ResetsAfterFailedExactEdge();
    // From release 36 an edge that was exact and did not take its precision is reset even below
    // the tolerance: at 5e-6 with a tolerance of 1e-5 it is first raised to 1e-5. Otherwise only a
    // precision above the tolerance is reset.
    if (precision > tolerance || (precision > kLinearResolution && exactEdgeFailed))
      ResetTowards(edge, precision, tolerance);
  }

  MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
  if (const int asked = Edge::AskVertexPair(edge, start, end)) return asked;
  std::vector<VertexSlot> before{{.vertex = start}};
  // A closed edge has one vertex; before release 34.1.1 it fills two slots and is repaired twice.
  if (start != end || !RepairsClosedEdgeVertexOnce()) before.push_back({.vertex = end});
  if (const int asked = Record(before)) return asked;

  const double vertexTolerance = RepairsVerticesWithTolerance() ? tolerance : 0.0;
  if (start != MX_ENTITY_null) {
    std::vector<VertexSlot> order = before;
    // The vertex of larger precision is repaired first: with 1e-6 at the start and 4e-6 at the
    // end, the end leads. Only this copy is swapped, so `before` and `after` still match by index.
    if (order.size() == 2 && end != MX_ENTITY_null && order[1].precision > order[0].precision)
      std::swap(order[0], order[1]);
    for (const VertexSlot& slot : order) {
      if (slot.vertex != MX_ENTITY_null)
        RepairVertexTolerance(slot.vertex, vertexTolerance, /*force=*/true);
    }
  }

  std::vector<VertexSlot> after = before;
  if (const int asked = Record(after)) return asked;
  for (std::size_t i = 0; i < after.size(); ++i) {
    std::vector<int> edges;
    if (after[i].vertex == MX_ENTITY_null || !HasChanged(before[i], after[i]) ||
        Vertex::AskOrientedEdgesVector(after[i].vertex, edges) != MX_ERROR_none)
      continue;
    for (const MX_EDGE_t neighbour : edges) RepairTouchingEdge(neighbour, tolerance);
  }
  return code;
}

}  // namespace mendrix
