// Edges whose curve, or the edge itself, contradicts itself: the faults of the curve's own check,
// then a fix by the class of the faulty entity, and last the deletion of a laminar edge.

#include <vector>

#include <vormel/errors.h>
#include <vormel/faults.h>
#include <vormel/geom.h>
#include <vormel/precision.h>

#include "api/scoped_mark.h"
#include "api/trace.h"
#include "api/version.h"
#include "core/bodyheal/edge_fault_remover.h"
#include "core/geomheal/framework/self_heal.h"
#include "core/healutil/precision/edge_precision_lowering.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "core/healutil/queries/edge_geometry.h"
#include "core/healutil/replacement/edge_and_fin_curves.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "core/healutil/tightening/edge_deletion.h"
#include "core/healutil/vertices/curve_convergence.h"
#include "core/inspect/tracked_entity_sets.h"
#include "core/kw/geom.h"
#include "kernel/common/derived_geom.h"
#include "kernel/common/entity.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/curve/users.h"
#include "kernel/edge/category.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/checks.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// What a class query answers before it has an answer.
constexpr MX_CLASS_t kUnknownClass = 500;
// An edge length handed to CollapseShortEdge, and the last argument of ResetEdgePrecision when a
// corrupt edge is tolerant, so a change here moves both.
constexpr double kShortEdgeLength = 1e-8;
constexpr double kStartingPrecision = 1e-6;
// Slack for comparing precisions in RaiseEdgePrecisionStepwise, where repeated multiplication by
// ten need not land exactly on the tolerance.
constexpr double kMargin = 1e-8;
// A reversed trim runs backwards by at least this.
constexpr double kReversedTrim = 1e-11;
// Vertices at most this far apart are one.
constexpr double kSameVertexDistance = 1e-8;
constexpr double kCirclePrecision = 5e-7;
constexpr int kCirclePrecisionSteps = 32;
// A vertex of fewer edges is not worth the box test of its curves.
constexpr int kBoxTestEdgeCount = 8;

// These gates compare the requested version with the release that switched a step on. With
// 31.0.10, for example, RebuildsIntersectionCurves holds while CollapsesAfterGeometryFaults, which
// asks for 31.1.3, does not.
bool ChecksCurveGeometryFirst(int version) { return IsVersionAtLeast(version, Release(29, 0, 0)); }
bool DeletesUnrepairedLaminarEdges(int version) {
  return IsVersionAtLeast(version, Release(38, 1, 1));
}
bool CollapsesAfterGeometryFaults(int version) {
  return IsVersionAtLeast(version, Release(31, 1, 3));
}
bool SplitsByCurrentRules(int version) { return IsVersionAtLeast(version, Release(34, 1, 1)); }
bool RebuildsIntersectionCurves(int version) {
  return IsVersionAtLeast(version, Release(31, 0, 10));
}
bool SetsCirclePrecisions(int version) { return IsVersionAtLeast(version, Release(34, 0, 0)); }
bool HealsBCurves(int version) { return IsVersionAtLeast(version, Release(27, 0, 0)); }
bool FixesEdgesAndPolylines(int version) { return IsVersionAtLeast(version, Release(32, 1, 1)); }
bool RaisesPrecisionStepwise(int version) { return IsVersionAtLeast(version, Release(30, 1, 4)); }
bool MergesVerticesOfEmptyInterval(int version) {
  return IsVersionAtLeast(version, Release(30, 1, 4));
}
bool TakesFinReplacementAsFix(int version) { return IsVersionAtLeast(version, Release(29, 0, 0)); }
bool RemembersUnrepairedVertices(int version) {
  return IsVersionAtLeast(version, Release(38, 1, 0));
}

// What the ReplaceTrimmedCurveByBasis modes put the basis on.
constexpr int kBasisOnEdge = 0;
constexpr int kBasisAsNominal = 1;
constexpr int kBasisOnFin = 2;

// The test relies on the numeric order of the fault tokens: everything from the first to the last
// named token passes, both ends included. A token inside that range without a case in
// FixCurveGeomFaults ends in its default branch.
bool IsGeometryFaultWithFix(MX_FAULT_t token) {
  return Geom::IsCheckFaultToken(token) && token >= MX_FAULT_spcurve_outside_surface &&
         token <= MX_FAULT_trim_ends_disagree;
}

// The SP-curve that the current fault names, itself or as the basis of a trimmed curve, which
// then becomes the faulty entity. False for any other curve.
bool TakeFaultySPCurve(FaultRecord& fault, MX_SPCURVE_t& spcurve) {
  // On false neither argument has been changed. On true fault.entity1 and spcurve are the same
  // SP-curve.
  MX_CLASS_t entityClass = kUnknownClass;
  if (Common::AskEntityClass(fault.entity1, entityClass) != MX_ERROR_none) return false;
  if (entityClass == MX_CLASS_trcurve) {
    MX_CURVE_t basis = MX_ENTITY_null;
    MX_INTERVAL_t interval{};
    MX_CLASS_t basisClass = kUnknownClass;
    if (Common::AskTRCurve(fault.entity1, basis, interval) != MX_ERROR_none ||
        Common::AskEntityClass(basis, basisClass) != MX_ERROR_none ||
        basisClass != MX_CLASS_spcurve)
      return false;
    // Callers pass currentFault_, and the clip and heal steps read their curve from there, so
    // without this step they would be given the trimmed curve instead of its basis.
    fault.entity1 = basis;
  } else if (entityClass != MX_CLASS_spcurve) {
    return false;
  }
  spcurve = fault.entity1;
  return true;
}

}  // namespace

// Tries run from the narrowest change to the most drastic: repairs by geometry fault, collapse of
// a short edge, repair by the class of the faulty entity, and deletion of the edge. The first
// success ends the method. The geometry step may already have moved currentFault_.entity1 to a
// basis or a new curve, which is why the class is asked afresh below.
bool RemoveEdgeErrors::FixCorruptCurve() {
  if (ChecksCurveGeometryFirst(version_) && FixCurveGeomFaults()) return true;

  bool twoVertices = false;
  // If this query fails, both the collapse and the repair by class are skipped, and just the
  // laminar deletion remains.
  if (Edge::IsFinsType3650(edge_, twoVertices) == MX_ERROR_none) {
    if (!twoVertices && CollapseShortEdge(edge_, kShortEdgeLength)) return true;
    MX_CLASS_t entityClass = kUnknownClass;
    if (Common::AskEntityClass(currentFault_.entity1, entityClass) == MX_ERROR_none) {
      bool fixed = false;
      if (entityClass == MX_CLASS_edge)
        // The edge's fix counts only where it repaired something: a fix that was not tried, or
        // that left the corrupt state, is no fix.
        fixed = CountsAsFixed(FixCorruptEdgeEntity());
      else if (entityClass == MX_CLASS_trcurve)
        fixed = FixCorruptTrimmedCurve();
      else
        fixed = FixCorruptGeometry();
      if (fixed) return true;
    }
  }

  // Reached when no repair above succeeded. The deletion takes the whole edge away, so it has to
  // stay behind the repairs that keep it.
  bool laminar = false;
  if (DeletesUnrepairedLaminarEdges(version_) && Edge::IsLaminar(edge_, laminar) == MX_ERROR_none &&
      laminar && DeleteEdge(edge_, {.withMark = true, .optimiseVertices = true}))
    return true;
  return false;
}

bool RemoveEdgeErrors::FixCurveGeomFaults() {
  std::vector<FaultRecord> faults;
  // The list is taken once, before any repair. A listed fault supplies just its token to choose
  // the branch; the repairs themselves work on currentFault_.
  if (Geom::CheckFaults(currentFault_.entity1, faults, kGeomCheckFaultLimit) != MX_ERROR_none ||
      faults.empty())
    return false;

  bool fixed = false;
  for (const FaultRecord& fault : faults) {
    if (!IsGeometryFaultWithFix(fault.token)) continue;
    MX_SPCURVE_t spcurve = MX_ENTITY_null;
    switch (fault.token) {
      // TakeFaultySPCurve is called here for its effect on currentFault_, which
      // ClipSPCurveToSurfaceBox reads; the local spcurve is not used further.
      case MX_FAULT_spcurve_outside_surface:
        fixed =
            TakeFaultySPCurve(currentFault_, spcurve) && CountsAsFixed(ClipSPCurveToSurfaceBox());
        break;
      // Both tokens of a pair get the same split; the pairs differ in the continuity at which the
      // fin's curve is cut, G1 here and C1 below.
      case MX_FAULT_spcurve_not_g1:
      case MX_FAULT_spcurve_not_g1_2: fixed = SplitFinOfSPCurve(MX_CONTINUITY_g1); break;
      case MX_FAULT_spcurve_not_c1:
      case MX_FAULT_spcurve_not_c1_2: fixed = SplitFinOfSPCurve(MX_CONTINUITY_c1); break;
      case MX_FAULT_spcurve_bad_uv_curve:
        fixed = TakeFaultySPCurve(currentFault_, spcurve) && CountsAsFixed(HealSPCurveByGeomHeal());
        break;
      case MX_FAULT_trim_reversed:
      case MX_FAULT_trim_outside_basis: fixed = FixCurveOnEdge(); break;
      case MX_FAULT_trim_ends_disagree: fixed = RaiseEdgePrecisionStepwise(); break;
      default: break;  // the faults of swept and spun profiles have no fix here
    }
  }

  bool twoVertices = false;
  // The collapse is a fallback for the case that the loop ended without a fix, including the case
  // that no listed token had one.
  if (!fixed && CollapsesAfterGeometryFaults(version_) &&
      Edge::IsFinsType3650(edge_, twoVertices) == MX_ERROR_none && !twoVertices)
    return CollapseShortEdge(edge_, kShortEdgeLength);
  return fixed;
}

bool RemoveEdgeErrors::SplitFinOfSPCurve(int orderToken) {
  MX_SPCURVE_t spcurve = MX_ENTITY_null;
  MX_FIN_t fin = MX_ENTITY_null;
  // The order matters: the fin is looked up with the SP-curve that the first call fills in. The
  // split needs a fin of edge_ itself, so a curve that lies on other edges' fins alone gives
  // false.
  if (!TakeFaultySPCurve(currentFault_, spcurve) || !FindFinOfEdgeOnCurve(spcurve, edge_, fin))
    return false;
  return CountsAsFixed(SplitsByCurrentRules(version_)
                           ? SplitAtCurveDiscontinuities(fin, orderToken)
                           : SplitAtCurveDiscontinuitiesLegacy(fin, orderToken));
}

// Goes through the fins that use the curve and returns the first whose edge is the given one. A
// fin whose edge cannot be asked is passed over, and fin stays null when there is no match.
bool RemoveEdgeErrors::FindFinOfEdgeOnCurve(MX_CURVE_t curve, MX_EDGE_t edge, MX_FIN_t& fin) {
  fin = MX_ENTITY_null;
  std::vector<int> fins;
  if (Curve::AskUsers(curve, fins) != MX_ERROR_none) return false;
  for (const MX_FIN_t user : fins) {
    MX_EDGE_t userEdge = MX_ENTITY_null;
    if (Fin::AskEdge(user, userEdge) == MX_ERROR_none && userEdge == edge) {
      fin = user;
      return true;
    }
  }
  return false;
}

// A trimmed curve can be corrupt through its basis or through its trim. The basis is repaired
// first if its own check reports faults; the trim is handled by FixCurveOnEdge when the basis has
// no faults or could not be repaired.
bool RemoveEdgeErrors::FixCorruptTrimmedCurve() {
  const MX_TRCURVE_t trimmed = currentFault_.entity1;
  MX_CURVE_t basis = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  if (Common::AskTRCurve(trimmed, basis, interval) != MX_ERROR_none) return false;
  std::vector<FaultRecord> faults;
  KW_Geom(basis).Check(faults);
  if (!faults.empty()) {
    currentFault_.entity1 = basis;
    if (FixCorruptGeometry()) return true;
  }
  // The attempt on the basis set entity1 to the basis and may have moved it on to a replacement or
  // to a newly found fault. FixCurveOnEdge looks up users by entity1, so the trimmed curve must be
  // put back first.
  currentFault_.entity1 = trimmed;
  return FixCurveOnEdge();
}

// Chooses the repair by the class of currentFault_.entity1, which FixCorruptTrimmedCurve may have
// set to a basis curve. A trimmed curve lands in the default branch and gives false, so the two
// methods do not call each other in a circle.
bool RemoveEdgeErrors::FixCorruptGeometry() {
  MX_CLASS_t entityClass = 0;
  if (Common::AskEntityClass(currentFault_.entity1, entityClass) != MX_ERROR_none) return false;
  switch (entityClass) {
    case MX_CLASS_spcurve: return CountsAsFixed(FixCorruptSPCurve());
    case MX_CLASS_bcurve: return CountsAsFixed(HealCorruptBCurve());
    case MX_CLASS_pline: return CountsAsFixed(FixCorruptPolylineEdge());
    case MX_CLASS_icurve: {
      if (!RebuildsIntersectionCurves(version_)) return false;
      // A rebuild or reset counts here when the curve now on the edge is no longer reported
      // corrupt. The curve is asked from the edge again because the old handle may have been
      // replaced. In all other cases the edge is given a precision, and that call decides the
      // result.
      if (RebuildEdgeOrResetPrecision(&edge_, 1, MX_RESET_METHOD_nominal_first)) {
        MX_CURVE_t curve = MX_ENTITY_null;
        bool corrupt = true;
        if (Edge::AskOrientedCurve(edge_, curve) == MX_ERROR_none &&
            Geom::HasFault(curve, MX_FAULT_corrupt, corrupt) == MX_ERROR_none && !corrupt)
          return true;
      }
      return Edge::SetPrecision(edge_, options_->tolerance) == MX_ERROR_none;
    }
    case MX_CLASS_circle: {
      if (!SetsCirclePrecisions(version_)) return false;
      // This call decides the result. The reset after it tries to return the edge to a nominal
      // curve, but its outcome is not read, so the edge may stay at the precision set here.
      if (Edge::SetPrecisionChecked(edge_, kCirclePrecision, options_->tolerance, nullptr, nullptr,
                                    true, kCirclePrecisionSteps) != MX_ERROR_none)
        return false;
      MX_RESET_t outcome = MX_RESET_not_done;
      Edge::ResetPrecision(edge_, outcome, MX_RESET_METHOD_nominal_first, true);
      return true;
    }
    default: return false;
  }
}

bool RemoveEdgeErrors::RebuildEdgeOrResetPrecision(MX_EDGE_t* edge, int mode, int precisionToken) {
  // The reset is the second choice, tried when the surfaces give no replacement curve. It has to
  // return without error and also report done, since a call without error may still have reset
  // nothing.
  if (ReplaceCurveBySurfaceIntersection(edge, tolerance_, mode, false)) return true;
  MX_RESET_t outcome = MX_RESET_not_done;
  return Edge::ResetPrecision(*edge, outcome, precisionToken, false) == MX_ERROR_none &&
         outcome == MX_RESET_done;
}

FixOutcome RemoveEdgeErrors::HealCorruptBCurve() {
  bool elementary = true;
  // An elementary B-curve is left alone, as is one whose kind cannot be asked; both count as not
  // tried.
  if (!HealsBCurves(version_) ||
      Curve::IsElementary(currentFault_.entity1, elementary) != MX_ERROR_none || elementary)
    return kFixNotTried;
  const SelfHealOptions healOptions{
      .geometry = currentFault_.entity1,
      .remove_discontinuity = true,
      .remove_self_intersections = true,
      .fix_degeneracies = true,
      .fix_corrupt_state = true,
      .force_attach = false,
      .kernel_self_int_repair = options_->self_int_repair == MND_BODY_clean_self_int_fix_first,
      .angular_tolerance = options_->angular_tolerance,
      .tolerance = options_->tolerance,
      .version = version_,
      .use_fault = true,
      .fault = currentFault_};
  // The factory may return no healer. Heal's own result is not used: the verdict comes from
  // checking the edge afterwards.
  const auto healer = SelfHealFactory::Create(&healOptions);
  if (healer) healer->Heal();
  return CheckAndHandBack(edge_);
}

FixOutcome RemoveEdgeErrors::FixCorruptPolylineEdge() {
  if (!FixesEdgesAndPolylines(version_)) return kFixNotTried;
  bool tolerant = false;
  // A tolerant edge is given a nominal curve, while another edge is made tolerant, unless its
  // faces are categorised as mesh. The results of these calls are not read, because the check of
  // the edge below decides.
  if (Edge::AreFinsTolerant(edge_, tolerant) == MX_ERROR_none && tolerant)
    AttachNominalEdgeCurve(edge_, version_);
  else if (Edge::CategoriseFaceGeoms(edge_) != GeomCategory::kMesh)
    Edge::SetPrecision(edge_, options_->tolerance);
  return CheckAndHandBack(edge_);
}

FixOutcome RemoveEdgeErrors::FixCorruptEdgeEntity() {
  if (!FixesEdgesAndPolylines(version_)) return kFixNotTried;
  // The faulty edge is taken from the fault and need not be edge_, so every step here, the final
  // check included, uses this handle. The curve's direction is matched to the vertices before the
  // precision is touched.
  const MX_EDGE_t faultEdge = currentFault_.entity1;
  MX_VERTEX_t end = MX_ENTITY_null;
  if (Edge::AskEndVertex(faultEdge, true, end) == MX_ERROR_none && end != MX_ENTITY_null)
    OrientEdgeCurveToVertices(faultEdge, end, options_->tolerance);
  bool tolerant = false;
  if (Edge::AreFinsTolerant(faultEdge, tolerant) == MX_ERROR_none && tolerant)
    ResetEdgePrecision(faultEdge, version_, kShortEdgeLength);
  else
    Edge::SetPrecision(faultEdge, options_->tolerance);
  return CheckAndHandBack(faultEdge);
}

// Checks the edge after a repair and turns what is left into an outcome. Remaining faults are
// appended to leftFaults for later treatment. If one of them is the corrupt state, the repair
// failed, otherwise it worked partly. With two faults left, one of them corrupt, both are appended
// and the outcome is kFixFailed.
FixOutcome RemoveEdgeErrors::CheckAndHandBack(MX_EDGE_t edge) {
  std::vector<FaultRecord> faults;
  if (Edge::CheckFaults(edge, checkOptions_, faults) != MX_ERROR_none || faults.empty())
    return kFixDone;
  DebugTrace(1, "We created %d new faults so adding them to the list of ones we need to fix\n",
             static_cast<int>(faults.size()));
  FixOutcome outcome = kFixPartly;
  for (const FaultRecord& fault : faults) {
    leftFaults.push_back(fault);
    if (fault.token == MX_FAULT_corrupt) {
      // A later attempt then works on the newly found fault instead of the one that started the
      // repair. With several corrupt faults the last one stays.
      currentFault_ = fault;
      outcome = kFixFailed;
    }
  }
  return outcome;
}

// Seeks the smallest tried precision at which the edge checks without faults, going up by factors
// of ten. With a tolerance of 1e-5 it tries 1e-6 and 1e-5 and stops before 1e-4. With 3e-5 the
// tries are the same two, since 1e-4 already exceeds the tolerance. An edge that does not qualify,
// or passes at no step, goes to FixCurveOnEdge.
bool RemoveEdgeErrors::RaiseEdgePrecisionStepwise() {
  bool oneVertex = false, tolerant = true;
  bool succeeded = false;
  if (RaisesPrecisionStepwise(version_) &&
      Edge::IsFinsType3651(edge_, oneVertex) == MX_ERROR_none &&
      Edge::IsTolerant(edge_, tolerant) == MX_ERROR_none && oneVertex && !tolerant) {
    // A tolerance clearly below 1e-6 becomes the starting value itself: 5e-7 gives one try at
    // 5e-7, since 5e-6 is past the limit.
    double precision = kStartingPrecision - tolerance_ > kMargin ? tolerance_ : kStartingPrecision;
    // A tolerance of 0 or less would never be reached by raising the precision.
    while (precision > 0 && precision - tolerance_ <= kMargin && !succeeded) {
      // Each try has its own mark, so a failed one is rolled back and the next starts from the
      // edge as it was. Without a mark the step is skipped, but the precision still rises and the
      // loop still ends.
      ScopedMark mark;
      if (mark.Exists()) {
        int faultCount = 0;
        if (Edge::SetPrecision(edge_, precision) == MX_ERROR_none &&
            Edge::CountFaults(edge_, faultCount, false) == MX_ERROR_none && faultCount <= 0)
          succeeded = true;
        else
          mark.RollBack();
      }
      precision *= 10;
    }
  }
  return succeeded || FixCurveOnEdge();
}

bool RemoveEdgeErrors::FixCurveOnEdge() {
  // Tracked edges are left untouched, and their vertices are not remembered below either.
  if (trackedSets_->Edges().contains(edge_)) return false;
  const MX_CURVE_t curve = currentFault_.entity1;
  std::vector<int> edges;
  bool fixed = false;
  // Exactly one edge must own the curve for the repair on the edge. With none, with several or on
  // a failed query, the curve is looked for on a fin, and then perhaps as a nominal curve.
  if (Curve::AskEdgesVector(curve, edges) == MX_ERROR_none && edges.size() == 1) {
    const MX_EDGE_t user = edges.front();
    // Putting the basis on the edge does not count as a fix by itself; that takes a reversal or a
    // vertex merge below. The edge's curve is asked again afterwards because this call may have
    // changed it.
    ReplaceTrimmedCurveByBasis(kBasisOnEdge, user);
    MX_CURVE_t edgeCurve = MX_ENTITY_null;
    MX_LOGICAL_t sense = MX_LOGICAL_true;
    if (Edge::AskOrientedCurveRaw(user, edgeCurve, sense) == MX_ERROR_none) {
      MX_INTERVAL_t interval{};
      const int code = Edge::FindInterval(user, interval);
      if (code == MX_ERROR_none) {
        MX_CURVE_t reversed = MX_ENTITY_null;
        // The interval runs backwards when its low end exceeds its high end. An interval from 2.0
        // to 0.5 gives 1.5 and is reversed; one from 0 to 1 gives -1 and is left.
        if (sense && interval.low - interval.high >= kReversedTrim &&
            Curve::MakeReversed(edgeCurve, reversed) == MX_ERROR_none &&
            reversed != MX_ENTITY_null) {
          fixed = ReplaceEdgeCurveUnchecked(user, reversed, tolerance_, true) == MX_ERROR_none;
          // The reversed curve belongs to this method until the edge takes it, so it is deleted
          // when the replacement fails.
          if (!fixed) Common::DeleteEntity(reversed);
        }
      } else if (code == MX_ERROR_missing_geometry && MergesVerticesOfEmptyInterval(version_)) {
        double distance = 0.0;
        // Only a merge that the kernel made joins the two ends of the empty edge.
        if (EdgeEndVertexDistance(user, distance) == MX_ERROR_none &&
            distance <= kSameVertexDistance)
          fixed = Edge::MergeVerticesOf(user, true, {.fixPrecisions = true}) == MX_ERROR_none;
      }
    }
    // The vertices are asked after the possible merge, so that the handles are those the edge has
    // now. Their tolerances are repaired whether or not the curve was fixed, and a closed edge's
    // single vertex is handled once.
    Edge::VertexPair vertices{};
    if (Edge::AskVertices(user, vertices) == MX_ERROR_none && vertices[0] != MX_ENTITY_null) {
      RepairEdgeTolerance(vertices[0], tolerance_, false, true, false);
      if (vertices[1] != vertices[0])
        RepairEdgeTolerance(vertices[1], tolerance_, false, true, false);
    }
    if (fixed) return true;
  } else {
    MX_FIN_t fin = MX_ENTITY_null;
    if (Curve::AskFin(curve, fin) == MX_ERROR_none && fin != MX_ENTITY_null) {
      const bool replaced = ReplaceTrimmedCurveByBasis(kBasisOnFin, fin);
      // Below release 29.0.0 a successful replacement on the fin still ends in false, after the
      // vertex step at the end has had its turn.
      if (TakesFinReplacementAsFix(version_) && replaced) return true;
    } else if (options_->clean_nmnl_geom == MND_BODY_clean_nmnl_geom_yes) {
      std::vector<int> nominalEdges;
      if (Curve::AskEdgesNominalVector(curve, nominalEdges) == MX_ERROR_none &&
          !nominalEdges.empty() &&
          ReplaceTrimmedCurveByBasis(kBasisAsNominal, nominalEdges.front()))
        return true;
    }
  }

  // Nothing worked, so the ends of edge_ are recorded in the tracked sets. The result is still
  // false, which lets the caller go on to its next means.
  if (RemembersUnrepairedVertices(version_)) {
    Edge::VertexPair vertices{};
    if (Edge::AskVertices(edge_, vertices) == MX_ERROR_none && vertices[0] != MX_ENTITY_null) {
      const auto remember = [&](MX_VERTEX_t vertex) {
        // The set lookup comes before the box test, so a vertex that is already tracked is not
        // tested again. A vertex for which the box test holds is not recorded.
        if (vertex != MX_ENTITY_null && !trackedSets_->Vertices().contains(vertex) &&
            !CurveBoxTreePairs(vertex, version_, options_->repair_tolerance, kBoxTestEdgeCount))
          trackedSets_->AddVertex(vertex, true, true);
      };
      remember(vertices[0]);
      if (vertices[1] != vertices[0]) remember(vertices[1]);
    }
  }
  return false;
}

}  // namespace mendrix
