/*
 * Raises a vertex's precision to give the kernel room, then lets the kernel's optimisation settle
 * it. RepairVertexTolerance chooses between growth by neighbour distance, recentring, and the
 * legacy path for older behaviour. Both growth paths work out a limit and hand it to
 * GrowAndOptimise, which falls back on RepairVertexPoint and a second optimisation. Only the newer
 * path sets a mark, and whether a failure is rolled back to it depends on the release.
 */
#include "core/healutil/precision/vertex_tolerance_repair.h"

#include <algorithm>
#include <cmath>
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
#include "kernel/values/vector.h"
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
// As growth needs a gap of more than the linear resolution, this limit never grows a vertex whose
// precision is zero or more.
constexpr double kLimitOfLoneVertex = kLinearResolution;

bool Optimised(MX_VERTEX_t vertex, bool force, bool passedCheck = false) {
  return Vertex::OptimiseAndSetPrecision(
             vertex, {.setIfUnchanged = force, .passedCheck = passedCheck}) == MX_ERROR_none;
}

// Grows the vertex towards the limit and lets the kernel optimise it, or else merges short edges
// at it and optimises again. `passedCheck` as for the kernel's optimisation, up to the growth.
bool GrowAndOptimise(MX_VERTEX_t vertex, double precision, double limit, bool queried, bool force,
                     bool passedCheck = false) {
  // When the queries failed, the limit means nothing, so the growth and the first optimisation are
  // skipped and the repair of the point comes first.
  if (queried) {
    if (limit - precision > kLinearResolution) Vertex::SetPrecision(vertex, limit);
    if (Optimised(vertex, force, passedCheck)) return true;
  }
  RepairVertexPoint(vertex, precision, 0.0, false);
  // The point or its edges may have changed by now, so the earlier geometry check no longer counts
  // and is not passed on.
  return Optimised(vertex, force);
}

// `checkedNeighbours`, when given, are the far vertices of the vertex's edges as its passed
// geometry check found them, with nothing changed since.
bool GrowByNeighbours(MX_VERTEX_t vertex, bool force, const std::vector<int>* checkedNeighbours) {
  double precision = 0.0;
  std::set<int> neighbours;
  if (Vertex::AskPrecision(vertex, precision) != MX_ERROR_none) return false;
  if (checkedNeighbours)
    neighbours.insert(checkedNeighbours->begin(), checkedNeighbours->end());
  else if (Vertex::AskNeighbourVerticesSet(vertex, neighbours) != MX_ERROR_none)
    return false;
  // The vertex's own place is asked once for all its neighbours.
  double nearest = std::numeric_limits<double>::infinity();
  // Neighbours without a readable position are passed over. If none is left, or the vertex's own
  // position cannot be read, the distance stays infinite.
  if (MX_VECTOR_t own{}; !neighbours.empty() && GetVertexPosition(vertex, own)) {
    for (const MX_VERTEX_t neighbour : neighbours) {
      MX_VECTOR_t position{};
      if (GetVertexPosition(neighbour, position))
        nearest = std::min(nearest, std::sqrt(DistanceSquared(own, position)));
    }
  }
  // Half the distance keeps two neighbours grown alike from overlapping. A nearest neighbour at 4
  // gives a limit of 2, one at 3000 is capped to give 500, and with no distance a precision of
  // 1e-6 may grow to 2e-6.
  const double limit = nearest == std::numeric_limits<double>::infinity()
                           ? 2 * precision
                           : 0.5 * std::min(kFarthestNeighbour, nearest);
  ScopedMark mark;
  // The pointer doubles as the flag: a list is handed in just when the geometry check has passed,
  // so the kernel need not repeat it.
  const bool repaired =
      GrowAndOptimise(vertex, precision, limit, true, force, /*passedCheck=*/checkedNeighbours);
  if (!repaired && RollsBackFailedGrowth()) mark.RollBack();
  return repaired;
}

}  // namespace

bool RepairVertexTolerance(MX_VERTEX_t vertex, double tolerance, bool force) {
  if (!ChecksGeometryFirst()) return RepairVertexToleranceLegacy(vertex, force);
  bool sound = false;
  std::vector<int> neighbours;
  // A check that cannot be run counts as failed and leads to recentring. `force` matters on the
  // growth path alone, and `tolerance` on the recentring path alone.
  if (Vertex::CheckGeometryIfVertex(vertex, sound, /*checkIntervals=*/false, &neighbours) ==
          MX_ERROR_none &&
      sound)
    return GrowByNeighbours(vertex, force, &neighbours);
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
      // One unreadable edge rules out growth altogether, since the nearest neighbour might be at
      // that edge.
      queried = false;
      break;
    }
    // Closed edges and those missing a vertex give no distance. If there are no others, the cap
    // alone decides and the limit is 5e7.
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
