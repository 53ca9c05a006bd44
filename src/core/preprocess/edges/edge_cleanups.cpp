/*
 * Cleans up the topology of `body` in three steps, none of which calls another. Short edges go
 * with a small two-edged face they bound or, failing that, by merging their end vertices; edges
 * are split where a surface degenerates; faces without loops get a point imprinted. The first two
 * steps do nothing unless their option is set. Each step works from a list taken at its start and
 * passes over an item whose queries fail instead of stopping.
 */
#include <set>
#include <vector>

#include <vormel/errors.h>
#include <vormel/euler.h>
#include <vormel/geom.h>
#include <vormel/surface.h>

#include "core/healutil/precision/vertex_tolerance.h"
#include "core/kw/edge.h"
#include "core/preprocess/preprocess_operations.h"
#include "core/smallent/small_entities.h"
#include "kernel/body/topology.h"
#include "kernel/common/points.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/imprint.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/surf/evaluation.h"
#include "kernel/surf/parameterisation.h"

namespace mendrix {

void VHL_PreProcessOperations::RemoveShortEdges() {
  if (!options->remove_small_edges) return;
  const double minLength = options->min_length;
  std::vector<int> edges;
  ToMXApi::Body::AskEdgesVector(body, edges);
  std::set<int> removedEdges;

  // The list is a snapshot, so edges that went with a removed face still come up later in the
  // loop; removedEdges keeps their dead tags from being used.
  for (const int edge : edges) {
    if (removedEdges.contains(edge)) continue;
    // An edge that cannot be measured is left alone: it need not be short.
    KW_Edge kwEdge(edge);
    double length = 0.0;
    if (!kwEdge.Length(length)) continue;
    // The edge must be short by more than 1e-8, so one at the limit stays: with a limit of 0.001,
    // a length of 0.0005 goes on and 0.001 does not.
    if (!(minLength - length > 1e-8)) continue;

    bool faceRemoved = false;
    std::vector<int> faces;
    if (ToMXApi::Edge::AskFacesVector(edge, faces) == MX_ERROR_none) {
      for (const int face : faces) {
        int count = 0;
        if (ToMXApi::Face::CountEdges(face, count) != MX_ERROR_none || count != 2) continue;
        bool small = false;
        double value = 0.0;
        // The edges have to be asked before the removal, since the face cannot be queried once it
        // is gone.
        std::set<int> faceEdges;
        if (IsSmallFace(face, minLength, small, value) != MX_ERROR_none || !small ||
            ToMXApi::Face::AskEdgesSet(face, faceEdges) != MX_ERROR_none) {
          continue;
        }
        if (RemoveSmallFace(face, version, minLength, true) == 0) {
          faceRemoved = true;
          removedEdges.insert(faceEdges.begin(), faceEdges.end());
        }
      }
    }
    if (faceRemoved) continue;

    // An edge that closes on one vertex, or on none, has nothing to merge.
    ToMXApi::Edge::VertexPair vertices{};
    if (ToMXApi::Edge::AskVertices(edge, vertices) == MX_ERROR_none &&
        vertices[0] != MX_ENTITY_null && vertices[1] != MX_ENTITY_null &&
        vertices[0] != vertices[1]) {
      ToMXApi::Edge::MergeVertices(edge, vertices[0]);
      RepairEdgeTolerance(vertices[1], 1e-4, false, true, false);
    }
  }
}

bool VHL_PreProcessOperations::SplitEdgesAtSingularPoints() {
  if (!options->split_singular_edges) return true;
  const double tolerance = options->singular_tolerance;
  std::vector<int> faces;
  ToMXApi::Body::AskFacesVector(body, faces, {.skipMeshSurfs = true});
  for (const int face : faces) {
    MX_SURF_t surf = MX_ENTITY_null;
    if (ToMXApi::Face::AskSurf(face, surf) != MX_ERROR_none || surf == MX_ENTITY_null) continue;
    std::vector<MX_VECTOR_t> points;
    if (ToMXApi::Surf::AskDegeneratePoints(surf, points) != MX_ERROR_none) continue;
    for (const MX_VECTOR_t& point : points) ToMXApi::Face::SplitEdgesAt(face, point, tolerance);
  }
  return true;
}

// False means that the faces could not be listed; a face that fails later is passed over and the
// result stays true.
bool VHL_PreProcessOperations::ImprintLooplessFaces() {
  std::vector<int> faces;
  if (ToMXApi::Body::AskFacesVector(body, faces, {.skipMeshSurfs = true}) != MX_ERROR_none) {
    return false;
  }
  for (const int face : faces) {
    std::vector<int> loops;
    if (ToMXApi::Face::AskLoopsVector(face, loops) != MX_ERROR_none || !loops.empty()) continue;
    MX_SURF_t surf = MX_ENTITY_null;
    if (ToMXApi::Face::AskSurf(face, surf) != MX_ERROR_none || surf == MX_ENTITY_null) continue;
    MX_PARAM_RANGE_t params[2];
    if (MX_SURF_ask_params(surf, params) != MX_ERROR_none) continue;
    const bool lowU = params[0].low_bound == MX_BOUND_collapsed;
    const bool highU = params[0].high_bound == MX_BOUND_collapsed;
    const bool lowV = params[1].low_bound == MX_BOUND_collapsed;
    const bool highV = params[1].high_bound == MX_BOUND_collapsed;
    // Start at the low corner. If a low side is collapsed, that corner already lies on a
    // degenerate point and stays. Otherwise a collapsed high side pulls the point there, u before
    // v: with u in [0, 6] and v in [0, 2], and just the high v side collapsed, the point is (0,
    // 2).
    MX_UV_t uv{params[0].range.low, params[1].range.low};
    if (!lowU && !lowV) {
      if (highU) {
        uv.u = params[0].range.high;
      } else if (highV) {
        uv.v = params[1].range.high;
      }
    }
    MX_VECTOR_t position{};
    if (ToMXApi::Surf::Eval(surf, uv, position) != MX_ERROR_none) continue;
    MX_POINT_t point = MX_ENTITY_null;
    if (ToMXApi::Common::CreatePointRaw(position, point) != MX_ERROR_none) continue;
    MX_VERTEX_t vertex = MX_ENTITY_null;
    MX_FACE_imprint_point(face, point, &vertex);
  }
  return true;
}

}  // namespace mendrix
