/*
 * Goes over the edges of a face and sets the given precision on those that qualify, clearing short
 * edges out of the way when the kernel refuses because of them. Clearing works in two passes,
 * small faces first and leftover edges second, and both passes share one set of edges already
 * gone. Failures are gathered into the result while the remaining edges are still treated.
 */
#include "core/healutil/precision/face_edge_precisions.h"

#include <vector>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "core/smallent/small_entities.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/topology.h"
#include "kernel/values/thresholds.h"

namespace mendrix {

namespace {

using namespace ToMXApi;

// Removes the small faces at the edge, noting their edges as gone.
bool RemoveSmallFacesAt(MX_EDGE_t edge, double tolerance, std::set<int>& gone) {
  std::vector<int> faces;
  if (Edge::AskFacesVector(edge, faces) != MX_ERROR_none) return false;
  bool succeeded = true;
  for (const MX_FACE_t face : faces) {
    bool isSmall = false;
    double value = 0.0;
    if (IsSmallFace(face, tolerance, isSmall, value) != MX_ERROR_none || !isSmall) continue;
    // The edges are read before the removal, since the face cannot be asked for them afterwards.
    std::vector<int> edges;
    Face::AskEdgesVector(face, edges);
    if (RemoveSmallFace(face, BehaviourInEffect(), tolerance, /*skipIfShortEdges=*/true) !=
        MX_ERROR_none) {
      succeeded = false;
      continue;
    }
    gone.insert(edges.begin(), edges.end());
  }
  return succeeded;
}

// The length is taken before the merge because it then serves as the tolerance for repairing the
// end vertex. A closed edge, or one without vertices, cannot be collapsed and counts as a failure.
bool CollapseEdge(MX_EDGE_t edge, std::set<int>& gone) {
  double length = 0.0;
  MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
  if (Edge::FindLength(edge, length) != MX_ERROR_none ||
      Edge::AskVertexPair(edge, start, end) != MX_ERROR_none || start == end ||
      start == MX_ENTITY_null || end == MX_ENTITY_null ||
      Edge::MergeVertices(edge, start) != MX_ERROR_none)
    return false;
  gone.insert(edge);
  RepairEdgeTolerance(end, length, false, true, false);
  return true;
}

}  // namespace

bool SetFaceEdgePrecisions(MX_FACE_t face, double tolerance, bool alsoTolerantEdges,
                           bool clearBlockingEdges, const std::set<int>* onlyEdges) {
  std::vector<int> edges;
  if (Face::AskEdgesVector(face, edges) != MX_ERROR_none) return false;
  bool succeeded = true;
  std::set<int> removed;
  for (const MX_EDGE_t edge : edges) {
    // The list was read before the loop, so edges cleared away in an earlier turn have to be
    // skipped.
    if ((onlyEdges && !onlyEdges->contains(edge)) || removed.contains(edge)) continue;
    double precision = 0.0;
    if (Edge::AskPrecision(edge, precision) != MX_ERROR_none) {
      succeeded = false;
      continue;
    }
    // With a tolerance of 1e-5 an edge at 3e-6 is raised only with `alsoTolerantEdges`; one at
    // 2e-5 is left, so no tolerant edge is lowered here.
    const bool treated =
        precision <= kExactPrecision || (alsoTolerantEdges && precision < tolerance);
    if (!treated) continue;
    std::set<int> named;
    int code = Edge::SetPrecisionOrCollect(edge, tolerance, named);
    if (code == MX_ERROR_short_edges_in_the_way && clearBlockingEdges &&
        RemoveSmallFacesAtEdges(named, tolerance)) {
      removed.insert(named.begin(), named.end());
      // An edge that was itself among those in the way is gone by now, which counts as success;
      // otherwise the precision is tried once more.
      code = named.contains(edge) ? MX_ERROR_none
                                  : Edge::SetPrecision(edge, tolerance, /*smoothFinCurves=*/true);
    }
    if (code != MX_ERROR_none) succeeded = false;
  }
  return succeeded;
}

bool RemoveSmallFacesAtEdges(const std::set<int>& edges, double tolerance) {
  bool succeeded = true;
  std::set<int> gone;
  // `&=` does not short-circuit, so a failure at one edge does not keep the others from being
  // handled.
  for (const MX_EDGE_t edge : edges) succeeded &= RemoveSmallFacesAt(edge, tolerance, gone);
  for (const MX_EDGE_t edge : edges) {
    if (!gone.contains(edge)) succeeded &= CollapseEdge(edge, gone);
  }
  return succeeded;
}

}  // namespace mendrix
