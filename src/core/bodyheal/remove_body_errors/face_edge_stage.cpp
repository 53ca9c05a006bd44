// Faces and edges one at a time, through the fault removers of single faces and edges.

#include <numbers>
#include <set>

#include "api/version.h"
#include "core/bodyheal/edge_fault_remover.h"
#include "core/bodyheal/faces/face_fault_remover.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/inspect/unfixed_faults.h"
#include "core/simplify/body_simplify_data.h"
#include "core/simplify/geom_simplifier.h"
#include "kernel/body/manifold.h"
#include "kernel/common/entity.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/face/queries.h"
#include "kernel/fin/topology.h"
#include "kernel/surf/faces.h"
#include "kernel/vertex/faces.h"

namespace mendrix {
namespace {

// RemoveEdgeAndFaceErrors sorts bodies by these values of bodyClass. 1 and 5 get the work on faces
// and edges, 0 ends the stage at once, and any other value gets the edge removers alone.
constexpr int kSolidOrSheetClass = 1;
constexpr int kGeneralWithFacesClass = 5;
constexpr int kUnknownClass = 0;

// The surface classes of the kernel, from the plane to the application's own.
bool IsSurfClass(MX_CLASS_t entityClass) {
  // The range test relies on the surface classes having consecutive codes from MX_CLASS_plane to
  // MX_CLASS_fsurf; the general MX_CLASS_surf is tested apart from that range.
  return entityClass == MX_CLASS_surf ||
         (entityClass >= MX_CLASS_plane && entityClass <= MX_CLASS_fsurf);
}

// The simplifier's bits for B-surfaces and for swept and spun surfaces.
constexpr int kBSurfMask = 1;
// 6 is two bits, 2 and 4, so it can be joined with kBSurfMask without overlap: both options
// together give 1 | 6 = 7.
constexpr int kSweptSpunMask = 6;

}  // namespace

// Gate for the stages that build a RemoveFaceErrors per face; when it is false, those loops over
// the faces are skipped.
bool RemoveBodyErrors::FacesAndEdgesApply() const {
  return bodyClass == kSolidOrSheetClass || bodyClass == kGeneralWithFacesClass;
}

// Must follow each face remover, because the next one is built with `body` and has to work on the
// body that the last one left. Nothing happens while the remover still holds the same body.
void RemoveBodyErrors::TakeOverBody(MX_BODY_t removerBody) {
  if (removerBody == body) return;
  // Cleaning the input itself, the body keeps its tag when the new faces can be taken into it.
  if (options->clean_copy == MND_ENTITY_copy_input_no &&
      ToMXApi::Body::MakeManifold(body, removerBody) == MX_ERROR_none) {
    return;
  }
  // Reached when a copy is being cleaned or the new faces could not be taken in: from here on the
  // remover's body is the one that later passes see.
  body = removerBody;
}

// The edge stage proper. For bodies without face work each edge gets its own remover; otherwise
// curve directions are put right first and the edges are then repaired through the faces that own
// them.
void RemoveBodyErrors::RemoveEdgeAndFaceErrors(std::vector<int>& faces, std::vector<int>& edges) {
  if (bodyClass == kUnknownClass) return;
  if (!FacesAndEdgesApply()) {
    for (const MX_EDGE_t edge : edges) {
      RemoveEdgeErrors remover(edge, options, behaviourVersion, trackResults, &trackedSets);
      remover.Run();
      if (reportFaults && !remover.leftFaults.empty()) {
        AddUnfixedFaults(remover.leftFaults, false, 0);
      }
    }
    return;
  }
  // Directions come before the face removers, so that those already see edge and fin curves
  // running the right way.
  if (IsVersionAtLeast(behaviourVersion, Release(37, 0, 0))) {
    const double tolerance = RepairTolerance();
    for (const MX_EDGE_t edge : edges) {
      FixEdgeCurveDirection(edge, tolerance);
      MX_FIN_t first = MX_ENTITY_null;
      if (ToMXApi::Edge::AskFirstFin(edge, first) != MX_ERROR_none) continue;
      // The fins of an edge form a ring, so the walk ends on coming back to the first one, on a
      // null fin or on a failed query. An edge without fins never enters the loop.
      for (MX_FIN_t fin = first; fin != MX_ENTITY_null;) {
        FixFinCurveDirection(fin, tolerance);
        MX_FIN_t next = MX_ENTITY_null;
        if (ToMXApi::Fin::AskNextOfEdge(fin, next) != MX_ERROR_none || next == first) break;
        fin = next;
      }
    }
  }
  // One map serves all faces. It lives outside the loop so that it carries over from one face's
  // remover to the next.
  EdgeFaultMap sharedEdges;
  for (const MX_FACE_t face : faces) {
    RemoveFaceErrors remover(face, body, options, removeSpikes, behaviourVersion, trackResults,
                             &trackedSets);
    remover.RemoveEdgeErrorsOfFace(sharedEdges);
    if (reportFaults && !remover.NotedFaults().empty()) {
      AddUnfixedFaults(remover.NotedFaults(), false, 0);
    }
    TakeOverBody(remover.Body());
  }
}

// Repairs each face once and fills `revisitFaces` with the faces that RemoveFaceManifoldErrors has
// to walk later.
void RemoveBodyErrors::SimplifyAndRepairFaces(std::vector<int>& faces,
                                              std::vector<int>& revisitFaces) {
  if (!FacesAndEdgesApply()) return;
  if (simplify) PrepareFaceSimplifier();
  // The set mirrors the list so that a face made by several fixes is added only once through
  // `revisit`.
  std::set<int> revisiting(revisitFaces.begin(), revisitFaces.end());
  const auto revisit = [&](int face) {
    if (revisiting.insert(face).second) revisitFaces.push_back(face);
  };
  for (const MX_FACE_t face : faces) {
    RemoveFaceErrors remover(face, body, options, removeSpikes, behaviourVersion, trackResults,
                             &trackedSets);
    // The surface is simplified before the remover runs, so the repair works on the geometry that
    // will stay.
    if (simplify && geomSimplifier != nullptr) geomSimplifier->SimplifyFaceSurf(face);
    remover.RunOnSurfFaults();
    remover.Run();
    // One face whose second edges are not clean switches the check rounds off for the whole body:
    // Run reads this flag at its end.
    if (!remover.SecondEdgesClean()) checkRounds = false;
    // The face goes in once more however often it comes; so do the faces its fixes made.
    revisitFaces.push_back(face);
    // With faces 10 and 11, where repairing 10 also makes 11, the list becomes 10, 11, 11: the
    // walk's own push does not ask the set, but the one for made faces does.
    revisiting.insert(face);
    if (remover.MadeNewFaces()) {
      for (const int made : remover.NewFaces()) revisit(made);
    }
    for (const FaultRecord& fault : remover.NotedFaults()) RecordUnfixedFaceFaults(fault, face);
    TakeOverBody(remover.Body());
  }
}

// The kernel's own simplification first, then the simplifier set up for single faces.
void RemoveBodyErrors::PrepareFaceSimplifier() {
  if (simplifyData != nullptr) SimplifyGeomByKernel(*simplifyData);
  const MND_BODY_simplify_geom_o_t* record = options->simplify_geometry_options;
  if (record == nullptr || geomSimplifier == nullptr) return;
  // The mask starts from the B-surface bit, or from zero, and the swept and spun bits are added to
  // it; with neither option set it stays 0.
  int mask = record->simplify_bsurfs == MX_LOGICAL_true ? kBSurfMask : 0;
  if (record->simplify_swept_spun_surfs == MX_LOGICAL_true) mask |= kSweptSpunMask;
  // With no faces the call only takes the settings.
  geomSimplifier->SimplifyFaceSurfs(
      {}, record->tolerance, record->use_repair_tolerance == MX_LOGICAL_true,
      record->repair_tolerance, mask, record->simplify_rational_bgeometry == MX_LOGICAL_true,
      record->simplify_bgeometry == MX_LOGICAL_true, nullptr,
      simplifyData != nullptr && simplifyData->markFlag, record->simplify_to_blends, false,
      std::numbers::pi / 360.0);
}

// Sorts a leftover fault by the entity it names. A fault on a face only marks that face; the
// others are reported with a face as their data, at first the one being repaired.
void RemoveBodyErrors::RecordUnfixedFaceFaults(const FaultRecord& fault, MX_FACE_t face) {
  bool isFace = false;
  if (ToMXApi::Face::IsFace(fault.entity1, isFace) == MX_ERROR_none && isFace) {
    // The mark makes RemoveFaceManifoldErrors pass over this face. It is set even when faults are
    // not reported, since it steers the repair and not just the report.
    facesWithFaults[fault.entity1] = true;
    return;
  }
  if (!reportFaults) return;
  UnfixedFault unfixed{.flag = true, .fault = fault, .data = face};
  MX_CLASS_t entityClass = 0;
  const bool known = ToMXApi::Common::AskEntityClass(fault.entity1, entityClass) == MX_ERROR_none;
  if (known && IsSurfClass(entityClass)) {
    std::vector<int> surfFaces;
    if (ToMXApi::Surf::AskFacesVector(fault.entity1, surfFaces) != MX_ERROR_none) return;
    // A surface may lie under a face other than the one in hand, so the first face found on it
    // replaces the default. If the query fails, the fault is dropped.
    if (!surfFaces.empty() && surfFaces.front() != MX_ENTITY_null) unfixed.data = surfFaces.front();
  } else if (known && entityClass == MX_CLASS_face) {
    MX_SURF_t surf = MX_ENTITY_null;
    if (ToMXApi::Face::AskSurf(fault.entity1, surf) != MX_ERROR_none) return;
    unfixed.data = fault.entity1;
    unfixed.fault.entity1 = surf;
  }
  if (unfixed.fault.entity1 == MX_ENTITY_null) return;
  AddUnfixedFault(unfixed);
}

// Works in batches: faces made while one batch is repaired form the next, until a batch makes
// none. Starting from 10 and 11, where 10 makes 12, the second batch is 12 and `faces` ends as 10,
// 11, 12.
void RemoveBodyErrors::RemoveFaceManifoldErrors(std::vector<int>& faces) {
  if (!FacesAndEdgesApply()) return;
  std::vector<int> pending = std::move(faces);
  faces.clear();
  while (!pending.empty()) {
    const std::vector<int> batch = std::move(pending);
    pending.clear();
    std::set<int> pendingSet;
    for (const MX_FACE_t face : batch) {
      // Skips faces marked by the earlier face repair or by this loop, so a face listed twice is
      // not tried again once it has shown faults.
      if (const auto known = facesWithFaults.find(face);
          known != facesWithFaults.end() && known->second) {
        continue;
      }
      RemoveFaceErrors remover(face, body, options, removeSpikes, behaviourVersion, trackResults,
                               &trackedSets, &faceRemoverShared);
      remover.RunNearFaultPoint();
      if (remover.MadeNewFaces()) {
        for (const int made : remover.NewFaces()) {
          if (pendingSet.insert(made).second) pending.push_back(made);
        }
      }
      if (!remover.NotedFaults().empty()) {
        facesWithFaults[face] = true;
        if (reportFaults) {
          for (const FaultRecord& fault : remover.NotedFaults()) {
            AddUnfixedFault({.flag = true, .fault = fault, .data = face});
          }
        }
      }
      TakeOverBody(remover.Body());
    }
    // The whole batch goes back, skipped faces included, so the caller's list ends with everything
    // that was walked, in order.
    faces.insert(faces.end(), batch.begin(), batch.end());
  }
}

void RemoveBodyErrors::SimplifyEdgeAndSPCurves() {
  const MND_BODY_simplify_geom_o_t* record = options->simplify_geometry_options;
  if (!simplify || record == nullptr || geomSimplifier == nullptr) return;
  // Both calls use this fixed tolerance and not the tolerance in the options record, unlike the
  // simplification of face surfaces.
  constexpr double kTolerance = 1e-8;
  const bool bcurves = record->simplify_bcurves == MX_LOGICAL_true;
  const bool rational = record->simplify_rational_bgeometry == MX_LOGICAL_true;
  const bool bgeometry = record->simplify_bgeometry == MX_LOGICAL_true;
  if (bcurves || rational || bgeometry) {
    geomSimplifier->SimplifyEdgeCurvesOfBody(body, kTolerance, false, kTolerance, bcurves, rational,
                                             bgeometry, nullptr);
  }
  const MND_SPCURVE_simplify_o_t* spcurves = record->spcurve_simplification;
  if (spcurves != nullptr &&
      (spcurves->make_const_uv == MX_LOGICAL_true || spcurves->merge_segments == MX_LOGICAL_true)) {
    geomSimplifier->SimplifySPCurvesOfBody(body, kTolerance, false, kTolerance, behaviourVersion,
                                           nullptr, spcurves->make_const_uv == MX_LOGICAL_true,
                                           spcurves->merge_segments == MX_LOGICAL_true);
  }
}

}  // namespace mendrix
