// Faces, edges and vertices with missing geometry: the two edges of a face merged where they
// nearly meet, a vertex's precision widened, or a redundant vertex deleted.

#include <vector>

#include "api/scoped_mark.h"
#include "api/track_record.h"
#include "api/version.h"
#include "core/bodyheal/faces/face_fault_remover.h"
#include "core/healutil/merging/edge_merge.h"
#include "core/healutil/precision/vertex_optimisation.h"
#include "kernel/body/checks.h"
#include "kernel/common/entity.h"
#include "kernel/edge/deviation.h"
#include "kernel/face/repair.h"
#include "kernel/face/topology.h"
#include "kernel/topol/edits.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/faces.h"

namespace mendrix {

namespace {

constexpr double kMergeSlack = 1e-8;

bool TreatsVertices(int version) { return IsVersionAtLeast(version, Release(28, 0, 0)); }

}  // namespace

bool RemoveFaceErrors::MergeCloseEdgesOfFace() {
  const MX_ENTITY_t entity = currentFault_.entity1;
  MX_CLASS_t entityClass = 0;
  if (ToMXApi::Common::AskEntityClass(entity, entityClass) != MX_ERROR_none) entityClass = 0;
  if (entityClass == MX_CLASS_face) {
    std::vector<int> edges;
    double gap = 0.0;
    if (ToMXApi::Face::AskEdgesVector(entity, edges) == MX_ERROR_none && edges.size() == 2 &&
        ToMXApi::Edge::FindEdgeDeviation(edges[0], edges[1], gap, false, 1.0) == MX_ERROR_none &&
        options_->tolerance - gap > kMergeSlack) {
      std::vector<TrackRecord> tracks;
      std::vector<FaultRecord> faults;
      // The merge checks the faces round it and undoes itself when they fail.
      MergeEdgesAtVertices(edges[0], edges[1], options_->tolerance, tracks, faults,
                           {.checkFaces = true});
    }
    // The surface is fitted to the face's boundary alone, and one that holds the edges can still
    // cut through the faces round them, as a surface ruled between the two circles of a torus
    // band does: the body is checked before and after, and a fit that leaves it worse is undone,
    // the face staying without a surface.
    std::vector<FaultRecord> before;
    const bool measured = ToMXApi::Body::CheckFaultsByVersion(body_, before) == MX_ERROR_none;
    ScopedMark mark(measured);
    ToMXApi::Face::AttachSurfFitting(entity);
    if (mark.Exists() && LeavesBodyWorse(before)) mark.RollBack();
  } else if (entityClass == MX_CLASS_edge || !TreatsVertices(version_)) {
    // The edge runs report an edge's missing geometry themselves.
    recordUnfixed_ = false;
  } else {
    FixCloseEdgesVertex();
  }
  // Never a fix: the fault is recorded unless it was only noted.
  return false;
}

bool RemoveFaceErrors::FixCloseEdgesVertex() {
  const MX_VERTEX_t vertex = currentFault_.entity1;
  int edges = 0;
  if (ToMXApi::Vertex::CountOrientedEdges(vertex, edges) != MX_ERROR_none) return false;
  if (edges >= 1) return RepairVertexPrecision(vertex, true);
  bool isolated = false;
  int faces = 0;
  if (ToMXApi::Vertex::IsIsolated(vertex, isolated) != MX_ERROR_none || !isolated ||
      ToMXApi::Vertex::CountFaces(vertex, faces) != MX_ERROR_none || faces != 1) {
    return false;
  }
  return ToMXApi::Topol::DeleteRedundantGuarded({vertex}, nullptr, true) == MX_ERROR_none;
}

}  // namespace mendrix
