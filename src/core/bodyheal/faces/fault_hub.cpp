// The hub of the face fault remover: the repair for each fault token of the face check.

#include <algorithm>

#include "api/version.h"
#include "core/bodyheal/faces/face_fault_remover.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "kernel/face/measures.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/edges.h"

namespace mendrix {

namespace {

// Below this release the vertex and tolerant-edge faults had repairs of their own.
bool HasLegacyFaceRepairs(int version) { return !IsVersionAtLeast(version, Release(26, 0, 0)); }
// From this release a face that no repair fixed may still go as a sliver.
bool RemovesUnfixedSlivers(int version) { return IsVersionAtLeast(version, Release(34, 1, 7)); }

// A sliver is judged at this many times the face's largest edge precision.
constexpr double kSliverWidthPerPrecision = 3.0;

// The detailed corrupt-geometry faults that the rebuild of swept, spun and offset surfaces
// repairs, as closed ranges of tokens.
constexpr MX_FAULT_t kRebuiltSurfFaults[][2] = {
    {25769, 25769},
    {MX_FAULT_bad_u_ends, 25780},
    {25782, 25782},
    {MX_FAULT_offset_negligible, MX_FAULT_offset_base_not_g1},
    {MX_FAULT_profile_crosses_axis, MX_FAULT_profile_along_sweep},
    {25799, MX_FAULT_bad_v_ends_2},
};

bool IsRebuiltGeometryFault(MX_FAULT_t token) {
  return std::ranges::any_of(kRebuiltSurfFaults, [token](const MX_FAULT_t(&range)[2]) {
    return token >= range[0] && token <= range[1];
  });
}

// Faults that are only noted: they stop the run and count as handled.
bool IsOnlyNoted(MX_FAULT_t token) {
  return token == MX_FAULT_unsound_edge || token == MX_FAULT_check_failed ||
         token == MX_FAULT_face_check_failed;
}

}  // namespace

bool RemoveFaceErrors::FixFaceFaults() {
  const MX_FAULT_t token = currentFault_.token;
  if (IsOnlyNoted(token)) {
    NoteFault(currentFault_);
    stop_ = true;
    return true;
  }
  bool fixed = false;
  switch (token) {
    case MX_FAULT_missing_geometry: fixed = MergeCloseEdgesOfFace(); break;
    case MX_FAULT_boundary_crosses: fixed = KnitAndCleanSheetFaces(); break;
    case MX_FAULT_self_intersection: fixed = RepairSurfFault(); break;
    case MX_FAULT_degenerate: fixed = FixDegenerateFace(); break;
    case MX_FAULT_corrupt: fixed = RebuildSweptSurf(); break;
    case MX_FAULT_vertex_off_face:
      fixed = HasLegacyFaceRepairs(version_) ? FixFaceVerticesLegacy() : FixVertexOfFace();
      break;
    case MX_FAULT_edge_off_face:
      fixed = HasLegacyFaceRepairs(version_) ? FixTolerantEdgesLegacy() : FixTolerantEdges();
      break;
    case MX_FAULT_edge_order_at_vertex: fixed = CleanSheetFaces(); break;
    case MX_FAULT_missing_vertex: fixed = FixVertexPrecisionsOnFace(); break;
    case MX_FAULT_inconsistent_loops: fixed = RepairFaceGeometry(); break;
    case MX_FAULT_not_g1: fixed = FixBSurfG1Fault(); break;
    case MX_FAULT_close_u_knots: fixed = ReplaceSurfByIsoparamBSurf(true); break;
    case MX_FAULT_close_v_knots: fixed = ReplaceSurfByIsoparamBSurf(false); break;
    case MX_FAULT_bad_closure: fixed = FixPeriodicBSurf(); break;
    default:
      if (token >= MX_FAULT_bad_u_parameterisation && token <= MX_FAULT_bad_parameterisation_2) {
        fixed = ReparamFaceSurf();
      } else if (IsRebuiltGeometryFault(token)) {
        fixed = RebuildSweptSurf();
      }
  }
  return fixed || RemoveAsSliver();
}

// A vertex off its face: its tolerance repaired and the vertex moved onto the surface, else the
// face given a surface that its loops lie on.
bool RemoveFaceErrors::FixVertexOfFace() {
  const MX_FACE_t face = currentFault_.entity1;
  const MX_VERTEX_t vertex = currentFault_.entity2;
  const double tolerance = RepairTolerance();
  bool isolated = false;
  if (ToMXApi::Vertex::IsIsolated(vertex, isolated) == MX_ERROR_none &&
      (isolated || RepairEdgeTolerance(vertex, tolerance, false, true, false)) &&
      MoveVertexOntoSurf(face, vertex, tolerance)) {
    return true;
  }
  return RebuildRotationalFace(face);
}

bool RemoveFaceErrors::RemoveAsSliver() {
  if (currentFault_.token == MX_FAULT_missing_geometry || !RemovesUnfixedSlivers(version_)) {
    return false;
  }
  double precision = kExactPrecision;
  if (ToMXApi::Face::AskMaxEdgePrecision(face_, precision) != MX_ERROR_none) return false;
  const double width = kSliverWidthPerPrecision * precision;
  return IsSliverFace(face_, width) && RemoveSliverFace(face_, width);
}

}  // namespace mendrix
