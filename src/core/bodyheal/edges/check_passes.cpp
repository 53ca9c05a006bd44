// The passes of the edge check, and the dispatch of each fault to its fix.
#include <cmath>

#include "api/version.h"
#include "core/bodyheal/edge_fault_remover.h"
#include "core/healutil/precision/precision_tightening.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "core/healutil/vertices/vertex_to_geometry.h"
#include "core/inspect/unfixed_faults.h"
#include "kernel/common/entity.h"
#include "kernel/curve/creation.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/euler.h"
#include "kernel/edge/precision.h"
#include "kernel/fin/geometry.h"
#include "kernel/topol/queries.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {

namespace {

// How far the point of a repeated self-intersection or degeneracy may move, beyond the plain
// tolerance, for the fault to count as the same one.
constexpr double kRepeatedPointGap = 1e-8;
// A gap that exceeds the vertex's precision by less than this needs no wider vertex.
constexpr double kVertexGapSlack = 1e-8;
// The least precision of an edge between mesh and ordinary geometry.
constexpr double kMixedEdgePrecision = 5e-8;
constexpr PrecisionTightening kFixedEdgeTightening{.factor = 3.0, .leastPrecision = 1e-6};

bool TightensAfterFix(int version) { return IsVersionAtLeast(version, Release(34, 0, 0)); }
bool SplitsFinsAtDiscontinuities(int version) {
  return IsVersionAtLeast(version, Release(16, 0, 0));
}
bool SplitsFinsTheOldWay(int version) { return !IsVersionAtLeast(version, Release(34, 1, 1)); }
bool WidensMixedEdges(int version) { return IsVersionAtLeast(version, Release(33, 1, 1)); }

// The range test relies on the order of the token values: a token numbered between the two bounds
// counts as well.
bool IsParameterisationFault(MX_FAULT_t token) {
  return (token >= MX_FAULT_bad_closure && token <= MX_FAULT_bad_parameterisation_2) ||
         token == MX_FAULT_not_g1;
}
bool IsPointFault(MX_FAULT_t token) {
  return token == MX_FAULT_self_intersection || token == MX_FAULT_degenerate;
}
// Faults of the curve itself. Their fixes may put in a new curve, so the geometry check has to
// stay on for the next pass.
bool IsCurveStateFault(MX_FAULT_t token) {
  return IsPointFault(token) || token == MX_FAULT_corrupt;
}
bool StopsThePasses(MX_FAULT_t token) {
  return token == MX_FAULT_unsound_edge || token == MX_FAULT_check_failed;
}

// Whether the first fault of this pass is the first fault of the last fixed pass over again.
bool Repeats(const FaultRecord& fault, const FaultRecord& before, double plainTolerance) {
  // The same token on other entities is a new fault, for example after a fix has replaced the
  // curve.
  if (fault.token != before.token || fault.entity1 != before.entity1 ||
      fault.entity2 != before.entity2)
    return false;
  if (!IsPointFault(fault.token)) return true;
  // With a plain tolerance of 1e-6, points 1.005e-6 apart exceed it by 5e-9 and are the same
  // fault; points 2e-6 apart are not.
  return Distance(fault.point, before.point) - plainTolerance < kRepeatedPointGap;
}

// Checks no more of the geometry, and of continuity too unless only the geometry was at fault.
void LowerAfterFixedPass(MX_EDGE_check_o_t& options, MX_FAULT_t firstToken) {
  // Nothing is lowered here, so the next pass checks the repaired curve in full.
  if (IsCurveStateFault(firstToken)) return;
  options.geometry = MX_CHECK_geometry_off;
  if (!IsParameterisationFault(firstToken)) options.continuity = MX_CHECK_continuity_off;
}

// False when the passes cannot go on after this fault repeated.
bool LowerAfterRepeat(MX_EDGE_check_o_t& options, MX_FAULT_t repeated) {
  if (IsParameterisationFault(repeated)) {
    options.geometry = MX_CHECK_geometry_off;
    options.continuity = MX_CHECK_continuity_off;
    return true;
  }
  if (IsCurveStateFault(repeated)) {
    options.geometry = MX_CHECK_geometry_off;
    return true;
  }
  // For the other faults no check can be turned down to get past them, so another pass would only
  // meet the same fault.
  return false;
}

}  // namespace

// Appends to `faults_`, so `Run` clears the list before each call. A failed check leaves the list
// empty, which `Run` takes as nothing left to fix.
void RemoveEdgeErrors::CheckEdge() {
  std::vector<FaultRecord> found;
  if (ToMXApi::Edge::CheckFaults(edge_, checkOptions_, found) != MX_ERROR_none) {
    faults_.clear();
    return;
  }
  faults_.insert(faults_.end(), found.begin(), found.end());
}

// Each pass checks the edge, fixes what was found and narrows the check for the next pass. A pass
// whose first fault repeats fixes nothing: it hands that fault to the caller and only lowers the
// options.
void RemoveEdgeErrors::Run() {
  const bool reports = options_->clean_report != MND_clean_report_no;
  std::vector<FaultRecord> unfixed;
  SetCheckOptions();
  bool goOn = true;
  for (int pass = 0; pass < maxPasses_ && goOn; ++pass) {
    faults_.clear();
    CheckEdge();
    if (faults_.empty()) break;
    // Only the first faults are compared. If pass 0 fixes a fault and pass 1 meets it again, pass
    // 1 lowers the check and pass 2 looks for what else remains. `previousFaults_` still holds the
    // faults of pass 0 then, because a repeated pass does not replace them.
    if (pass > 0 && !previousFaults_.empty() &&
        Repeats(faults_.front(), previousFaults_.front(), options_->tolerance)) {
      leftFaults.push_back(faults_.front());
      goOn = LowerAfterRepeat(checkOptions_, faults_.front().token);
      continue;
    }
    // Only the faults of the last pass that tried fixes are kept for the report.
    unfixed.clear();
    // A fix may add faults to the pass, so the count is read before each.
    for (std::size_t i = 0; i < faults_.size(); ++i) {
      SetCurrentFault(faults_[i]);
      bool fixed = false;
      // `FixFault` stands on the left so that it runs even when `goOn` is already false. A
      // stopping fault ends the passes, not the rest of this one.
      goOn = FixFault(fixed) && goOn;
      if (!fixed) {
        // Takes the fault as the check reported it, because a fix may change `currentFault_`.
        if (reports) unfixed.push_back(faults_[i]);
      } else if (TightensAfterFix(version_)) {
        TightenEdgePrecision(edge_, version_, kFixedEdgeTightening, {.alsoVertices = true});
      }
    }
    LowerAfterFixedPass(checkOptions_, faults_.front().token);
    previousFaults_ = faults_;
  }
  if (!reports) return;
  for (const FaultRecord& fault : unfixed)
    AddUnfixedFault({.flag = true, .fault = fault, .data = edge_});
}

bool RemoveEdgeErrors::FixFault(bool& fixed) {
  fixed = false;
  // This is a reference, so what a fix writes to `currentFault_` shows here too, and the token
  // tested at the end is the one the fix left behind.
  const FaultRecord& fault = currentFault_;
  switch (fault.token) {
    case MX_FAULT_missing_geometry: fixed = RepairEdgeVertices(); break;
    case MX_FAULT_self_intersection: fixed = FixSelfIntersectingCurve(); break;
    case MX_FAULT_degenerate: fixed = FixDegenerateCurve(); break;
    case MX_FAULT_corrupt: fixed = FixCorruptCurve(); break;
    case MX_FAULT_unsound_edge:
    // These faults have no fix here. They go to the caller and, as `fixed` stays false, also to
    // the report when one is wanted.
    case MX_FAULT_check_failed: leftFaults.push_back(fault); return false;
    case MX_FAULT_ring_on_open_curve: fixed = ImprintPointOnEdge(); break;
    case MX_FAULT_vertex_off_curve: fixed = FixEdgeTolerance(); break;
    case MX_FAULT_curve_reversed: fixed = FixReversedCurve(); break;
    case MX_FAULT_fin_curves_apart: fixed = FixFinCurves(); break;
    case MX_FAULT_vertices_touch: fixed = MergeVerticesAndEdges(true); break;
    case MX_FAULT_not_g1: fixed = FixCurveDiscontinuity(); break;
    case MX_FAULT_nominal_not_closed:
    case MX_FAULT_vertex_off_nominal: fixed = FixNominalVertexPrecision(); break;
    case MX_FAULT_nominal_strays: fixed = FixVertexPrecision(); break;
    case MX_FAULT_nominal_reversed:
      fixed = ToMXApi::Edge::Reverse(fault.entity1) == MX_ERROR_none;
      break;
    case MX_FAULT_close_knots: fixed = FixTrimmedCurve(); break;
    case MX_FAULT_bad_closure: fixed = ReplaceEdgeCurveBySimplified(); break;
    case MX_FAULT_mixed_edge_too_precise:
      fixed = WidensMixedEdges(version_) && WidenMixedEdge();
      break;
    default: break;
  }
  return !StopsThePasses(fault.token);
}

bool RemoveEdgeErrors::FixReversedCurve() {
  MX_CURVE_t curve = MX_ENTITY_null, reversed = MX_ENTITY_null;
  ToMXApi::Edge::AskCurve(currentFault_.entity1, curve);
  const int code = ToMXApi::Curve::MakeReversed(curve, reversed);
  if (reversed == MX_ENTITY_null) return code == MX_ERROR_none;
  return ReplaceEdgeCurveUnchecked(currentFault_.entity1, reversed, tolerance_, true) ==
         MX_ERROR_none;
}

// Handles a discontinuity on the edge itself by simplifying its curve. On a fin it first tries to
// repair the fin's curve, and splits at the break only if that fails, the version is new enough
// and the options allow it.
bool RemoveEdgeErrors::FixCurveDiscontinuity() {
  const MX_ENTITY_t fin = currentFault_.entity1;
  if (fin == edge_) return ReplaceEdgeCurveBySimplified();
  MX_CLASS_t entityClass = 0;
  MX_CURVE_t curve = MX_ENTITY_null;
  if (ToMXApi::Common::AskEntityClass(fin, entityClass) != MX_ERROR_none ||
      entityClass != MX_CLASS_fin || ToMXApi::Fin::AskCurve(fin, curve) != MX_ERROR_none)
    return false;
  // `FixCorruptCurve` works on the current fault, so the fault has to name the curve instead of
  // the fin while it runs.
  currentFault_.entity1 = curve;
  if (FixCorruptCurve()) return true;
  if (!SplitsFinsAtDiscontinuities(version_)) return false;
  // The fault names the fin again before the split, which works on the fin and not on its curve.
  currentFault_.entity1 = fin;
  if (!options_->remove_discontinuity) return false;
  const FixOutcome split = SplitsFinsTheOldWay(version_)
                               ? SplitAtCurveDiscontinuitiesLegacy(fin, MX_CONTINUITY_g1)
                               : SplitAtCurveDiscontinuities(fin, MX_CONTINUITY_g1);
  return CountsAsFixed(split);
}

// Tries the general precision fix first, then repairs the vertex and widens it only as far as its
// edge curves need.
bool RemoveEdgeErrors::FixNominalVertexPrecision() {
  if (FixVertexPrecision()) return true;
  const MX_VERTEX_t vertex = currentFault_.entity2;
  if (!RepairEdgeTolerance(vertex, tolerance_, false, true, false)) return false;
  double precision = 0.0;
  if (ToMXApi::Vertex::AskPrecision(vertex, precision) != MX_ERROR_none) return false;
  double gap = 0.0;
  if (!VertexGapToEdgeCurves(vertex, gap, false)) return true;
  // A gap of 3e-6 at a precision of 1e-6 is 2e-6 too wide, so the precision becomes 3e-6. A gap
  // within the precision gives a negative difference and changes nothing, so the precision is
  // never reduced here.
  if (gap - precision < kVertexGapSlack) return true;
  return ToMXApi::Vertex::SetPrecision(vertex, gap) == MX_ERROR_none;
}

bool RemoveEdgeErrors::WidenMixedEdge() {
  const MX_EDGE_t edge = currentFault_.entity1;
  double precision = 0.0;
  MX_CATEGORY_t own = MX_CATEGORY_none, overall = MX_CATEGORY_none;
  if (ToMXApi::Edge::AskPrecision(edge, precision) != MX_ERROR_none ||
      ToMXApi::Topol::CategoriseGeom(edge, own, overall) != MX_ERROR_none)
    return false;
  // Only raises the precision: 1e-8 becomes 5e-8, while an edge already at 5e-8 or more is left
  // alone and the fault counts as unfixed.
  if (overall != MX_CATEGORY_mixed || precision >= kMixedEdgePrecision) return false;
  return ToMXApi::Edge::SetPrecision(edge, kMixedEdgePrecision, false) == MX_ERROR_none;
}

}  // namespace mendrix
