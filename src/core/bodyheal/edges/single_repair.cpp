// One run of the kernel's edge repair, and the precision and curve repairs that follow a refusal.
#include <algorithm>

#include "core/bodyheal/edge_fault_remover.h"
#include "core/healutil/precision/edge_vertex_repair.h"
#include "core/healutil/replacement/checked_replacement.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "core/inspect/unfixed_faults.h"
#include "core/kw/edge.h"
#include "kernel/common/entity.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/repair.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/topology.h"
#include "kernel/kernel_result.h"
#include "kernel/scoped_geom.h"

namespace mendrix {

namespace {

// The mode of the surface intersection that remakes a curve the tracked repair could not.
constexpr int kIntersectAtStartVertex = 2;

}  // namespace

// The kernel's own repair goes first, with the thorough option off and tolerance_ as the limit.
// RepairEdgeFallback is reached when that call returns any error code.
bool RemoveEdgeErrors::RepairEdge() {
  ScopedTracking tracking;
  const int code = ToMXApi::Edge::RepairProtected(
      edge_, {.thorough = false, .haveTolerance = true, .tolerance = tolerance_}, tracking);
  // This stands before the test of the code, so an edge that the kernel refused is tracked as well
  // as one that it repaired.
  if (options_->clean_report != MND_clean_report_no) AddTrackedEntities(std::span(&edge_, 1));
  if (code == MX_ERROR_none) {
    // Release hands the tracking over to trackResults_. A successful run without records adds
    // nothing to that list.
    if (tracking.n_track_records > 0) trackResults_->push_back(tracking.Release());
    return true;
  }
  if (!RepairEdgeFallback(edge_)) return false;
  // The fallback has already done its work here and its changes stay. If the first code was
  // missing geometry, the result is false all the same.
  return code != MX_ERROR_missing_geometry;
}

// The edge's own curve decides the route: without one the work goes through the faces, with one it
// goes on to precision, a tracked repair and the curve's direction.
bool RemoveEdgeErrors::RepairEdgeFallback(MX_EDGE_t edge) {
  MX_CURVE_t curve = MX_ENTITY_null;
  ToMXApi::Edge::AskCurve(edge, curve);
  if (curve == MX_ENTITY_null) {
    // A tolerant edge: its faces first take the surface that their fins' SP-curves lie on.
    std::vector<int> faces, fins;
    ToMXApi::Edge::AskFacesVector(edge, faces);
    ToMXApi::Edge::AskFinsVector(edge, fins);
    for (const MX_FACE_t face : faces) {
      std::vector<int> loops;
      ToMXApi::Face::AskLoopsVector(face, loops);
      // A fin is matched to the face through its loop. A fin whose loop cannot be asked counts as
      // lying elsewhere.
      const bool finOnFace = std::ranges::any_of(fins, [&](MX_FIN_t fin) {
        MX_LOOP_t loop = MX_ENTITY_null;
        return ToMXApi::Fin::AskLoop(fin, loop) == MX_ERROR_none &&
               std::ranges::find(loops, loop) != loops.end();
      });
      if (finOnFace) {
        MX_SURF_t own = MX_ENTITY_null;
        bool sense = true;
        ToMXApi::Face::AskSurf(face, own);
        ToMXApi::Face::AskOrientation(face, sense);
        const MX_SURF_t finSurf = FaceFinsOnSurface(face);
        int code = MX_ERROR_none;
        // A swap needs both surfaces and two different ones, so a face already on the fins'
        // surface is left alone.
        if (own != MX_ENTITY_null && finSurf != MX_ENTITY_null && own != finSurf)
          ReplaceFaceSurf(face, finSurf, tolerance_, code, sense);
      }
      // This comes after the swap, so the precisions are worked out with the surface that the face
      // has now.
      RepairEdgeAndVertexPrecision(edge, true, tolerance_);
    }
    return true;
  }
  if (RepairEdgeAndVertexPrecision(edge, true, tolerance_) == MX_ERROR_none) return true;
  // With nominal geometry to be preserved, the steps below that would replace the curve are
  // skipped and the edge is reported as done.
  if (options_->preserve_nominal_geom) return true;
  if (ToMXApi::Edge::RepairTracked(
          edge, {.thorough = true, .haveTolerance = true, .tolerance = tolerance_}) !=
      MX_ERROR_none) {
    MX_EDGE_t target = edge;
    return ReplaceCurveBySurfaceIntersection(&target, tolerance_, kIntersectAtStartVertex, false);
  }
  std::vector<FaultRecord> faults;
  KW_Edge(edge).Check(faults);
  // The curve is turned only when its direction is the sole fault. With a second fault beside it,
  // the curve stays as it is.
  if (faults.size() == 1 && faults.front().token == MX_FAULT_curve_reversed) {
    MX_CURVE_t now = MX_ENTITY_null;
    MX_ENTITY_t copy = MX_ENTITY_null;
    ToMXApi::Edge::AskCurve(edge, now);
    // The replacement works on a copy. If the edge does not take it, the copy has no user and is
    // deleted; if the copying itself fails, nothing is left to delete.
    if (ToMXApi::Common::CopyEntity(now, copy) == MX_ERROR_none &&
        ReplaceEdgeCurveUnchecked(edge, copy, tolerance_, true) != MX_ERROR_none)
      ToMXApi::Common::DeleteEntity(copy);
  }
  return true;
}

}  // namespace mendrix
