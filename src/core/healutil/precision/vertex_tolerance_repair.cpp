#include "core/healutil/precision/vertex_tolerance_repair.h"

#include <algorithm>
#include <limits>
#include <set>
#include <vector>

#include <vormel/errors.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/healutil/merging/short_edges_at_vertex.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "kernel/edge/vertices.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {

namespace {

using namespace ToMXApi;

bool ChecksGeometryFirst() { return BehaviourAtLeast(Release(16, 0, 0)); }
bool RollsBackFailedGrowth() { return BehaviourAtLeast(Release(38, 0, 0)); }

// The distances to neighbours are capped here before halving.
constexpr double kFarthestNeighbour = kModelSize, kOlderFarthestNeighbour = 1e8;
constexpr double kLimitOfLoneVertex = kLinearResolution;

bool Optimised(MX_VERTEX_t vertex, bool force, bool passedCheck = false) {
  return Vertex::OptimiseAndSetPrecision(
             vertex, {.setIfUnchanged = force, .passedCheck = passedCheck}) == MX_ERROR_none;
}

// Grows the vertex towards the limit and lets the kernel optimise it, or else merges short edges
// at it and optimises again. `passedCheck` as for the kernel's optimisation, up to the growth.
bool GrowAndOptimise(MX_VERTEX_t vertex, double precision, double limit, bool queried, bool force,
                     bool passedCheck = false) {
  if (queried) {
    if (limit - precision > kLinearResolution) Vertex::SetPrecision(vertex, limit);
    if (Optimised(vertex, force, passedCheck)) return true;
  }
  RepairVertexPoint(vertex, precision, 0.0, false);
  return Optimised(vertex, force);
}

// `checkedEdges`, when given, are the vertex's edges as its passed geometry check found them, with
// nothing changed since.
bool GrowByNeighbours(MX_VERTEX_t vertex, bool force, const std::vector<int>* checkedEdges) {
  double precision = 0.0;
  std::set<int> neighbours;
  if (Vertex::AskPrecision(vertex, precision) != MX_ERROR_none) return false;
  if (checkedEdges)
    Vertex::NeighbourVerticesOfEdges(vertex, *checkedEdges, neighbours);
  else if (Vertex::AskNeighbourVerticesSet(vertex, neighbours) != MX_ERROR_none)
    return false;
  double nearest = std::numeric_limits<double>::infinity();
  for (const MX_VERTEX_t neighbour : neighbours) {
    double distance = 0.0;
    if (VertexDistance(vertex, neighbour, distance)) nearest = std::min(nearest, distance);
  }
  const double limit = nearest == std::numeric_limits<double>::infinity()
                           ? 2 * precision
                           : 0.5 * std::min(kFarthestNeighbour, nearest);
  ScopedMark mark;
  const bool repaired =
      GrowAndOptimise(vertex, precision, limit, true, force, /*passedCheck=*/checkedEdges);
  if (!repaired && RollsBackFailedGrowth()) mark.RollBack();
  return repaired;
}

}  // namespace

bool RepairVertexTolerance(MX_VERTEX_t vertex, double tolerance, bool force) {
  if (!ChecksGeometryFirst()) return RepairVertexToleranceLegacy(vertex, force);
  bool sound = false;
  std::vector<int> edges;
  if (Vertex::CheckGeometryIfVertex(vertex, sound, /*checkIntervals=*/false, &edges) ==
          MX_ERROR_none &&
      sound)
    return GrowByNeighbours(vertex, force, &edges);
  double newPrecision = 0.0;
  return RecentreVertexOnCurveEnds(vertex, 0.0, tolerance, /*optimise=*/false, newPrecision);
}

bool RepairVertexToleranceByNeighbours(MX_VERTEX_t vertex, bool force) {
  return GrowByNeighbours(vertex, force, nullptr);
}

bool RepairVertexToleranceLegacy(MX_VERTEX_t vertex, bool force) {
  double precision = 0.0;
  std::vector<int> edges;
  bool queried = Vertex::AskPrecision(vertex, precision) == MX_ERROR_none &&
                 Vertex::AskOrientedEdgesVector(vertex, edges) == MX_ERROR_none;
  double nearest = std::numeric_limits<double>::infinity();
  for (const MX_EDGE_t edge : edges) {
    MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
    if (Edge::AskVertexPair(edge, start, end) != MX_ERROR_none) {
      queried = false;
      break;
    }
    if (start == MX_ENTITY_null || end == MX_ENTITY_null || start == end) continue;
    double distance = 0.0;
    if (!VertexDistance(start, end, distance)) {
      queried = false;
      break;
    }
    nearest = std::min(nearest, distance);
  }
  const double limit =
      edges.empty() ? kLimitOfLoneVertex : 0.5 * std::min(kOlderFarthestNeighbour, nearest);
  return GrowAndOptimise(vertex, precision, limit, queried, force);
}

}  // namespace mendrix
