/*
 * Keeps a list of unfixed faults up to date and turns it into one record of the library report.
 * While work goes on, CollectEntityForReport marks an entity as tracked and gathers what hangs on
 * it, and DropFaultsOfCollectedEntities then takes the gathered entities out of both the tracked
 * set and the fault list. At the end ReportBodyFaults checks changed faults again, checks the
 * tracked edges and faces, writes the record and empties both. The collection is shared and
 * restarts with each CollectEntityForReport, so a drop has to come before the next collect. The
 * order of the faults in the list is their order in the report.
 */
#include "core/inspect/fault_report.h"

#include <algorithm>
#include <optional>

#include <vormel/errors.h>
#include <vormel/report.h>

#include "api/library_report.h"
#include "api/recovery.h"
#include "api/version.h"
#include "core/inspect/edge_curve.h"
#include "core/inspect/inspect_checks.h"
#include "core/inspect/inspect_fault.h"
#include "core/inspect/unfixed_faults.h"
#include "core/kw/geom.h"
#include "kernel/body/geometry.h"
#include "kernel/collect.h"
#include "kernel/common/derived_geom.h"
#include "kernel/common/entity.h"
#include "kernel/curve/users.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/checks.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/checks.h"
#include "kernel/geom/ownership.h"
#include "kernel/loop/topology.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/faces.h"

namespace mendrix {
namespace {

constexpr int kFaceFaultLimit = 100000;
// One clash is enough to show that a pair of faces still clashes.
constexpr int kFacePairFaultLimit = 1;
constexpr int kDoublesPerEntity = 7;

// Under these releases a fault of missing geometry on a changed entity other than an edge was
// dropped rather than kept; from the first, so is one on an entity whose class cannot be asked.
constexpr int kDropsChangedMissingGeometryFrom = Release(32, 0, 7);
constexpr int kDropsChangedMissingGeometryUpTo = Release(32, 0, 99);
bool DropsEntitiesOfUnknownClass() { return BehaviourAtLeast(kDropsChangedMissingGeometryFrom); }
// Both ends of the range count, so 32.0.7 and 32.0.99 drop the fault and 32.1.0 keeps it again.
bool DropsChangedMissingGeometry() {
  const int version = BehaviourInEffect();
  return version >= kDropsChangedMissingGeometryFrom && version <= kDropsChangedMissingGeometryUpTo;
}
// From this release a fin's edge is checked with the curves and their continuity left out.
bool ChecksFinEdgesWithoutCurves() { return BehaviourAtLeast(Release(38, 1, 0)); }

// Pins the behaviour to the token that CheckFaceForReport uses too, whatever release is in effect,
// so these edge results and the face results follow the same rules.
MX_EDGE_check_o_t ReportEdgeCheckOptions() {
  MX_EDGE_check_o_t options = DefaultEdgeCheckOptions();
  options.behaviour = MX_CHECK_behaviour_to_27_0;
  return options;
}

// Options for the edge of a fin. Geometry is off because RecheckFin checks the fin's own curve
// separately before it turns to the edge.
MX_EDGE_check_o_t FinEdgeCheckOptions() {
  MX_EDGE_check_o_t options = ReportEdgeCheckOptions();
  options.geometry = MX_CHECK_geometry_off;
  if (ChecksFinEdgesWithoutCurves()) {
    options.continuity = MX_CHECK_continuity_off;
    options.fit = MX_CHECK_fit_off;
  } else {
    // The older record held a fit token in the continuity field.
    options.continuity = MX_CHECK_fit_off;
    options.fit = MX_CHECK_fit_edges;
  }
  return options;
}

// The faults of a fin's curve, else of the trimmed curve that owns it on the fin.
void CheckFinCurveAsGeometry(MX_FIN_t fin, std::vector<FaultRecord>& faults) {
  MX_CURVE_t curve = MX_ENTITY_null;
  if (!AskFinOrEdgeCurve(fin, curve) || curve == MX_ENTITY_null) return;
  std::vector<FaultRecord> found;
  ToMXApi::Geom::CheckFaults(curve, found, kGeomCheckFaultLimit);
  if (found.empty()) {
    MX_TRCURVE_t trimmed = MX_ENTITY_null;
    if (FindTrimmedOwner(curve, fin, trimmed) == MX_ERROR_none && trimmed != MX_ENTITY_null) {
      ToMXApi::Geom::CheckFaults(trimmed, found, kGeomCheckFaultLimit);
    }
  }
  AddAll(faults, found);
}

// The fins of the face, those of the outer loop first.
std::vector<int> FinsOuterLoopFirst(MX_FACE_t face) {
  std::vector<int> loops;
  ToMXApi::Face::AskLoopsVector(face, loops);
  MX_LOOP_t outer = MX_ENTITY_null;
  if (ToMXApi::Face::FindOuterLoop(face, outer) == MX_ERROR_none && outer != MX_ENTITY_null) {
    std::erase(loops, outer);
    loops.insert(loops.begin(), outer);
  }
  std::vector<int> fins, ofLoop;
  for (const int loop : loops) {
    if (ToMXApi::Loop::AskFinsVector(loop, ofLoop) == MX_ERROR_none) AddAll(fins, ofLoop);
  }
  return fins;
}

// Appends a fault unless the list has it; a replacement counts as unchanged.
void AppendUnlessKnown(const FaultRecord& fault) { AddUnfixedFault({false, fault, 0}); }

// A changed entity that had no geometry, looked at again.
bool RefreshMissingGeometry(UnfixedFault& record, std::vector<FaultRecord>& replacements) {
  const MX_ENTITY_t entity = record.fault.entity1;
  std::vector<MX_CLASS_t> classes;
  if (ToMXApi::Common::AskEntityClasses(std::span(&entity, 1), classes) != MX_ERROR_none ||
      classes.empty()) {
    return DropsEntitiesOfUnknownClass();
  }
  if (classes[0] == MX_CLASS_edge) {
    // No remaining fault on the edge means that the geometry is there now, and the record goes. If
    // the count cannot be asked, the edge is treated as still faulty.
    int count = 0;
    if (ToMXApi::Edge::CountCheckFaults(entity, DefaultEdgeCheckOptions(), count) ==
            MX_ERROR_none &&
        count == 0) {
      return true;
    }
    std::vector<int> bare;
    EdgeFinsWithoutCurve(entity, bare);
    // Each fin without a curve gets a fault of its own, with the second entity and the point of
    // the old one. Two bare fins thus give three replacements, the edge's own fault last.
    for (const int fin : bare) {
      replacements.push_back(
          {MX_FAULT_missing_geometry, fin, record.fault.entity2, record.fault.point});
    }
    // Returning true removes the record, so the edge's fault has to be handed back to survive; it
    // returns to the list as unchanged.
    replacements.push_back(record.fault);
    return true;
  }
  return DropsChangedMissingGeometry();
}

// The faults of the edges at a vertex, appended.
void RecheckEdgesAtVertex(MX_VERTEX_t vertex, std::vector<FaultRecord>& replacements) {
  std::vector<int> edges;
  ToMXApi::Vertex::AskOrientedEdgesVector(vertex, edges);
  std::vector<FaultRecord> faults;
  for (const int edge : edges) {
    ToMXApi::Edge::CheckFaults(edge, DefaultEdgeCheckOptions(), faults);
    AddAll(replacements, faults);
  }
}

// The faults of a fin's own curve, appended, and then in `faults` those of its edge.
void RecheckFin(MX_FIN_t fin, std::vector<FaultRecord>& replacements,
                std::vector<FaultRecord>& faults) {
  MX_EDGE_t edge = MX_ENTITY_null;
  MX_CURVE_t curve = MX_ENTITY_null;
  ToMXApi::Fin::AskEdge(fin, edge);
  ToMXApi::Fin::AskCurve(fin, curve);
  const int least = kGeomCheckFaultLimit;
  if (curve != MX_ENTITY_null) {
    // The one limit serves both as the optional argument and as the plain one.
    CheckFinCurve(fin, curve, &least, least, faults, nullptr, false);
    AddAll(replacements, faults);
  }
  ToMXApi::Edge::CheckFaults(edge, FinEdgeCheckOptions(), faults);
}

// The faults of one entity of a changed record. `part` is the part or body last noted; a query
// that fails notes nothing.
void RecheckEntity(MX_ENTITY_t entity, std::vector<FaultRecord>& replacements, MX_PART_t& part) {
  const auto note = [&part](auto ask, MX_ENTITY_t of) {
    MX_PART_t found = MX_ENTITY_null;
    if (ask(of, found) == MX_ERROR_none && found != MX_ENTITY_null) part = found;
  };
  std::vector<FaultRecord> faults;
  bool isTopol = false, isGeom = false;
  MX_CLASS_t entityClass = MX_CLASS_none;
  if (ToMXApi::Common::IsTopol(entity, isTopol) == MX_ERROR_none && isTopol &&
      ToMXApi::Common::AskEntityClass(entity, entityClass) == MX_ERROR_none) {
    switch (entityClass) {
      case MX_CLASS_vertex:
        RecheckEdgesAtVertex(entity, replacements);
        note(ToMXApi::Vertex::AskBody, entity);
        return;
      case MX_CLASS_edge:
        ToMXApi::Edge::CheckFaults(entity, ReportEdgeCheckOptions(), faults);
        note(ToMXApi::Edge::AskBody, entity);
        break;
      case MX_CLASS_loop:
      case MX_CLASS_face: {
        MX_FACE_t face = entity;
        // For a loop, `face` starts as the loop's own tag and is valid only once AskFace has
        // succeeded.
        if (entityClass == MX_CLASS_loop && ToMXApi::Loop::AskFace(entity, face) != MX_ERROR_none)
          return;
        CheckFaceForReport(face, faults);
        note(ToMXApi::Face::AskBody, face);
        break;
      }
      case MX_CLASS_fin: RecheckFin(entity, replacements, faults); break;
      default: return;
    }
  } else if (ToMXApi::Common::IsGeom(entity, isGeom) == MX_ERROR_none && isGeom) {
    ToMXApi::Geom::CheckFaults(entity, faults, kGeomCheckFaultLimit);
    note(ToMXApi::Geom::AskPart, entity);
  }
  AddAll(replacements, faults);
}

int ReportState(const MND_inspect_fault_t& fault) { return fault.state; }

// The one record of the report, from the faults in their order.
void AddReportRecord(const UnfixedFaultList& faults) {
  std::vector<int> states;
  std::vector<std::vector<double>> doubles;
  std::vector<std::vector<int>> entities;
  for (const UnfixedFault& unfixed : faults) {
    MND_inspect_fault_t converted{};
    MakeInspectFault(converted, unfixed.fault);
    states.push_back(ReportState(converted));
    std::vector<double>& values = doubles.emplace_back();
    std::vector<int>& tags = entities.emplace_back();
    for (const MND_inspect_fault_entity_t* entity :
         {&converted.entity1, &converted.entity2, &converted.entity3}) {
      // Skipped in both lists at once, which keeps tags and doubles in step.
      if (entity->entity == MX_ENTITY_null) continue;
      const auto& [x, y, z] = entity->position;
      const auto& [umin, vmin, umax, vmax] = entity->param_box;
      values.insert(values.end(), {x, y, z, umin, vmin, umax, vmax});
      tags.push_back(entity->entity);
    }
  }
  // These lists point into the vectors filled above, so they are built once those have stopped
  // growing, and the vectors must live until the record has been added.
  std::vector<MX_REPORT_ints_t> intLists, entityLists;
  std::vector<MX_REPORT_doubles_t> doubleLists;
  if (!faults.empty()) intLists.push_back({states.data(), static_cast<int>(states.size())});
  for (std::size_t i = 0; i < doubles.size(); ++i) {
    doubleLists.push_back({doubles[i].data(), static_cast<int>(doubles[i].size())});
    entityLists.push_back({entities[i].data(), static_cast<int>(entities[i].size())});
  }
  MX_REPORT_record_t record{};
  InitReportRecord(record);
  record.type =
      faults.empty() ? MND_REPORT_record_no_unfixed_faults : MND_REPORT_record_unfixed_faults;
  record.n_int_lists = static_cast<int>(intLists.size());
  record.int_lists = intLists.empty() ? nullptr : intLists.data();
  record.n_double_lists = static_cast<int>(doubleLists.size());
  record.double_lists = doubleLists.empty() ? nullptr : doubleLists.data();
  record.n_entity_lists = static_cast<int>(entityLists.size());
  record.entity_lists = entityLists.empty() ? nullptr : entityLists.data();
  const MX_REPORT_t report = TryOrElse([] { return GetCurrentReportHolder(); },
                                       [] { return static_cast<MX_REPORT_t>(MX_REPORT_null); });
  // With no report to write to, the record is dropped silently.
  if (report != MX_REPORT_null) AddRecordToLibraryReport(report, record);
}

}  // namespace

// Decides whether a listed fault still holds. False keeps the record; true tells the caller to
// erase it and append `replacements`, which may be empty. A record counts as changed if its flag
// was set before or if one of the entities it names no longer exists.
bool RefreshUnfixedFault(UnfixedFault& record, std::vector<FaultRecord>& replacements) {
  // Tested before the entities are looked up, so a record that becomes changed only through a
  // vanished entity takes the general path below.
  if (record.flag && record.fault.token == MX_FAULT_missing_geometry) {
    return RefreshMissingGeometry(record, replacements);
  }
  std::vector<MX_ENTITY_t> candidates;
  // `data` is treated as a third entity tag, with 0 for none.
  for (const MX_ENTITY_t tag : {record.fault.entity1, record.fault.entity2, record.data}) {
    if (tag == MX_ENTITY_null) continue;
    if (ToMXApi::Common::EntityExists(tag)) {
      candidates.push_back(tag);
    } else {
      record.flag = true;
    }
  }
  // All named entities exist and nothing has marked the record, so there is no need to check
  // again.
  if (!record.flag) return false;
  std::vector<FaultRecord> faults;
  // RecheckEntity looks at one entity at a time, so the clash between the two faces has to be
  // asked for here.
  if (record.fault.token == MX_FAULT_faces_clash) {
    const MX_FACE_check_pair_o_t options{.o_t_version = 1, .max_faults = kFacePairFaultLimit};
    ToMXApi::Face::CheckPairFaults(record.fault.entity1, record.fault.entity2, options, faults,
                                   false);
    AddAll(replacements, faults);
  }
  MX_PART_t part = MX_ENTITY_null;
  for (const MX_ENTITY_t candidate : candidates) RecheckEntity(candidate, replacements, part);
  std::vector<int> construction;
  // Faults whose first entity is among the geometry that AskPartGeoms lists for the part are left
  // out. The filter covers the replacements from all candidates, but uses just the part noted
  // last, and without a part it does not run.
  if (part != MX_ENTITY_null && ToMXApi::Body::AskPartGeoms(part, construction) == MX_ERROR_none) {
    std::erase_if(replacements, [&](const FaultRecord& fault) {
      return std::ranges::find(construction, fault.entity1) != construction.end();
    });
  }
  return true;
}

// A self-intersection found on a trimmed curve is moved to its basis curve, so the report names
// the underlying curve. If the basis cannot be asked, the trimmed curve stays named.
int CheckEdgeForReport(MX_EDGE_t edge, std::vector<FaultRecord>& faults) {
  if (const int code = ToMXApi::Edge::CheckFaults(edge, ReportEdgeCheckOptions(), faults)) {
    return code;
  }
  for (FaultRecord& fault : faults) {
    if (fault.token != MX_FAULT_self_intersection ||
        ToMXApi::Common::AskEntityClass(fault.entity1) != MX_CLASS_trcurve) {
      continue;
    }
    MX_CURVE_t basis = MX_ENTITY_null;
    MX_INTERVAL_t interval{};
    if (ToMXApi::Common::AskTRCurve(fault.entity1, basis, interval) == MX_ERROR_none)
      fault.entity1 = basis;
  }
  return MX_ERROR_none;
}

// Replaces faults that only point at an edge or a fin by the faults found there, and puts these
// first. If the check gives some fault X and then an unsound edge, `faults` gets the faults of all
// the face's edges, then X. When the edges show no fault of their own, the unsound-edge fault
// leaves no trace. Repeats are possible here; AppendUnlessKnown sorts them out later.
void CheckFaceForReport(MX_FACE_t face, std::vector<FaultRecord>& faults) {
  MX_FACE_check_o_t options = InspectFaceCheckOptions(kFaceFaultLimit, true);
  options.fit = MX_CHECK_fit_all;
  options.behaviour = MX_CHECK_behaviour_to_27_0;
  std::vector<FaultRecord> found;
  ToMXApi::Face::CheckFaults(face, options, found);
  std::vector<FaultRecord> behind, kept, ofEdge;
  for (const FaultRecord& fault : found) {
    if (fault.token == MX_FAULT_unsound_edge) {
      std::vector<int> edges;
      ToMXApi::Face::AskEdgesVector(face, edges);
      for (const int edge : edges) {
        ToMXApi::Edge::CheckFaults(edge, DefaultEdgeCheckOptions(), ofEdge);
        AddAll(behind, ofEdge);
      }
    } else if (fault.token == MX_FAULT_not_g1 && fault.entity2 != MX_ENTITY_null) {
      // The faults of the curves stand in for the fault of continuity; one without a second entity
      // is kept as it is.
      for (const int fin : FinsOuterLoopFirst(face)) CheckFinCurveAsGeometry(fin, behind);
    } else {
      kept.push_back(fault);
    }
  }
  faults = std::move(behind);
  AddAll(faults, kept);
}

// Appends to `fins` and stops at the first failed query, so on an error the fins found up to then
// remain in it.
int EdgeFinsWithoutCurve(MX_EDGE_t edge, std::vector<int>& fins) {
  std::vector<int> all;
  if (const int code = ToMXApi::Edge::AskFinsVector(edge, all)) return code;
  for (const int fin : all) {
    MX_CURVE_t curve = MX_ENTITY_null;
    if (const int code = ToMXApi::Fin::AskCurve(fin, curve)) return code;
    if (curve == MX_ENTITY_null) fins.push_back(fin);
  }
  return MX_ERROR_none;
}

// First settles the faults already listed, then adds those of the tracked entities, so a fault
// known from the list is not added twice. A record is added even when no fault is left.
void ReportBodyFaults() {
  UnfixedFaultList& faults = ThreadUnfixedFaults();
  std::vector<FaultRecord> replacements;
  // The list grows while it is walked, so iterators have to survive an append. Replacements go in
  // as unchanged, and one that the walk still meets stays as long as the entities it names exist.
  for (auto it = faults.begin(); it != faults.end();) {
    replacements.clear();
    if (!RefreshUnfixedFault(*it, replacements)) {
      ++it;
      continue;
    }
    // `it` must move on before the appends, and the record must be gone by then, or a replacement
    // equal to it would count as known and be lost.
    it = faults.erase(it);
    for (const FaultRecord& replacement : replacements) AppendUnlessKnown(replacement);
  }
  std::set<int>& tracked = ThreadTrackedEntities();
  std::vector<FaultRecord> found;
  for (const int entity : tracked) {
    // An entity may have been deleted since it was tracked.
    if (!ToMXApi::Common::EntityExists(entity)) continue;
    found.clear();
    // Only edges and faces are checked; other tracked classes leave `found` empty.
    switch (ToMXApi::Common::AskEntityClass(entity)) {
      case MX_CLASS_edge: CheckEdgeForReport(entity, found); break;
      case MX_CLASS_face: CheckFaceForReport(entity, found); break;
      default: break;
    }
    for (const FaultRecord& fault : found) AppendUnlessKnown(fault);
  }
  tracked.clear();
  // The record is made from the list, so the list can be emptied only afterwards.
  AddReportRecord(faults);
  faults.clear();
}

// The entity itself is tracked but not collected. For a face with edges E1 and E2, a following
// drop clears the edges and what hangs on them, while the face stays tracked and is checked at the
// end.
void CollectEntityForReport(MX_TOPOL_t entity) {
  ThreadTrackedEntities().insert(entity);
  // Without this, a drop would also clear entities gathered for an earlier one.
  CollectedEntities().clear();
  MX_CLASS_t entityClass = MX_CLASS_none;
  if (ToMXApi::Common::AskEntityClass(entity, entityClass) != MX_ERROR_none) return;
  switch (entityClass) {
    case MX_CLASS_edge: CollectEdgeSubEntities(entity); break;
    case MX_CLASS_face: CollectFaceSubEntities(entity); break;
    case MX_CLASS_fin: CollectFinCurve(entity); break;
    default: break;
  }
}

// Gathers the edge's curve, vertices, fins and the curves of the fins, but not the edge. Each
// query stands alone, so one that fails leaves out its own part only.
void CollectEdgeSubEntities(MX_EDGE_t edge) {
  std::vector<int>& collected = CollectedEntities();
  MX_CURVE_t curve = MX_ENTITY_null;
  if (ToMXApi::Edge::AskCurveOfGeometry(edge, curve) == MX_ERROR_none && curve != MX_ENTITY_null) {
    collected.push_back(curve);
  }
  std::vector<int> vertices, fins;
  if (ToMXApi::Edge::AskVerticesVector(edge, vertices) == MX_ERROR_none)
    AddAll(collected, vertices);
  if (ToMXApi::Edge::AskFinsVector(edge, fins) == MX_ERROR_none) {
    AddAll(collected, fins);
    for (const int fin : fins) CollectFinCurve(fin);
  }
}

void CollectFaceSubEntities(MX_FACE_t face) {
  std::vector<int>& collected = CollectedEntities();
  MX_SURF_t surf = MX_ENTITY_null;
  // The surface may be null here; DropFaultsOfCollectedEntities skips null tags.
  if (ToMXApi::Face::AskSurf(face, surf) == MX_ERROR_none) collected.push_back(surf);
  std::vector<int> edges;
  if (ToMXApi::Face::AskEdgesVector(face, edges) != MX_ERROR_none) return;
  AddAll(collected, edges);
  // A vertex shared by two edges is collected twice, which does no harm, as the second drop finds
  // nothing left to remove.
  for (const int edge : edges) CollectEdgeSubEntities(edge);
}

void CollectFinCurve(MX_FIN_t fin) {
  MX_CURVE_t curve = MX_ENTITY_null;
  if (ToMXApi::Fin::AskCurve(fin, curve) == MX_ERROR_none && curve != MX_ENTITY_null) {
    CollectedEntities().push_back(curve);
  }
}

// Untracks the collected entities and removes the faults that name them, then empties the
// collection so that a second call does nothing.
void DropFaultsOfCollectedEntities() {
  std::set<int>& tracked = ThreadTrackedEntities();
  UnfixedFaultList& faults = ThreadUnfixedFaults();
  for (const int tag : CollectedEntities()) {
    if (tag == MX_ENTITY_null) continue;
    tracked.erase(tag);
    faults.EraseNaming(tag);
  }
  CollectedEntities().clear();
}

}  // namespace mendrix
