// Edges whose curve crosses itself: the curve is first repaired by its class, then the edge is
// checked again, and a crossing that is still there is cut out by the kernel, the edge being
// split between the pieces.

#include <cmath>
#include <optional>
#include <vector>

#include <mendrix/heal.h>
#include <vormel/derived_geom.h>
#include <vormel/entity.h>
#include <vormel/errors.h>
#include <vormel/faults.h>
#include <vormel/geom_defects.h>

#include "api/kernel_option_defaults.h"
#include "api/trace.h"
#include "api/version.h"
#include "core/bodyheal/edge_fault_remover.h"
#include "core/geomheal/geom_heal.h"
#include "core/healutil/imprints/point_imprints.h"
#include "core/healutil/queries/edge_geometry.h"
#include "core/healutil/queries/geom_queries.h"
#include "core/healutil/replacement/fin_spcurve_repair.h"
#include "core/healutil/replacement/session_checks.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "core/kw/bcurve/bcurve.h"
#include "core/kw/edge.h"
#include "core/kw/heal_wrapped_geom.h"
#include "core/kw/spcurve/kw_spcurve.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"
#include "kernel/common/spcurve.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/projection.h"
#include "kernel/curve/queries.h"
#include "kernel/curve/users.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/precision.h"
#include "kernel/face/queries.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/checks.h"
#include "kernel/geom/ownership.h"
#include "kernel/kernel_result.h"
#include "kernel/scoped_geom.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// Repairs an edge whose curve, or a curve of one of its fins, crosses itself. A B-curve or
// SP-curve is first healed according to its class and put back on the edge or fin; the edge is
// then checked again, and a remaining crossing is cut out, with the edge split so that each
// resulting curve gets its own piece. The methods share currentFault_, which is moved to a basis
// curve or to a newly found fault on the way, so their order matters. New faults are added to
// leftFaults for later handling. A curve made here is deleted when nothing takes it.
constexpr int kTraceLevel = 1;
// Preset before the class query, so that the class has a defined value even if the query writes
// nothing.
constexpr MX_CLASS_t kUnknownClass = 500;
// Intervals whose ends differ by less than this are the same.
constexpr double kSameInterval = 1e-8;
// The part of the tolerance within which the kernel reshapes a curve that it cuts.
constexpr double kCutOutToleranceFraction = 0.1;

constexpr const char* kNoFaultsLeft =
    "We have no faults left return true for clean_report purposes.\n";

// From then on a faulty SP-curve that no fin uses is looked for on the edge itself.
bool LooksForSPCurveOnEdge(int version) { return IsVersionAtLeast(version, Release(31, 1, 3)); }

// The basis of a trimmed curve, else the curve itself.
MX_CURVE_t BasisOf(MX_CURVE_t curve) {
  // One level is unwrapped: the basis is returned without asking whether it is trimmed too.
  MX_TRCURVE_form_t form{};
  if (Common::AskEntityClass(curve) == MX_CLASS_trcurve &&
      MX_TRCURVE_ask(curve, &form) == MX_ERROR_none && form.basis != MX_ENTITY_null)
    return form.basis;
  return curve;
}

// Makes the curve run the other way when `sense` is false; the unreversed one is deleted.
MX_CURVE_t InEdgeSense(MX_CURVE_t curve, bool sense) {
  // The caller ends up owning one curve in each case: the one given, if no reversal is needed or
  // the reversal fails, or else the reversed one.
  if (sense) return curve;
  MX_CURVE_t reversed = MX_ENTITY_null;
  if (Curve::MakeReversed(curve, reversed) != MX_ERROR_none || reversed == MX_ENTITY_null)
    return curve;
  Common::DeleteEntity(curve);
  return reversed;
}

// The self-intersections of the curve; false, with the trace, when it has none or they cannot be
// found.
bool FindSelfIntersections(MX_CURVE_t curve,
                           KernelResult<MX_CURVE_self_ints_t, MX_CURVE_self_ints_f>& selfInts) {
  // The same holder is used for the edge's curve and then for the fins' curves, so an earlier
  // result is released first.
  selfInts.Reset();
  const MX_CURVE_find_self_int_o_t options{.o_t_version = 1};
  if (const int code = MX_CURVE_find_self_int(curve, &options, &selfInts)) {
    DebugTrace(kTraceLevel, "failed to find SX: %d\n", code);
    return false;
  }
  if (selfInts.n_self_ints <= 0) {
    DebugTrace(kTraceLevel, "no self-intersections\n");
    return false;
  }
  return true;
}

}  // namespace

// Unwraps a trimmed curve, repairs by class and then lets the check of the edge decide the
// outcome. Curves of other classes go straight to that check.
bool RemoveEdgeErrors::FixSelfIntersectingCurve() {
  MX_CLASS_t faultyClass = kUnknownClass;
  Common::AskEntityClass(currentFault_.entity1, faultyClass);
  if (faultyClass == MX_CLASS_trcurve) {
    MX_TRCURVE_form_t form{};
    if (MX_TRCURVE_ask(currentFault_.entity1, &form) == MX_ERROR_none &&
        form.basis != MX_ENTITY_null) {
      // Changed for good, so that RepairFaultySPCurve works on the basis and not on the trimmed
      // curve around it.
      currentFault_.entity1 = form.basis;
      Common::AskEntityClass(form.basis, faultyClass);
    }
  }

  if (faultyClass == MX_CLASS_bcurve) {
    // No result comes back, since a healed and an unhealed curve both go through the check below.
    RepairEdgeBCurve();
  } else if (faultyClass == MX_CLASS_spcurve) {
    // The repair of an SP-curve ends with the edge checked again.
    if (const std::optional<bool> fixed = RepairFaultySPCurve()) return *fixed;
  }
  return CheckAndCutOutSelfIntersections();
}

// Heals a copy of the edge's curve in the wrapper and swaps it in. An early return leaves the edge
// as it was. It takes the curve from edge_ and not from the fault record, because it also needs
// the edge's sense.
void RemoveEdgeErrors::RepairEdgeBCurve() {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_LOGICAL_t sense = MX_LOGICAL_true;
  if (Edge::AskOrientedCurveRaw(edge_, curve, sense) != MX_ERROR_none || curve == MX_ENTITY_null)
    return;
  KW_BCurve wrapper(curve);
  const bool removeDiscontinuity = options_->remove_discontinuity;
  const bool removeSelfInt = options_->remove_self_intersections;
  int code = HealWrappedGeom(wrapper, removeDiscontinuity, removeSelfInt, removeDiscontinuity,
                             options_->angular_tolerance, options_->tolerance);
  // The second try uses half the repair tolerance: with a repair tolerance of 0.01 the heal runs
  // at 0.005.
  if (code != MND_ERROR_no_errors && options_->use_repair_tolerance)
    code = HealWrappedGeom(wrapper, removeDiscontinuity, removeSelfInt, removeDiscontinuity,
                           options_->angular_tolerance, 0.5 * options_->repair_tolerance);
  if (code != MND_ERROR_no_errors) return;
  MX_CURVE_t healed = wrapper.CreateEntity();
  if (healed == MX_ENTITY_null) return;
  // Stays in force to the end of the method, so it covers both the reversal and the replacement.
  SessionChecksOff checksOff;
  // The healed curve runs like the raw curve it was made from; it is turned round if the edge runs
  // against that.
  healed = InEdgeSense(healed, sense);
  if (ReplaceEdgeCurveUnchecked(edge_, healed, tolerance_, true) != MX_ERROR_none)
    Common::DeleteEntity(healed);
}

// Repairs the SP-curve where it is used and checks the edge again. A value is the final answer for
// the fault; an empty result sends the caller on to CheckAndCutOutSelfIntersections.
std::optional<bool> RemoveEdgeErrors::RepairFaultySPCurve() {
  const MX_SPCURVE_t faulty = currentFault_.entity1;
  KW_SPCurve wrapper(faulty);

  // Where the curve is used: on a fin, or as the edge's own curve.
  MX_FIN_t fin = MX_ENTITY_null;
  // At most one of the two becomes true. With neither, the repair is skipped and the edge is just
  // split and checked.
  bool finMode = false, edgeMode = false;
  bool sense = true;
  if (Curve::AskFin(faulty, fin) == MX_ERROR_none && fin != MX_ENTITY_null) {
    MX_CURVE_t finCurve = MX_ENTITY_null;
    finMode = Fin::AskOrientedCurve(fin, finCurve, sense) == MX_ERROR_none;
  } else if (LooksForSPCurveOnEdge(version_)) {
    MX_CURVE_t edgeCurve = MX_ENTITY_null;
    MX_LOGICAL_t edgeSense = MX_LOGICAL_true;
    // The edge's curve must be the faulty one itself, or the repaired curve would replace
    // something else. The raw query then adds the sense.
    if (Edge::AskOrientedCurve(edge_, edgeCurve) == MX_ERROR_none && edgeCurve == faulty &&
        Edge::AskOrientedCurveRaw(edge_, edgeCurve, edgeSense) == MX_ERROR_none) {
      edgeMode = true;
      sense = edgeSense;
    }
  }

  if (finMode || edgeMode) {
    // One round of cure, rebuild and repair at a given tolerance; true when at least one of them
    // changed the curve.
    const auto pass = [&](double t) {
      wrapper.Commit();
      StepResult cured = wrapper.CureSelfIntersections(t);
      // A cure that cannot be committed counts as failed. The wrapper's data is then read afresh,
      // so that the next steps do not start from the rejected state.
      if (cured == StepResult::kChanged && !wrapper.Commit()) {
        cured = StepResult::kFailed;
        if (!wrapper.RefreshData()) return false;
      }
      // Rebuild and repair are both run before the results are combined; calling them inside the
      // condition would skip them once one step had reported a change.
      const StepResult rebuilt = wrapper.Rebuild(t);
      const StepResult repaired = wrapper.Repair(t);
      return cured == StepResult::kChanged || rebuilt == StepResult::kChanged ||
             repaired == StepResult::kChanged;
    };
    // The wider round at half the repair tolerance runs when the first one changed nothing.
    const bool changed = pass(options_->tolerance) ||
                         (options_->use_repair_tolerance && pass(0.5 * options_->repair_tolerance));

    MX_CURVE_t made = MX_ENTITY_null;
    if (changed) {
      made = wrapper.CreateEntity();
      // The working curve can be the faulty one, which the model still uses, so it is deleted here
      // when it is a separate entity.
      if (wrapper.WorkingTag() != faulty) Common::DeleteEntity(wrapper.WorkingTag());
    }
    if (made != MX_ENTITY_null) {
      SessionChecksOff checksOff;
      made = InEdgeSense(made, sense);
      if (edgeMode) {
        if (ReplaceEdgeCurveUnchecked(edge_, made, tolerance_, true) != MX_ERROR_none)
          Common::DeleteEntity(made);
      } else if (!PutCurveOnFin(fin, made)) {
        Common::DeleteEntity(made);
      }
    } else {
      // Without a new curve the working copy may already be gone, hence the test that it exists.
      if (wrapper.WorkingTag() != faulty && Common::EntityExists(wrapper.WorkingTag()))
        Common::DeleteEntity(wrapper.WorkingTag());
      RemakeFaultySPCurve(fin, faulty, sense);
    }
  }

  // Check the edge again, splitting it first where its curve crosses itself.
  {
    // The inner block ends the tracking before the edge is checked.
    ScopedTracking tracking;
    KW_Edge(edge_, tolerance_).SplitAtSelfIntersection(tracking);
  }
  int faultCount = 0;
  // A check that cannot run is counted as finding no faults, and the method then returns true.
  if (Edge::CountCheckFaults(edge_, checkOptions_, faultCount) != MX_ERROR_none) faultCount = 0;
  if (faultCount == 0) return true;
  bool isCurve = false;
  Common::IsCurve(currentFault_.entity1, isCurve);
  // Curve healing has nothing to do for a fault on something other than a curve. The answer is
  // false if surfaces may not be modified; otherwise the caller carries on with the cut.
  if (!isCurve) {
    if (options_->suppress_surf_modification) return false;
    MX_LOGICAL_t isSurf = MX_LOGICAL_false;
    MX_ENTITY_is_surf(currentFault_.entity1, &isSurf);
    return std::nullopt;
  }
  return HealFaultyCurveInner();
}

// Fits the curve to the fin's interval and replaces the old one. On false the curve still belongs
// to the caller, who deletes it.
bool RemoveEdgeErrors::PutCurveOnFin(MX_FIN_t fin, MX_CURVE_t curve) {
  MX_INTERVAL_t interval{};
  if (AskFinInterval(fin, curve, interval) != MX_ERROR_none ||
      ReplaceFinCurve(fin, curve, interval) != MX_ERROR_none)
    return false;
  // The edge's precision was set for the old fin curve, so it is worked out again for the new one.
  Edge::OptimisePrecisionByVersion(edge_, tolerance_, true);
  DebugTrace(kTraceLevel, "Replaced fin %d", fin);
  return true;
}

// The way out when the wrapper made no curve: makes the SP-curve again on the surface of the fin's
// face, and falls back on the general fin repair if that fails or the fin refuses the result.
void RemoveEdgeErrors::RemakeFaultySPCurve(MX_FIN_t fin, MX_SPCURVE_t faulty, bool sense) {
  int faultCount = 0;
  // A curve that the geometry check accepts, or that cannot be checked, stays as it is.
  if (Geom::Check(faulty, faultCount, kGeomCheckFaultLimit) != MX_ERROR_none || faultCount == 0)
    return;
  MX_FACE_t face = MX_ENTITY_null;
  MX_SURF_t surf = MX_ENTITY_null;
  Fin::AskFace(fin, face);
  Face::AskSurf(face, surf);
  MX_INTERVAL_t interval{};
  AskFinInterval(fin, faulty, interval);
  MX_CURVE_t remade = MX_ENTITY_null;
  if (!RemakeSPCurve(faulty, interval, surf, tolerance_, remade)) {
    RepairFinCurves(fin, tolerance_, false, false);
    return;
  }
  // Success without a new curve leaves the fin untouched.
  if (remade == MX_ENTITY_null) return;
  remade = InEdgeSense(remade, sense);
  if (!PutCurveOnFin(fin, remade)) {
    Common::DeleteEntity(remade);
    RepairFinCurves(fin, tolerance_, false, false);
  }
}

// Heals the faulty curve as a single geometry and gives the result to the edges and the fin that
// use it. It returns false if the heal does not produce exactly one curve.
bool RemoveEdgeErrors::HealFaultyCurveInner() {
  MX_CURVE_t geom = currentFault_.entity1;
  MX_CLASS_t geomClass = Common::AskEntityClass(geom);
  if (geomClass == MX_CLASS_trcurve) {
    MX_TRCURVE_form_t form{};
    if (MX_TRCURVE_ask(geom, &form) != MX_ERROR_none || form.basis == MX_ENTITY_null) return false;
    // The record is moved to the basis as well, because the edges that use the curve are looked up
    // through it further down.
    geom = currentFault_.entity1 = form.basis;
    geomClass = MX_CLASS_spcurve;
  }
  MX_FIN_t fin = MX_ENTITY_null;
  // Owns the shortened copy, if one is made, and keeps it alive until the heal has run.
  ScopedGeomTag restricted;
  if (geomClass == MX_CLASS_spcurve && Curve::AskFin(geom, fin) == MX_ERROR_none &&
      fin != MX_ENTITY_null) {
    // When the fin covers another interval than the curve, a copy cut to the fin is healed. A
    // curve on 0 to 1 with a fin on 0.2 to 0.8 is cut; a difference of 1e-9 at an end is ignored.
    // If a step fails, the whole curve is healed.
    MX_INTERVAL_t finInterval{}, curveInterval{};
    MX_SPCURVE_form_t form{};
    if (Fin::FindInterval(fin, finInterval) == MX_ERROR_none &&
        Curve::AskInterval(geom, curveInterval) == MX_ERROR_none &&
        (std::abs(finInterval.low - curveInterval.low) >= kSameInterval ||
         std::abs(finInterval.high - curveInterval.high) >= kSameInterval) &&
        Common::AskSPCurve(geom, form) == MX_ERROR_none &&
        Curve::MakeSPCurves(geom, finInterval, form.surf, false, options_->tolerance,
                            restricted.Out()) == MX_ERROR_none &&
        restricted)
      geom = restricted.Get();
  }

  VHL_GeomHeal heal(Caller::kLibrary);
  if (heal.CheckGeometry(geom) != MND_ERROR_no_errors) return false;
  MND_GEOM_heal_o_t healOptions = MND_GEOM_heal_o_defaults;
  healOptions.mnd_version = kCurrentBehaviour;
  healOptions.tolerance = options_->tolerance;
  healOptions.remove_self_intersections = options_->remove_self_intersections;
  healOptions.remove_discontinuity = options_->remove_discontinuity;
  healOptions.angular_tolerance = options_->angular_tolerance;
  healOptions.thread_safety_policy = MND_thread_safety_chain;
  // Stays zero when the options are refused or the heal fails, which leads to the failure exit
  // below.
  int count = 0;
  MX_GEOM_t* geoms = nullptr;
  if (heal.CheckOptions(geom, &healOptions, false) == MND_ERROR_no_errors &&
      heal.Execute() == MND_ERROR_no_errors)
    heal.Output(count, geoms, true);
  restricted.Reset();

  // One fin or edge takes one curve, so a result in several pieces is deleted as a whole.
  if (count != 1) {
    if (count > 1) MX_ENTITY_delete(count, geoms);
    Common::FreeMemory(geoms);
    return false;
  }
  const MX_CURVE_t healed = geoms[0];
  Common::FreeMemory(geoms);

  // Asked of the curve in the fault record and not of geom, which may be the shortened copy that
  // no edge uses.
  std::vector<int> edges;
  int last = Curve::AskEdgesVector(currentFault_.entity1, edges);
  bool taken = false;
  // Several edges can share the curve. One success is enough for the healed curve to be in use,
  // and it must then not be deleted.
  for (const MX_EDGE_t user : edges) {
    last = ReplaceEdgeCurveUnchecked(user, healed, options_->tolerance, true);
    taken |= last == MX_ERROR_none;
  }
  if (fin != MX_ENTITY_null) {
    MX_INTERVAL_t interval{};
    last = Curve::AskInterval(healed, interval);
    if (last == MX_ERROR_none) last = ReplaceFinCurve(fin, healed, interval);
    // A refusal by the fin deletes the curve if no edge has taken it either.
    if (last != MX_ERROR_none && !taken) Common::DeleteEntity(healed);
  } else if (!taken) {
    Geom::DeleteIfUnused(healed);
  }
  // With a fin, its replacement decides the answer; without one, the last edge does.
  return last == MX_ERROR_none;
}

// Checks the edge again, files what is found and lets the kernel cut out a crossing that remains.
// True means that the edge has no faults, that those left are for others to handle, or that the
// cut fully worked.
bool RemoveEdgeErrors::CheckAndCutOutSelfIntersections() {
  std::vector<FaultRecord> faults;
  Edge::CheckFaults(edge_, checkOptions_, faults);
  if (faults.empty()) {
    DebugTrace(kTraceLevel, "%s", kNoFaultsLeft);
    return true;
  }
  DebugTrace(kTraceLevel,
             "We created %d new faults so adding them to the list of ones we need to fix\n",
             static_cast<int>(faults.size()));
  bool crosses = false;
  for (const FaultRecord& fault : faults) {
    // Faults of all kinds are filed, while the first self-intersection also becomes the current
    // fault.
    leftFaults.push_back(fault);
    if (fault.token == MX_FAULT_self_intersection && !crosses) {
      currentFault_ = fault;
      crosses = true;
    }
  }
  // Other kinds of fault are on the list by now, so this repair counts as done.
  if (!crosses) return true;
  if (!options_->remove_self_intersections) {
    DebugTrace(kTraceLevel, "%s", kNoFaultsLeft);
    return true;
  }

  // The kernel's repair, of the edge's curve or else of a fin's.
  MX_CURVE_t curve = MX_ENTITY_null;
  Edge::AskOrientedCurve(edge_, curve);
  // The search and the cut work on the basis, not on the trimmed curve around it.
  curve = BasisOf(curve);
  DebugTrace(kTraceLevel, "attempt fix on %d , %d\n", edge_, curve);
  KernelResult<MX_CURVE_self_ints_t, MX_CURVE_self_ints_f> selfInts;
  // The crossing may lie on a fin's curve instead. The first fin with one ends the search, and
  // curve then stays on that fin's basis for the cut.
  if (!FindSelfIntersections(curve, selfInts)) {
    std::vector<int> fins;
    Edge::AskFinsVector(edge_, fins);
    bool found = false;
    for (const MX_FIN_t fin : fins) {
      MX_CURVE_t finCurve = MX_ENTITY_null;
      Fin::AskCurve(fin, finCurve);
      curve = BasisOf(finCurve);
      DebugTrace(kTraceLevel, "    try fin curve %d\n", edge_);
      if ((found = FindSelfIntersections(curve, selfInts))) break;
    }
    if (!found) return false;
  }

  // The cut is held to a tenth of the tolerance: with a tolerance of 1e-5 the kernel may reshape
  // the curve within 1e-6.
  MX_CURVE_fix_self_int_o_t fixOptions{.o_t_version = 2,
                                       .method = MX_FIX_method_cut_out,
                                       .allow_partial = MX_LOGICAL_false,
                                       .tolerance = kCutOutToleranceFraction * options_->tolerance,
                                       .have_angular_tolerance = MX_LOGICAL_false,
                                       .angular_tolerance = 0.0,
                                       .behaviour = MX_CURVE_fix_behaviour_current};
  KernelOptionDefaults::FillCurveFixSelfIntOptions(fixOptions);
  KernelResult<MX_CURVE_fix_self_int_r_t, MX_CURVE_fix_self_int_r_f> fixed;
  if (const int code = MX_CURVE_fix_self_int(curve, &selfInts, &fixOptions, &fixed)) {
    DebugTrace(kTraceLevel, "failed to fix SX %d\n", code);
    DebugTrace(kTraceLevel, "return false for fixing a self X for clean_report");
    return false;
  }
  // From here on a failure lowers the answer, but the work goes on, so that usable parts still
  // reach the edge.
  bool outcome = true;
  if (fixed.status != MX_FIX_status_curve_complete) {
    outcome = false;
    DebugTrace(kTraceLevel, "    Not complete\n");
  }

  // The part of the edge not yet given a curve. With three curves the edge is split twice: the
  // first curve goes on edge_, the second on the edge beyond the first split, the third on the
  // edge beyond the second.
  MX_EDGE_t piece = edge_;
  for (int i = 0; i < fixed.n_curves; ++i) {
    const MX_CURVE_t part = fixed.curves[i];
    if (CountGeomFaults(part) > 0) {
      outcome = false;
      DebugTrace(kTraceLevel, "returned curve is still sx\n");
    }
    MX_EDGE_t beyond = MX_ENTITY_null;
    // The last curve takes all that is left, so no split follows it.
    if (i + 1 < fixed.n_curves) {
      MX_INTERVAL_t interval{};
      MX_VECTOR_t end{};
      MX_VERTEX_t vertex = MX_ENTITY_null;
      if (Curve::AskInterval(part, interval) != MX_ERROR_none ||
          Curve::Eval(part, interval.high, end) != MX_ERROR_none ||
          ImprintNewPointOnEdge(piece, end, vertex, beyond) != MX_ERROR_none) {
        outcome = false;
        DebugTrace(kTraceLevel, "failed to split edge\n");
        // Without the split there is no piece for the curves that follow; they are cleaned up
        // after the loop.
        break;
      }
    }
    // Done after the split, when the piece reaches no further than the end of this curve.
    if (ReplaceEdgeCurveUnchecked(piece, part, tolerance_, true) == MX_ERROR_none) {
      DebugTrace(kTraceLevel, "replaced edge curve success\n");
      int count = 0;
      if (Edge::CountCheckFaults(piece, checkOptions_, count) == MX_ERROR_none && count > 0) {
        outcome = false;
        DebugTrace(kTraceLevel, "...but still invalid\n");
      }
    } else {
      outcome = false;
    }
    piece = beyond;
  }
  // Pieces that no edge took are not left behind.
  for (int i = 0; i < fixed.n_curves; ++i) DeleteGeomIfUnowned(fixed.curves[i]);
  return outcome;
}

}  // namespace mendrix
