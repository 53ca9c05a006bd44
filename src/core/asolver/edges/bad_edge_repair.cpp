/*
 * Repairs a list of edges in three passes: first each edge's curve, then vertices, then remaining
 * tolerances and nominal curves. In the first pass an edge is classified and selected; one with
 * its own precision goes to the kernel's repair, and an edge not settled there is rebuilt from a
 * surface intersection or a line laid on a cylinder. EdgeState carries the findings between these
 * steps, and KernelRoute may rewrite its flags before CurveRoute reads them, so the order is
 * fixed. Edges removed on the way collect in the repair object and become tracking records before
 * the second pass starts. The later passes ask for faults afresh, so they act on what the earlier
 * ones left.
 */
#include "core/asolver/edges/bad_edge_repair.h"

#include <algorithm>
#include <array>

#include <vormel/attach.h>
#include <vormel/errors.h>
#include <vormel/faults.h>
#include <vormel/topology.h>

#include "api/version.h"
#include "core/asolver/edges/bad_edge_curve.h"
#include "core/asolver/edges/bad_edge_preparation.h"
#include "core/asolver/edges/boundary_contacts.h"
#include "core/asolver/edges/edge_record.h"
#include "core/asolver/edges/line_on_cylinder.h"
#include "core/asolver/edges/tangential_meeting.h"
#include "core/healutil/merging/short_edges_at_vertex.h"
#include "core/healutil/precision/edge_check_faults.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "core/healutil/queries/edge_length.h"
#include "core/util/topology/construction.h"
#include "core/util/topology/edge_matching.h"
#include "kernel/body/topology.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/attach.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/queries.h"
#include "kernel/geom/ownership.h"
#include "kernel/kernel_result.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/intersection.h"
#include "kernel/topol/edits.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/position.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

// A tolerant edge whose kernel repair failed takes the curve route only when bad; a kernel repair
// is followed by a check of the curve; a filtered intersection keeps what is left.
bool RechecksKernelRepairs(int version) { return IsVersionAtLeast(version, Release(15, 1, 0)); }
// Before 16.0 useKind stays false even when every face is analytic.
bool PassesRepairKind(int version) { return IsVersionAtLeast(version, Release(16, 0, 0)); }
// From 26.0 an edge that already has an elementary curve can still be tested for a tangential
// meeting, provided the options list it.
bool UsesElementaryEdgeSet(int version) { return IsVersionAtLeast(version, Release(26, 0, 0)); }
// From 27.0 the vertex pass also treats vertices that touch on a short edge; before, it treats
// just those off their curve.
bool RepairsShortEdgeVertices(int version) { return IsVersionAtLeast(version, Release(27, 0, 0)); }
bool VerifiesElementaryMeetings(int version) {
  return IsVersionAtLeast(version, Release(37, 1, 0));
}
// Curves off their faces get a precision of their own, and forced intersections keep curves that
// are not elementary when the faces did not pass the meeting test.
bool TightensCurvesOffFaces(int version) { return IsVersionAtLeast(version, Release(38, 0, 4)); }

// Classify gives this to an edge whose curve is off its faces. The edge then counts as one with
// its own precision and meets the kernel's repair first.
constexpr double kOffFacesPrecision = 5e-7;
constexpr double kVertexRepairTolerance = 0.0001;

// Deletes just an unused surface, so the scope may end with an installed curve still resting on
// it.
void DeleteAuxiliarySurf(MX_ENTITY_t surf) { Geom::DeleteIfUnused(surf); }
// A surface made to intersect with an edge's only face; kept while an installed curve is built on
// it.
using ScopedAuxiliarySurf = ScopedTag<DeleteAuxiliarySurf>;

// What one edge is, as the steps find out.
struct EdgeState {
  MX_EDGE_t edge = MX_ENTITY_null;
  BadEdgeFlags flags;
  bool kind = false;  // every face lies on an analytic surface
  bool mixed = false;
  bool offFaces = false;
  // The precision for a curve off its faces was attempted; flags.ownPrecision tells whether the
  // kernel took it.
  bool precisionSet = false;
  // Listed in options.elementaryEdges; looked up just for an exact edge between analytic faces,
  // and false otherwise.
  bool inSet = false;
  // Stays false without a test for an elementary edge that is not in the set.
  bool analyticMeeting = false;
  // Handed to FixEdgeCheckFaults; also true once the precision for a curve off its faces has been
  // set.
  bool useKind = false;
};

class BadEdgeRepair {
 public:
  BadEdgeRepair(int version, const BadEdgeRepairOptions& options)
      : version_(version), options_(options) {}

  void RepairEdge(MX_EDGE_t edge);
  int FillTracking(MX_TOPOL_track_r_t& tracking) const;

 private:
  void Classify(EdgeState& state) const;
  // Takes the state by non-const reference because it also decides flags.forced, which the later
  // steps rely on.
  bool IsSelected(EdgeState& state) const;
  // Whether the edge goes on to the curve route.
  bool KernelRoute(EdgeState& state) const;
  void CurveRoute(const EdgeState& state);
  // Intersects and filters; false when the edge ends.
  bool Intersect(const EdgeState& state, MX_SURF_t first, MX_SURF_t second,
                 std::vector<int>& candidates) const;
  void RemoveRedundant(MX_EDGE_t edge, const std::vector<int>& faces);

  int version_;
  // Held by reference, so the options must outlive this object.
  const BadEdgeRepairOptions& options_;
  std::vector<RemovedEdgeRecord> removed_;
};

// The order matters: ownPrecision decides whether the present curve is examined at all, and that
// may in turn set ownPrecision and useKind, which the tests further down read.
void BadEdgeRepair::Classify(EdgeState& state) const {
  const MX_EDGE_t edge = state.edge;
  ASolverEdgeRecord record(edge);
  record.ClearChecked();
  state.flags.ownPrecision = EdgeHasOwnPrecision(edge);
  state.flags.bad = record.IsBad();
  state.kind = record.AskRepairKind() != 0;
  state.mixed = IsEdgeBetweenAnalyticAndOther(edge);
  state.useKind = state.kind && PassesRepairKind(version_);
  if (!state.flags.ownPrecision) {
    // Not asked for an edge with its own precision, whose elementary flag therefore stays false;
    // between analytic faces such an edge always gets the meeting test below.
    PrepareBadEdge(edge, state.flags.elementary, state.offFaces);
    if (state.offFaces && TightensCurvesOffFaces(version_)) {
      // Recorded before the kernel answers, so the edge can be selected even when setting the
      // precision fails.
      state.precisionSet = true;
      if (Edge::SetPrecision(edge, kOffFacesPrecision, false) == MX_ERROR_none) {
        state.flags.ownPrecision = true;
        state.useKind = true;
      }
    }
  }
  const std::set<int>* set = options_.elementaryEdges;
  if (!state.flags.ownPrecision && state.kind && UsesElementaryEdgeSet(version_) && set &&
      !set->empty()) {
    state.inSet = set->contains(edge);
  }
  // An elementary curve normally needs no new one, so such an edge is tested just when the set
  // names it.
  if (state.kind && (!state.flags.elementary || state.inSet)) {
    const bool verify = state.flags.elementary && VerifiesElementaryMeetings(version_);
    state.analyticMeeting = TestTangentialAnalyticMeeting(version_, edge, verify);
  }
}

bool BadEdgeRepair::IsSelected(EdgeState& state) const {
  BadEdgeFlags& flags = state.flags;
  // Forcing applies to an edge that is neither tolerant nor bad, and just when reshapeAnalytic is
  // on. It needs an analytic meeting, or a precision that was tried and refused; one that took has
  // set ownPrecision and leaves the choice to the tests below.
  flags.forced = options_.reshapeAnalytic && !flags.ownPrecision && !flags.bad &&
                 (state.analyticMeeting || state.precisionSet);
  if (flags.forced) return true;
  if (!flags.ownPrecision && !flags.bad) return false;
  // From here the edge is tolerant or bad. Without anyBadEdge or precisionSet, a mixed edge passes
  // when it is bad but not tolerant, and any other edge passes when all its faces are analytic.
  return options_.anyBadEdge || state.precisionSet ||
         (state.mixed ? !flags.ownPrecision : state.kind);
}

// An edge without its own precision goes straight to the curve route. For the others the kernel's
// repair comes first, and true is returned if it failed or left a curve that should still become
// elementary.
bool BadEdgeRepair::KernelRoute(EdgeState& state) const {
  BadEdgeFlags& flags = state.flags;
  if (!flags.ownPrecision) return true;
  const MX_EDGE_t edge = state.edge;
  // The kernel's reset that makes a tolerant edge exact answers for the edge alone: its new curve
  // can cross the fin of a tolerant neighbour just outside their vertex, where the two meet at a
  // shallow angle. Such a repair is undone, as one that failed.
  const bool repaired = RepairUnlessFacesCross(
      edge, [&] { return FixEdgeCheckFaults(edge, state.useKind, options_.tolerance, version_); });
  if (!repaired) {
    // From 15.1 a tolerant edge that is not bad keeps its present state after a failed repair;
    // before, it went on regardless.
    return !RechecksKernelRepairs(version_) || flags.bad;
  }
  // The repair also answers true for an edge that still has faults: only the kernel's check
  // tells.
  std::vector<FaultRecord> faults;
  if (Edge::CheckFaultsByVersion2(edge, faults) == MX_ERROR_none && faults.empty())
    MarkEdgeHealed(edge);
  if (!RechecksKernelRepairs(version_) || !state.analyticMeeting || !options_.reshapeAnalytic)
    return false;
  MX_CURVE_t curve = MX_ENTITY_null;
  bool elementary = false;
  // A curve that is already a line, circle or ellipse is what the forced route would look for, so
  // the edge is finished.
  if (Edge::AskCurve(edge, curve) == MX_ERROR_none &&
      Curve::IsElementary(curve, elementary) == MX_ERROR_none && elementary) {
    return false;
  }
  // The repaired edge goes on as an exact, sound one that is given a new curve by choice. Clearing
  // ownPrecision makes the candidate its curve and not its nominal curve; setting forced makes
  // Intersect filter the candidates.
  flags.forced = true;
  flags.ownPrecision = false;
  flags.bad = false;
  return true;
}

void BadEdgeRepair::RemoveRedundant(MX_EDGE_t edge, const std::vector<int>& faces) {
  Edge::VertexPair vertices{};
  // Asked before the deletion, after which the edge may no longer exist.
  Edge::AskVertices(edge, vertices);
  Topol::DeleteRedundant(edge);
  RecordRemovedEdge(edge, vertices, faces, removed_);
}

// A forced edge already has a usable curve, so just candidates that improve on it are kept:
// elementary ones, or from 38.0.4 any whose class can be asked if the meeting test was not passed.
// For other edges the whole intersection is handed on.
bool BadEdgeRepair::Intersect(const EdgeState& state, MX_SURF_t first, MX_SURF_t second,
                              std::vector<int>& candidates) const {
  if (Surf::IntersectSurfsVector(first, second, candidates) != MX_ERROR_none) return false;
  if (!state.flags.forced) return true;
  bool deletedAny = false;
  std::vector<int> kept;
  for (const MX_CURVE_t curve : candidates) {
    MX_CLASS_t curveClass = MX_CLASS_none;
    const bool asked = Common::AskEntityClass(curve, curveClass) == MX_ERROR_none;
    const bool elementary = curveClass == MX_CLASS_line || curveClass == MX_CLASS_circle ||
                            curveClass == MX_CLASS_ellipse;
    const bool keep =
        asked && (elementary || (TightensCurvesOffFaces(version_) && !state.analyticMeeting));
    if (keep) {
      kept.push_back(curve);
    } else {
      // The intersection made these curves for this edge, so a rejected one is deleted here; the
      // kept ones go on to ReplaceBadEdgeCurve.
      Common::DeleteEntity(curve);
      deletedAny = true;
    }
  }
  candidates = std::move(kept);
  if (candidates.empty()) return false;
  // Before 15.1 one rejected curve spoils the whole intersection: of a line and a B-curve the line
  // is deleted too, and the edge ends here. Later the line alone goes on.
  if (!RechecksKernelRepairs(version_) && deletedAny) {
    Common::DeleteExistingEntities(candidates);
    candidates.clear();
    return false;
  }
  return true;
}

// Handles edges with one or two faces and leaves others untouched. Each branch either ends the
// edge or fills `candidates` for the single installation at the end.
void BadEdgeRepair::CurveRoute(const EdgeState& state) {
  const MX_EDGE_t edge = state.edge;
  std::vector<int> faces;
  MX_EDGE_type_t type{};
  if (Edge::AskFacesVector(edge, faces) != MX_ERROR_none ||
      Edge::AskType(edge, type) != MX_ERROR_none) {
    return;
  }
  MX_CURVE_t curve = MX_ENTITY_null;
  if (Edge::AskCurve(edge, curve) != MX_ERROR_none) curve = MX_ENTITY_null;
  std::vector<int> candidates;
  // Declared at this level so that it outlives ReplaceBadEdgeCurve; released earlier, the surface
  // would not yet be in use by an installed curve.
  ScopedAuxiliarySurf auxiliary;
  MX_SURF_t first = MX_ENTITY_null, second = MX_ENTITY_null;
  // A straight edge on a cylinder is laid onto it, rather than cut from an intersection.
  const auto laidOnCylinder = [&] {
    // When the edge gives no interval, the projection is still tried, with a zeroed one.
    MX_INTERVAL_t interval{};
    if (Edge::FindInterval(edge, interval) != MX_ERROR_none) interval = {};
    return curve != MX_ENTITY_null &&
           project_line_on_cyl(first, curve, interval, version_, candidates) == MX_ERROR_none;
  };
  if (faces.size() == 1) {
    if (options_.mergeEdges && type.fins == MX_EDGE_fins_manifold) {
      Edge::VertexPair vertices{};
      Edge::AskVertices(edge, vertices);
      Topol::DeleteRedundant(edge);
      // The kernel may decline to remove the edge. Its tag then still exists and the repair goes
      // on as for an unmerged edge.
      if (!Common::EntityExists(edge)) {
        RecordRemovedEdge(edge, vertices, faces, removed_);
        return;
      }
    }
    if (Face::AskSurf(faces[0], first) != MX_ERROR_none) first = MX_ENTITY_null;
    if (!laidOnCylinder()) {
      // One face offers just one surface to intersect, so a second is made through the edge. If
      // that fails, a bad edge at least has its precision set and reset.
      if (MakeSurfaceThroughEdgeAlongDirection(edge, auxiliary.Out()) != MX_ERROR_none) {
        if (state.flags.bad) SetAndResetEdgePrecision(edge);
        return;
      }
      if (first == MX_ENTITY_null) return;
      second = auxiliary.Get();
      if (!Intersect(state, first, second, candidates)) return;
    }
  } else if (faces.size() == 2) {
    if (Face::AskSurf(faces[0], first) != MX_ERROR_none) first = MX_ENTITY_null;
    if (Face::AskSurf(faces[1], second) != MX_ERROR_none) second = MX_ENTITY_null;
    if (first == MX_ENTITY_null || second == MX_ENTITY_null) return;
    // Both faces share one surface, so the edge separates nothing geometrically and is removed
    // when merging is wanted.
    if (first == second && options_.mergeEdges) {
      RemoveRedundant(edge, {});
      return;
    }
    // Intersecting a surface with itself gives no curve to use, so a second one is made unless the
    // line could be laid on the cylinder. The test order keeps laidOnCylinder from running for two
    // different surfaces.
    if (first == second && !laidOnCylinder()) {
      if (MakeSurfaceThroughEdgeAlongDirection(edge, auxiliary.Out()) != MX_ERROR_none) return;
      second = auxiliary.Get();
    }
    // Candidates already laid on the cylinder are installed as they are; intersecting as well
    // would overwrite them.
    if (candidates.empty() && !Intersect(state, first, second, candidates)) return;
  } else {
    return;
  }
  ReplaceBadEdgeCurve(edge, candidates, state.flags, options_.tolerance, version_);
}

void BadEdgeRepair::RepairEdge(MX_EDGE_t edge) {
  EdgeState state{.edge = edge};
  Classify(state);
  if (!IsSelected(state)) return;
  ASolverEdgeRecord(edge).ClearChecked();
  if (!KernelRoute(state)) return;
  CurveRoute(state);
}

// The result is built in a scoped holder and handed over at the end, so a failed allocation leaves
// the caller with zero records and a null pointer, never a half-filled list.
int BadEdgeRepair::FillTracking(MX_TOPOL_track_r_t& tracking) const {
  tracking.n_track_records = 0;
  tracking.track_records = nullptr;
  if (removed_.empty()) return MX_ERROR_none;
  ScopedTracking result;
  // The records are copied from value-initialised ones, so those not yet filled hold null pointers
  // and zero counts.
  if (const int code = Common::AllocCopy(std::vector<MX_TOPOL_track_record_r_t>(removed_.size()),
                                         result.track_records)) {
    return code;
  }
  result.n_track_records = static_cast<int>(removed_.size());
  for (std::size_t i = 0; i < removed_.size(); ++i) {
    const RemovedEdgeRecord& removed = removed_[i];
    // Originals and classes are extended in step: edge, faces, vertices. An edge lost with one
    // face and two vertices gives four entries in each, and the count set below serves both
    // arrays.
    std::vector<MX_TOPOL_t> originals{removed.edge};
    std::vector<MX_CLASS_t> classes{MX_CLASS_edge};
    originals.insert(originals.end(), removed.faces.begin(), removed.faces.end());
    classes.insert(classes.end(), removed.faces.size(), MX_CLASS_face);
    originals.insert(originals.end(), removed.vertices.begin(), removed.vertices.end());
    classes.insert(classes.end(), removed.vertices.size(), MX_CLASS_vertex);
    MX_TOPOL_track_record_r_t& record = result.track_records[i];
    record.track = MX_TRACK_merged;
    if (const int code = Common::AllocCopy(originals, record.original_topols)) return code;
    if (const int code = Common::AllocCopy(classes, record.original_classes)) return code;
    record.n_original_topols = static_cast<int>(originals.size());
  }
  const MX_TOPOL_track_r_t filled = result.Release();
  tracking.n_track_records = filled.n_track_records;
  tracking.track_records = filled.track_records;
  return MX_ERROR_none;
}

void RepairVerticesOfEdge(int version, MX_EDGE_t edge, double tolerance) {
  std::vector<FaultRecord> faults;
  Edge::CheckFaultsByVersion2(edge, faults);
  for (const FaultRecord& fault : faults) {
    if (fault.token == MX_FAULT_vertex_off_curve) {
      ResetBadEdgeVertexPrecision(version, fault.entity2);
    } else if (fault.token == MX_FAULT_vertices_touch && RepairsShortEdgeVertices(version) &&
               tolerance > AskEdgeLength(edge, false)) {
      Edge::VertexPair vertices{};
      Edge::AskVertices(edge, vertices);
      std::array<double, 2> precisions{};
      for (int i = 0; i < 2; ++i) {
        // A missing vertex, or one whose precision cannot be asked, counts as exact and so fails
        // the test that follows.
        if (vertices[i] == MX_ENTITY_null || Vertex::AskPrecision(vertices[i], precisions[i]))
          precisions[i] = 0.0;
      }
      // Both vertices must be tolerant, or the pair is left alone.
      if (precisions[0] <= kExactPrecision || precisions[1] <= kExactPrecision) continue;
      // With 2e-5 and 5e-5 the second vertex is repaired; on equal values it is the second as
      // well.
      const int larger = precisions[0] > precisions[1] ? 0 : 1;
      RepairVertexPoint(vertices[larger], precisions[larger], 0.0, false);
    }
  }
}

// Gives the edge its nominal curve again, turned to run with it.
void ReattachNominal(MX_EDGE_t edge) {
  MX_CURVE_t nominal = MX_ENTITY_null;
  bool sense = true;
  if (Edge::AskCurveNominalOrCurve(edge, nominal, sense) != MX_ERROR_none ||
      nominal == MX_ENTITY_null || MX_EDGE_detach_curve_nmnl(edge) != MX_ERROR_none) {
    return;
  }
  MX_CURVE_t reversed = MX_ENTITY_null;
  if (!sense) {
    if (Curve::MakeReversed(nominal, reversed) != MX_ERROR_none || reversed == MX_ENTITY_null) {
      Geom::DeleteIfUnused(nominal);
      return;
    }
  }
  const MX_CURVE_t attached = reversed != MX_ENTITY_null ? reversed : nominal;
  if (Edge::AttachCurveNominal(edge, attached, true) != MX_ERROR_none) {
    if (reversed != MX_ENTITY_null) Common::DeleteEntity(reversed);
    Geom::DeleteIfUnused(nominal);
  } else if (reversed != MX_ENTITY_null) {
    // The edge now uses the reversed copy, so the old curve goes unless something else still
    // refers to it.
    Geom::DeleteIfUnused(nominal);
  }
}

void RepairTolerancesOfEdge(MX_EDGE_t edge) {
  std::vector<FaultRecord> faults;
  Edge::CheckFaultsByVersion2(edge, faults);
  for (const FaultRecord& fault : faults) {
    // Vertices still off their curve after the vertex pass are treated here by tolerance.
    if (fault.token == MX_FAULT_vertex_off_curve) {
      RepairEdgeTolerance(fault.entity2, kVertexRepairTolerance, false, true, false);
    } else if (fault.token == MX_FAULT_vertex_off_nominal) {
      ReattachNominal(fault.entity1);
    }
  }
}

}  // namespace

int RepairBadEdges(int version, const std::vector<int>& edges, const BadEdgeRepairOptions& options,
                   MX_TOPOL_track_r_t& tracking) {
  BadEdgeRepair repair(version, options);
  // Each loop finishes for all edges before the next begins, because neighbouring edges share
  // vertices: a vertex should be placed by curves that have all had their repair.
  for (const MX_EDGE_t edge : edges) repair.RepairEdge(edge);
  repair.FillTracking(tracking);
  for (const MX_EDGE_t edge : edges) RepairVerticesOfEdge(version, edge, options.tolerance);
  for (const MX_EDGE_t edge : edges) RepairTolerancesOfEdge(edge);
  return MX_ERROR_none;
}

int HealBadEdges(int version, MX_BODY_t body, bool mergeEdges, double tolerance,
                 MX_TOPOL_track_r_t& tracking) {
  std::vector<int> edges;
  if (const int code = Body::AskEdgesVector(body, edges)) return code;
  // Options not named here keep the defaults of BadEdgeRepairOptions.
  return RepairBadEdges(version, edges, {.mergeEdges = mergeEdges, .tolerance = tolerance},
                        tracking);
}

}  // namespace mendrix
