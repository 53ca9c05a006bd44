// The stages of an inspection, in the order in which they run.
#include <algorithm>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/inspect/body_inspect.h"
#include "core/inspect/inspect_checks.h"
#include "core/inspect/inspect_fault.h"
#include "core/util/boxtree/box_tree.h"
#include "kernel/body/checks.h"
#include "kernel/body/geometry.h"
#include "kernel/body/type.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/precision.h"
#include "kernel/face/checks.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/checks.h"
#include "kernel/geom/ownership.h"
#include "kernel/surf/faces.h"
#include "kernel/topol/boxes.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/faces.h"

namespace mendrix {
namespace {

// The fewest faults that a stage asks of the kernel for one entity.
constexpr int kLeastFaultsAsked = 20;

// The releases from which the stages changed. A check that cannot be carried out is reported as a
// fault, that of the body a little earlier than the others.
bool ReportsFailedChecks(int version) { return IsVersionAtLeast(version, Release(32, 1, 1)); }
bool ReportsFailedBodyCheck(int version) { return IsVersionAtLeast(version, Release(32, 0, 0)); }
// Decides in RunStages whether the stage for dependent geometry runs at all; the next function
// decides whether that stage also starts from the surfaces of faces.
bool ChecksDependentGeometry(int version) { return IsVersionAtLeast(version, Release(32, 1, 7)); }
bool ChecksSurfaceDependents(int version) { return IsVersionAtLeast(version, Release(33, 1, 8)); }
bool ChecksFacePairsBothWays(int version) { return IsVersionAtLeast(version, Release(33, 1, 1)); }
// Read in AddCurveFaults, where it turns the record of entities already seen into a filter.
bool ReportsCorruptGeometryOnce(int version) {
  return IsVersionAtLeast(version, Release(37, 1, 0));
}
bool ChecksNominalDependents(int version) { return IsVersionAtLeast(version, Release(38, 0, 1)); }

// With 3 faults remaining the kernel is still asked for 20, with 50 for 50. A stage can therefore
// report more than the limit and drive the remaining count below zero, which is why RunStages
// tests for at least 1 and not for zero.
int AtLeastLeast(int remaining) { return std::max(remaining, kLeastFaultsAsked); }

}  // namespace

// MX_ERROR_none means that the failure now stands as a fault and the caller may go on to the next
// entity. Otherwise the kernel's code comes back, and the callers end their stage with it.
// AddFault is not reached under older releases, and the remaining count is left alone in either
// case.
int VHL_BodyInspect::RecordFailure(MX_ENTITY_t entity, int code) {
  return ReportsFailedChecks(version_) && AddFault(entity, MX_ENTITY_null) ? MX_ERROR_none : code;
}

int VHL_BodyInspect::RunStages() {
  Progress progress{.remaining = options_.max_faults};
  const bool anyEdges = !edges_.empty(), anyFaces = !faces_.empty();
  // A stage that is not wanted, or for which no faults remain, counts as successful, so the chain
  // goes on to the next one.
  const auto runs = [&](int (VHL_BodyInspect::*stage)(Progress&), bool wanted) {
    return wanted && progress.remaining >= 1 ? (this->*stage)(progress) : MX_ERROR_none;
  };
  int code = MX_ERROR_none;
  if (options_.check_part_geometry == MND_BODY_check_part_geom_yes) {
    // Called directly and not through runs, so it takes place whatever limit was given and even
    // without edges or faces.
    code = CheckPartGeometry(progress);
  }
  if (code == MX_ERROR_none && options_.check_nominal_geometry == MND_BODY_check_nom_geom_yes) {
    code = runs(&VHL_BodyInspect::CheckNominalGeometry, anyEdges);
  }
  // The order matters: curves and surfaces come before the edges and faces that use them. Each
  // stage notes in progress which edges and faces it has found faults for, and later stages skip
  // those, so that one bad curve is not reported again as a bad edge, a bad face and a clash.
  if (options_.check_model == MND_BODY_check_model_yes) {
    if (code == MX_ERROR_none) code = runs(&VHL_BodyInspect::CheckEdgeCurves, anyEdges);
    if (code == MX_ERROR_none) code = runs(&VHL_BodyInspect::CheckFaceSurfaces, anyFaces);
    if (code == MX_ERROR_none) {
      code = runs(&VHL_BodyInspect::CheckDependentGeometry,
                  (anyEdges || anyFaces) && ChecksDependentGeometry(version_));
    }
    if (code == MX_ERROR_none) code = runs(&VHL_BodyInspect::CheckEdges, anyEdges);
    if (code == MX_ERROR_none) code = runs(&VHL_BodyInspect::CheckFaces, anyFaces);
    if (code == MX_ERROR_none) {
      // Evaluated after the stages above have run: the check of the whole body takes place only if
      // none of them has marked a face as covered.
      code = runs(&VHL_BodyInspect::CheckBodyFallback, progress.coveredFaces.empty());
    }
    if (code == MX_ERROR_none) code = runs(&VHL_BodyInspect::CheckFaceClashes, anyFaces);
  }
  if (code != MX_ERROR_none) AttachErrorToDebugReport(code);
  return code;
}

// Not one of the stages: it takes its limit from maxFaults_, keeps no progress and asks for the
// structure scope. The flag is set only by a fault that is reported, so a body whose faults are
// all missing geometry comes back as not found.
int VHL_BodyInspect::CheckBody(bool& found) {
  found = false;
  std::vector<FaultRecord> faults;
  const MX_BODY_check_o_t options = InspectBodyCheckOptions(maxFaults_, BodyCheckScope::kStructure);
  if (const int code = ToMXApi::Body::CheckFaults(body_, options, faults)) return code;
  for (const FaultRecord& fault : faults) {
    // Missing geometry is passed over here and in CheckBodyFallback. The stages for edge curves
    // and face surfaces make that fault themselves, with MissingGeometryFault.
    if (fault.token == MX_FAULT_missing_geometry) continue;
    found = true;
    MND_inspect_fault_t converted{};
    if (const int code = MakeInspectFault(converted, fault)) return code;
    AddFaultRecord(converted);
  }
  return MX_ERROR_none;
}

int VHL_BodyInspect::CheckPartGeometry(Progress& progress) {
  std::vector<int> geoms;
  if (const int code = ToMXApi::Body::AskPartGeoms(body_, geoms)) return code;
  std::vector<FaultRecord> faults;
  for (const int geom : geoms) {
    const int maxFaults = AtLeastLeast(progress.remaining);
    if (const int code = ToMXApi::Geom::CheckFaults(geom, faults, maxFaults)) {
      // Zero from RecordFailure means that the failure was recorded. The loop then moves on
      // without touching faults, which holds no usable result after a failed check.
      if (const int refusal = RecordFailure(geom, code)) return refusal;
      continue;
    }
    if (const int code = AddConverted(faults)) return code;
    // The loop does not stop when the count runs out. With 5 remaining, 20 are asked for; if 12
    // come back, the count is -7, the other geometries are still checked, and RunStages skips the
    // stages that follow.
    progress.remaining -= static_cast<int>(faults.size());
  }
  return MX_ERROR_none;
}

int VHL_BodyInspect::CheckNominalGeometry(Progress& progress) {
  std::vector<FaultRecord> faults;
  for (const int edge : edges_) {
    MX_CURVE_t curve = MX_ENTITY_null;
    if (const int code = ToMXApi::Edge::AskCurveNominal(edge, curve)) return code;
    // Having no nominal curve is not a fault, unlike a missing curve in the stages for edge
    // curves.
    if (curve == MX_ENTITY_null) continue;
    const MX_CHECK_geometry_t depth = InspectGeomCheckDepth(geomCheckFlag_);
    if (const int code = ToMXApi::Geom::CheckFaults(curve, faults, progress.remaining, depth)) {
      if (const int refusal = RecordFailure(curve, code)) return refusal;
      continue;
    }
    for (const FaultRecord& fault : faults) {
      MND_inspect_fault_t converted{};
      if (const int code = MakeInspectFault(converted, fault)) return code;
      // Kept in a list of their own instead of going through AddFaultRecord, though they draw on
      // the same remaining count.
      nominalFaults_.push_back(converted);
    }
    progress.remaining -= static_cast<int>(faults.size());
  }
  return MX_ERROR_none;
}

int VHL_BodyInspect::CheckEdgeCurves(Progress& progress) {
  // Both sets live for the whole stage and are shared by tolerant and exact edges, so a curve met
  // again through another edge is not reported twice.
  std::set<int> reportedGeometry, seenEntities;
  for (const int edge : edges_) {
    bool tolerant = false;
    if (const int code = ToMXApi::Edge::IsTolerant(edge, tolerant)) return code;
    // A tolerant edge is checked through the curves of its fins, an exact edge through the single
    // curve of its own.
    const int code = tolerant
                         ? CheckTolerantEdgeCurves(edge, progress, reportedGeometry, seenEntities)
                         : CheckExactEdgeCurve(edge, progress, reportedGeometry, seenEntities);
    if (code != MX_ERROR_none) return code;
  }
  return MX_ERROR_none;
}

int VHL_BodyInspect::CheckTolerantEdgeCurves(MX_EDGE_t edge, Progress& progress,
                                             std::set<int>& reportedGeometry,
                                             std::set<int>& seenEntities) {
  std::vector<int> fins;
  if (const int code = ToMXApi::Edge::AskFinsVector(edge, fins)) return code;
  std::vector<FaultRecord> faults;
  for (const int fin : fins) {
    MX_CURVE_t curve = MX_ENTITY_null;
    if (const int code = ToMXApi::Fin::AskCurve(fin, curve)) return code;
    // A fin without a curve counts as one fault and then goes on to the marking below, as a fin
    // with a faulty curve does.
    if (curve == MX_ENTITY_null) {
      AddFaultRecord(MissingGeometryFault(fin));
      --progress.remaining;
    } else {
      MX_GEOM_t faultyGeometry = MX_ENTITY_null;
      if (CheckFinCurve(fin, curve, &progress.remaining, kLeastFaultsAsked, faults, &faultyGeometry,
                        geomCheckFlag_) != MX_ERROR_none) {
        // Under older releases the failure is passed over.
        if (ReportsFailedChecks(version_)) AddFault(curve, MX_ENTITY_null);
        // Leaves the edge unmarked, so CheckEdges still examines it later.
        continue;
      }
      if (faults.empty()) continue;
      // If one fault cannot be converted it is dropped and the others are kept; the exact edge
      // ends the stage instead.
      AddCurveFaults(faults, faultyGeometry, OnConversionFailure::kSkipFault, progress,
                     reportedGeometry, seenEntities);
    }
    // Reached also when AddCurveFaults added nothing because the geometry had been reported
    // before: the edge is still known to be bad.
    progress.reportedEdges.insert(edge);
    MX_FACE_t face = MX_ENTITY_null;
    // Only the face of this fin is covered, since the faulty curve belongs to the fin.
    // CheckExactEdgeCurve covers all the faces of the edge, which share its curve.
    if (ToMXApi::Fin::AskFace(fin, face) == MX_ERROR_none) progress.coveredFaces.insert(face);
  }
  return MX_ERROR_none;
}

int VHL_BodyInspect::CheckExactEdgeCurve(MX_EDGE_t edge, Progress& progress,
                                         std::set<int>& reportedGeometry,
                                         std::set<int>& seenEntities) {
  MX_CURVE_t curve = MX_ENTITY_null;
  if (const int code = ToMXApi::Edge::AskCurve(edge, curve)) return code;
  if (curve == MX_ENTITY_null) {
    AddFaultRecord(MissingGeometryFault(edge));
    --progress.remaining;
  } else {
    std::vector<FaultRecord> faults;
    MX_GEOM_t faultyGeometry = MX_ENTITY_null;
    // CheckEdgeCurve tries to record failed geometry checks itself, so a code also arrives here
    // for other reasons, such as a failed search for the trimmed curve. Either way the stage goes
    // on with the next edge.
    if (CheckEdgeCurve(edge, curve, geomCheckFlag_, progress.remaining, faults, faultyGeometry) !=
        MX_ERROR_none) {
      // Under older releases the failure is passed over.
      if (ReportsFailedChecks(version_)) AddFault(curve, MX_ENTITY_null);
      return MX_ERROR_none;
    }
    // Also taken when CheckEdgeCurve has recorded a failed check, since it then returns no faults.
    // The edge stays unmarked and is left to CheckEdges.
    if (faults.empty()) return MX_ERROR_none;
    if (const int code = AddCurveFaults(faults, faultyGeometry, OnConversionFailure::kEndStage,
                                        progress, reportedGeometry, seenEntities)) {
      return code;
    }
  }
  progress.reportedEdges.insert(edge);
  std::vector<int> faces;
  if (const int code = ToMXApi::Edge::AskFacesVector(edge, faces)) return code;
  progress.coveredFaces.insert(faces.begin(), faces.end());
  return MX_ERROR_none;
}

int VHL_BodyInspect::AddCurveFaults(const std::vector<FaultRecord>& faults,
                                    MX_GEOM_t faultyGeometry, OnConversionFailure onFailure,
                                    Progress& progress, std::set<int>& reportedGeometry,
                                    std::set<int>& seenEntities) {
  // A geometry already reported adds nothing and costs nothing. For fins this key is the fin's
  // curve even if the faults lie on its trimmed curve.
  if (!reportedGeometry.insert(faultyGeometry).second) return MX_ERROR_none;
  for (const FaultRecord& fault : faults) {
    MND_inspect_fault_t converted{};
    if (const int code = MakeInspectFault(converted, fault)) {
      if (onFailure == OnConversionFailure::kEndStage) return code;
      continue;
    }
    // The entity is noted under every release, but a repeat is dropped only from 37.1.0 on. If two
    // corrupt faults name the same entity, the first is added and the second skipped there, while
    // earlier releases add both. The order of the conditions keeps faults of other states out of
    // the set.
    if (converted.state == MND_inspect_state_corrupt_geometry &&
        !seenEntities.insert(converted.entity1.entity).second &&
        ReportsCorruptGeometryOnce(version_)) {
      continue;
    }
    AddFaultRecord(converted);
    // Counted one by one, so faults skipped above do not use up the limit.
    --progress.remaining;
  }
  return MX_ERROR_none;
}

int VHL_BodyInspect::CheckEdgeCurve(MX_EDGE_t edge, MX_CURVE_t curve, bool thorough, int remaining,
                                    std::vector<FaultRecord>& faults, MX_GEOM_t& faultyGeometry) {
  faultyGeometry = MX_ENTITY_null;
  const MX_CHECK_geometry_t depth = InspectGeomCheckDepth(thorough);
  // A failed check that is recorded as a fault ends the search without faults.
  bool recorded = false;
  const auto check = [&](MX_GEOM_t geom) -> int {
    const int code = ToMXApi::Geom::CheckFaults(geom, faults, AtLeastLeast(remaining), depth);
    if (code == MX_ERROR_none) return MX_ERROR_none;
    if (!ReportsFailedChecks(version_) || !AddFault(geom, MX_ENTITY_null)) return code;
    // Emptied so that the caller cannot take left-over records for faults of this geometry.
    faults.clear();
    recorded = true;
    return MX_ERROR_none;
  };
  // A recorded failure returns MX_ERROR_none at this point, and the trimmed curve is not tried.
  if (const int code = check(curve); code != MX_ERROR_none || recorded) return code;
  if (!faults.empty()) {
    faultyGeometry = curve;
    return MX_ERROR_none;
  }
  MX_TRCURVE_t trimmed = MX_ENTITY_null;
  // Looked for only when the curve itself has no faults. An edge without a trimmed curve is normal
  // and ends the check without any.
  if (const int code = FindTrimmedOwner(curve, edge, trimmed)) return code;
  if (trimmed == MX_ENTITY_null) return MX_ERROR_none;
  if (const int code = check(trimmed)) return code;
  // Names the trimmed curve itself, so AddCurveFaults tells two trimmed curves on one basis curve
  // apart. After a recorded failure faults is empty and this stays null.
  if (!faults.empty()) faultyGeometry = trimmed;
  return MX_ERROR_none;
}

int VHL_BodyInspect::CheckFaceSurfaces(Progress& progress) {
  // Faces whose surface has been dealt with. Several faces may lie on one surface, which is then
  // checked for the first of them only.
  std::set<int> sharedDone;
  std::vector<FaultRecord> faults;
  std::set<int> surfFaces;
  for (const int face : faces_) {
    if (sharedDone.contains(face)) continue;
    MX_SURF_t surf = MX_ENTITY_null;
    if (const int code = ToMXApi::Face::AskSurf(face, surf)) return code;
    if (surf == MX_ENTITY_null) {
      AddFaultRecord(MissingGeometryFault(face));
      --progress.remaining;
      // Covers the face, so that CheckFaces and the clash stages do not ask the kernel about a
      // face without a surface.
      progress.coveredFaces.insert(face);
      continue;
    }
    const MX_CHECK_geometry_t depth = InspectGeomCheckDepth(geomCheckFlag_);
    const int maxFaults = AtLeastLeast(progress.remaining);
    if (const int code = ToMXApi::Geom::CheckFaults(surf, faults, maxFaults, depth)) {
      if (const int refusal = RecordFailure(surf, code)) return refusal;
      // There is no jump to the next face here: the faces on the surface must still be noted
      // below, or the same failing surface would be checked again for each of them. Clearing the
      // list keeps the failure from counting as faults.
      faults.clear();
    }
    if (const int code = ToMXApi::Surf::AskFacesSet(surf, surfFaces)) return code;
    if (!faults.empty()) {
      if (const int code = AddConverted(faults)) return code;
      progress.remaining -= static_cast<int>(faults.size());
      // A bad surface covers all the faces that lie on it, not just the one through which it was
      // found.
      progress.coveredFaces.insert(surfFaces.begin(), surfFaces.end());
    }
    // A surface with a single face needs no entry, because the loop meets each face once.
    if (surfFaces.size() >= 2) sharedDone.insert(surfFaces.begin(), surfFaces.end());
  }
  return MX_ERROR_none;
}

int VHL_BodyInspect::CheckDependentGeometry(Progress& progress) {
  std::vector<int> stack;
  std::set<int> visited;
  const auto pushDependents = [&](MX_GEOM_t geom) {
    std::vector<int> dependents;
    if (ToMXApi::Geom::AskDependentsVector(geom, dependents) != MX_ERROR_none) return;
    for (const int dependent : dependents) {
      // Marked when pushed and not when popped, so a geometry enters the stack at most once and
      // the walk ends even if dependents refer to one another in a circle.
      if (visited.insert(dependent).second) stack.push_back(dependent);
    }
  };
  const bool nominal = options_.check_nominal_geometry == MND_BODY_check_nom_geom_yes &&
                       ChecksNominalDependents(version_);
  // The curves of the edges are only starting points and are not checked here themselves. An edge
  // whose curve cannot be asked is passed over without ending the stage.
  for (const int edge : edges_) {
    MX_CURVE_t curve = MX_ENTITY_null;
    const int code = nominal ? ToMXApi::Edge::AskCurveNominalRaw(edge, curve)
                             : ToMXApi::Edge::AskCurve(edge, curve);
    if (code == MX_ERROR_none && curve != MX_ENTITY_null) pushDependents(curve);
  }
  if (ChecksSurfaceDependents(version_)) {
    for (const int face : faces_) {
      MX_SURF_t surf = MX_ENTITY_null;
      if (ToMXApi::Face::AskSurf(face, surf) == MX_ERROR_none && surf != MX_ENTITY_null)
        pushDependents(surf);
    }
  }
  std::vector<FaultRecord> faults;
  while (!stack.empty()) {
    const int geom = stack.back();
    stack.pop_back();
    int users = 0;
    // If the users cannot be counted, the geometry is taken as unused and is checked.
    const bool usedByTopology =
        ToMXApi::Geom::CountUsingTopols(geom, users) == MX_ERROR_none && users > 0;
    if (!usedByTopology) {
      const MX_CHECK_geometry_t depth = InspectGeomCheckDepth(geomCheckFlag_, true);
      if (ToMXApi::Geom::CheckFaults(geom, faults, AtLeastLeast(progress.remaining), depth) !=
          MX_ERROR_none) {
        // Needs no test of the release: this stage runs from 32.1.7 on, and failed checks are
        // reported from 32.1.1.
        AddFault(geom, MX_ENTITY_null);
      } else {
        if (const int code = AddConverted(faults)) return code;
        progress.remaining -= static_cast<int>(faults.size());
      }
    }
    // Done for used geometry as well, which is not checked here but may have dependents that no
    // topology uses.
    pushDependents(geom);
  }
  return MX_ERROR_none;
}

int VHL_BodyInspect::CheckEdges(Progress& progress) {
  MX_EDGE_check_o_t options = InspectEdgeCheckOptions(progress.remaining);
  std::vector<FaultRecord> faults;
  for (const int edge : edges_) {
    // Edges whose curves have been reported are skipped, since their own check would mostly repeat
    // the same trouble.
    if (progress.reportedEdges.contains(edge)) continue;
    if (const int code = ToMXApi::Edge::CheckFaults(edge, options, faults)) {
      if (const int refusal = RecordFailure(edge, code)) return refusal;
      continue;
    }
    if (faults.empty()) continue;
    if (const int code = AddConverted(faults)) return code;
    progress.remaining -= static_cast<int>(faults.size());
    // The record is built once and only its limit changes. With 5 remaining at the start and 2
    // faults on an edge, the next edges are asked for 20, the larger of 3 and 20.
    options.max_faults = AtLeastLeast(progress.remaining);
    std::vector<int> faces;
    if (const int code = ToMXApi::Edge::AskFacesVector(edge, faces)) return code;
    // The faces at a faulty edge are left out of the face and clash stages.
    progress.coveredFaces.insert(faces.begin(), faces.end());
  }
  return MX_ERROR_none;
}

int VHL_BodyInspect::CheckFaces(Progress& progress) {
  int maxFaults = progress.remaining;
  std::vector<FaultRecord> faults;
  for (const int face : faces_) {
    if (progress.coveredFaces.contains(face)) continue;
    bool meshGeometry = false;
    if (const int code = ToMXApi::Body::CategoriseGeom(face, meshGeometry)) return code;
    // Built anew for each face, because the switches depend on whether that face has mesh
    // geometry.
    const MX_FACE_check_o_t options = InspectFaceCheckOptions(maxFaults, meshGeometry);
    if (const int code = ToMXApi::Face::CheckFaults(face, options, faults)) {
      if (const int refusal = RecordFailure(face, code)) return refusal;
      continue;
    }
    if (faults.empty()) continue;
    if (const int code = AddConverted(faults)) return code;
    progress.remaining -= static_cast<int>(faults.size());
    maxFaults = AtLeastLeast(progress.remaining);
    // A face with faults of its own takes no part in the clash stage. A face whose check failed is
    // not marked, and so it still does.
    progress.coveredFaces.insert(face);
  }
  return MX_ERROR_none;
}

int VHL_BodyInspect::CheckBodyFallback(Progress& progress) {
  std::vector<FaultRecord> faults;
  const MX_BODY_check_o_t options =
      InspectBodyCheckOptions(progress.remaining, BodyCheckScope::kShells);
  if (const int code = ToMXApi::Body::CheckFaults(body_, options, faults)) {
    // Uses its own release test instead of RecordFailure, as this failure is reported from 32.0.0
    // on. Two null entities stand for the body as a whole.
    const bool recorded =
        ReportsFailedBodyCheck(version_) && AddFault(MX_ENTITY_null, MX_ENTITY_null);
    return recorded ? MX_ERROR_none : code;
  }
  for (const FaultRecord& fault : faults) {
    if (fault.token == MX_FAULT_missing_geometry) continue;
    MND_inspect_fault_t converted{};
    if (const int code = MakeInspectFault(converted, fault)) return code;
    AddFaultRecord(converted);
  }
  progress.remaining -= static_cast<int>(faults.size());
  return MX_ERROR_none;
}

int VHL_BodyInspect::CheckFaceClashes(Progress& progress) {
  switch (options_.check_fa_fa) {
    case MND_BODY_check_fa_fa_local: return CheckFacesSharingVertices(progress);
    case MND_BODY_check_fa_fa_all: return CheckFacesWithOverlappingBoxes(progress);
    // Any other setting leaves face pairs unchecked and is no error.
    default: return MX_ERROR_none;
  }
}

int VHL_BodyInspect::CheckFacePair(MX_FACE_t first, MX_FACE_t second,
                                   MX_FACE_check_pair_o_t& options, Progress& progress) {
  std::vector<FaultRecord> faults;
  const bool bothWays = ChecksFacePairsBothWays(version_);
  // A pair that cannot be checked never ends the stage; a failed conversion below does.
  if (ToMXApi::Face::CheckPairFaults(first, second, options, faults, bothWays) != MX_ERROR_none) {
    // Under older releases the failure is passed over.
    if (ReportsFailedChecks(version_)) AddFault(first, second);
    return MX_ERROR_none;
  }
  if (faults.empty()) return MX_ERROR_none;
  if (const int code = AddConverted(faults)) return code;
  progress.remaining -= static_cast<int>(faults.size());
  // The record belongs to the calling stage, so the new limit holds for the pairs that follow.
  options.max_faults = AtLeastLeast(progress.remaining);
  return MX_ERROR_none;
}

int VHL_BodyInspect::CheckFacesSharingVertices(Progress& progress) {
  MX_FACE_check_pair_o_t options{.o_t_version = 1, .max_faults = progress.remaining};
  // When the caller named faces, a neighbour outside that choice is not checked against them.
  const bool onlyGiven = options_.n_faces != 0;
  std::set<int> tested;
  std::vector<int> vertices, neighbours;
  for (const int face : faces_) {
    if (progress.coveredFaces.contains(face)) continue;
    // Holds the partners of the current face only. Two faces that share an edge usually meet at
    // both its vertices and would otherwise be checked twice.
    tested.clear();
    if (const int code = ToMXApi::Face::AskVerticesVector(face, vertices)) return code;
    for (const int vertex : vertices) {
      if (const int code = ToMXApi::Vertex::AskFacesVector(vertex, neighbours)) return code;
      for (const int other : neighbours) {
        // The pair is taken from the face with the lower tag, which also rules out pairing a face
        // with itself: faces 4 and 9 are checked when the loop is at 4 and skipped when it is at
        // 9.
        if (other <= face || tested.contains(other) || progress.coveredFaces.contains(other) ||
            (onlyGiven && !faces_.contains(other))) {
          continue;
        }
        if (const int code = CheckFacePair(face, other, options, progress)) return code;
        tested.insert(other);
      }
    }
  }
  return MX_ERROR_none;
}

int VHL_BodyInspect::CheckFacesWithOverlappingBoxes(Progress& progress) {
  MX_FACE_check_pair_o_t options{.o_t_version = 1, .max_faults = progress.remaining};
  BoxTree tree(version_);
  for (const int face : faces_) {
    MX_BOX_t box{};
    // Covered faces stay out of the tree and so cannot turn up as partners. A face whose box
    // cannot be found is left out too, without ending the stage.
    if (!progress.coveredFaces.contains(face) &&
        ToMXApi::Topol::FindBox(face, box) == MX_ERROR_none) {
      tree.Insert(face, box);
    }
  }
  std::vector<int> overlapping;
  for (const int face : faces_) {
    if (progress.coveredFaces.contains(face)) continue;
    // Each face leaves the tree before its pairs are checked, so that each pair is checked once.
    if (!tree.FindOverlapsOfItem(face, overlapping, kLinearResolution) || overlapping.empty() ||
        !tree.Remove(face)) {
      continue;
    }
    // If A, B and C overlap one another, A is checked against B and C and is already out of the
    // tree when B finds C, which makes three pairs in all.
    for (const int other : overlapping) {
      if (const int code = CheckFacePair(face, other, options, progress)) return code;
    }
  }
  return MX_ERROR_none;
}

}  // namespace mendrix
