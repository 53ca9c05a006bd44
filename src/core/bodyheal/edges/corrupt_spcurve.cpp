// Corrupt SP-curves: five ways to a sound curve, tried in turn until one fully fixes it. Each but
// the last makes a new curve and puts it on the users of the old; a strategy that only partly
// succeeds still leaves its curve for the next to work on.

#include <algorithm>
#include <vector>

#include <mendrix/heal.h>
#include <vormel/bspline.h>
#include <vormel/errors.h>
#include <vormel/geom.h>
#include <vormel/precision.h>

#include "api/exceptions.h"
#include "api/recovery.h"
#include "api/version.h"
#include "core/bodyheal/edge_fault_remover.h"
#include "core/fit/curve_deviation.h"
#include "core/geomheal/geom_heal.h"
#include "core/healutil/queries/geom_queries.h"
#include "core/kw/spcurve/kw_spcurve.h"
#include "core/simplify/geom_simplifier.h"
#include "core/util/geometry/clipping.h"
#include "core/util/spline/bcurves.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"
#include "kernel/common/spcurve.h"
#include "kernel/curve/closest_point.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/curve/users.h"
#include "kernel/edge/precision.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/ownership.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/values/box.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// A control vertex further outside the surface's box than this is removed.
constexpr double kBoxMargin = 1e-11;
// How far the clip box reaches beyond a segment in a periodic direction.
constexpr double kPeriodicReach = 10.0;
// The part of the tolerance within which a refit is fitted.
constexpr double kRefitFraction = 0.333;

bool ClipsStraightSegments(int version) { return IsVersionAtLeast(version, Release(38, 1, 1)); }
bool IntersectsForTolerantEdges(int version) {
  return IsVersionAtLeast(version, Release(34, 1, 1));
}

bool Counts(FixOutcome outcome) { return CountsAsFixed(outcome); }

// The options of a geometry heal inside a repair.
MND_GEOM_heal_o_t InnerHealOptions(const MND_BODY_clean_o_t& clean) {
  // Starts from the library's defaults, so whatever is not set here keeps its default. The version
  // is fixed to the current behaviour and does not follow version_, unlike the steps gated in this
  // class.
  MND_GEOM_heal_o_t options = MND_GEOM_heal_o_defaults;
  options.mnd_version = kCurrentBehaviour;
  options.tolerance = clean.tolerance;
  options.remove_self_intersections = clean.remove_self_intersections;
  options.remove_discontinuity = clean.remove_discontinuity;
  options.angular_tolerance = clean.angular_tolerance;
  options.thread_safety_policy = MND_thread_safety_chain;
  return options;
}

// Clips a straight parameter-space segment to the box of its surface, widened without limit in a
// periodic direction. False when it is no such segment or nothing was cut.
bool ClipStraightSegment(KW_SPCurve& wrapper, MX_CURVE_t uvCurve, const MX_BCURVE_form_t& form,
                         MX_UVBOX_t box, bool periodicU, bool periodicV) {
  // Two vertices of degree 1 make a single straight piece, for which cutting at the box is a
  // matter of new end parameters. The vertices lie one after another, form.dimension numbers each,
  // which gives the offset of the second.
  if (form.degree != 1 || form.n_vertices != 2) return false;
  const double* first = form.vertices;
  const double* second = form.vertices + form.dimension;
  // A periodic direction has no real border, so the box is stretched around the segment. With u
  // from 0.5 to 3 it reaches from -9.5 to 13 and cannot cut in u. The box is a copy: the control
  // vertex test in the caller still uses the surface's own limits.
  if (periodicU) {
    box.umin = std::min(first[0], second[0]) - kPeriodicReach;
    box.umax = std::max(first[0], second[0]) + kPeriodicReach;
  }
  if (periodicV) {
    box.vmin = std::min(first[1], second[1]) - kPeriodicReach;
    box.vmax = std::max(first[1], second[1]) + kPeriodicReach;
  }
  MX_BOX_t segment = BoxFromCorners({first[0], first[1], 0}, {second[0], second[1], 0});
  bool changed = false;
  if (!ClipUVSegmentToBox(segment, box, changed) || !changed) return false;
  MX_INTERVAL_t interval{};
  // The cut ends are points in the parameter plane and are turned back into parameters of the
  // curve. The wrapper is changed after both conversions have succeeded, so on false the caller
  // can go on with it as it was.
  if (Curve::RangeVectorParam(uvCurve, MinCorner(segment), &interval.low) != MX_ERROR_none ||
      Curve::RangeVectorParam(uvCurve, MaxCorner(segment), &interval.high) != MX_ERROR_none)
    return false;
  wrapper.RebuildAsBCurveSPCurve(interval);
  return true;
}

}  // namespace

// Each strategy reads currentFault_.entity1 anew, because an earlier one may have moved it to the
// curve it made. Just kFixDone stops the sequence; a partial result is kept and the next strategy
// runs.
FixOutcome RemoveEdgeErrors::FixCorruptSPCurve() {
  MX_CLASS_t entityClass = 0;
  if (Common::AskEntityClass(currentFault_.entity1, entityClass) != MX_ERROR_none ||
      entityClass != MX_CLASS_spcurve)
    return kFixNotTried;

  const FixOutcome clipped = ClipSPCurveToSurfaceBox();
  if (clipped == kFixDone) return kFixDone;
  const FixOutcome healed = HealSPCurveByGeomHeal();
  if (healed == kFixDone) return kFixDone;

  FixOutcome simplified = kFixNotTried;
  {
    // Simplification gets half the tolerance, while the replacement on the users gets all of it:
    // 1e-5 becomes 5e-6 for the simplifier.
    const double halfTolerance = 0.5 * tolerance_;
    VHL_GeomSimplifier simplifier(version_);
    simplifier.SetTolerance(halfTolerance);
    const MX_SPCURVE_t spcurve = currentFault_.entity1;
    MX_SPCURVE_t simpler = MX_ENTITY_null;
    if (!simplifier.SimplifySPCurve(spcurve, simpler, halfTolerance, false, false) ||
        simpler == MX_ENTITY_null) {
      // Cleared so that a handle set by the unsuccessful first simplifier is not taken for a
      // result of the second.
      simpler = MX_ENTITY_null;
      SimplifySPCurveGeom(spcurve, simpler, halfTolerance, version_);
    }
    if (simpler != MX_ENTITY_null) {
      simplified = ReplaceCurveOnUsers(spcurve, simpler, tolerance_, true, true, false);
      if (Counts(simplified)) currentFault_.entity1 = simpler;
    }
  }
  if (simplified == kFixDone) return kFixDone;

  FixOutcome refitted = kFixFailed;
  {
    const MX_SPCURVE_t spcurve = currentFault_.entity1;
    MX_SPCURVE_form_t form{};
    int discontinuities = -1;
    MX_SPCURVE_t refit = MX_ENTITY_null;
    // The refit is left out just when the C1 count succeeds and is 0. A count that fails does not
    // prevent it. Where it is left out, refitted stays kFixFailed.
    if (Common::AskSPCurve(spcurve, form) == MX_ERROR_none &&
        !(Curve::CountDiscontinuities(form.bcurve, MX_CONTINUITY_c1, discontinuities) ==
              MX_ERROR_none &&
          discontinuities == 0) &&
        RefitSPCurve(spcurve, refit) && refit != MX_ENTITY_null) {
      refitted = ReplaceCurveOnUsers(spcurve, refit, tolerance_, true, true, false);
      if (Counts(refitted)) currentFault_.entity1 = refit;
      // A curve that was put on all its users but still has geometry faults is no full fix. The
      // downgrade lets the edge reset below run.
      if (refitted == kFixDone && CountGeomFaults(refit) != 0) refitted = kFixPartly;
    }
  }
  if (refitted == kFixDone) return kFixDone;

  const FixOutcome reset = ResetTolerantEdgesOfCurve();
  if (reset == kFixDone) return kFixDone;
  // The maximum goes by the numeric order of FixOutcome, so the order of its values decides which
  // result is reported. None of these five can be kFixDone, since each would have returned above.
  return std::max({clipped, healed, simplified, refitted, reset});
}

// Cuts the curve to the parameter box of its surface, either as a straight segment or by dropping
// control vertices. FixCurveGeomFaults calls it too, so currentFault_.entity1 must already be the
// SP-curve and not a trimmed curve around it.
FixOutcome RemoveEdgeErrors::ClipSPCurveToSurfaceBox() {
  const MX_SPCURVE_t spcurve = currentFault_.entity1;
  MX_SPCURVE_form_t spForm{};
  Common::ScopedBCurveForm form;
  form.shape = MX_SPLINE_CLAIM_curve_shape_unset;
  form.knot_kind = MX_SPLINE_CLAIM_knots_unset;
  form.self_int = MX_SPLINE_CLAIM_self_int_unset;
  if (Common::AskSPCurve(spcurve, spForm) != MX_ERROR_none ||
      Common::AskBCurve(spForm.bcurve, form) != MX_ERROR_none)
    return kFixQueryFailed;

  KW_SPCurve wrapper(spcurve);
  MX_UVBOX_t box{};
  bool periodicU = false, periodicV = false;
  if (Surf::AskUVBox(spForm.surf, box) != MX_ERROR_none) {
    box = {};
  } else if (Surf::AskPeriodicity(spForm.surf, periodicU, periodicV) != MX_ERROR_none) {
    // Both flags are cleared so that a failed query widens the box in neither direction.
    periodicU = periodicV = false;
  }

  FixOutcome outcome = kFixNotTried;
  if (!(ClipsStraightSegments(version_) &&
        ClipStraightSegment(wrapper, spForm.bcurve, form, box, periodicU, periodicV))) {
    // Take out every control vertex that lies outside the box.
    wrapper.LoadCache();
    bool removed = false;
    // The loop runs over the form read at the start, not over the wrapper, so removals do not
    // shift its indices. Vertices are removed by position. With an upper limit of 1.0, a u of 1.0
    // + 5e-12 stays and one of 1.0 + 2e-11 goes.
    for (int i = 0; i < form.n_vertices; ++i) {
      const double u = form.vertices[i * form.dimension];
      const double v = form.vertices[i * form.dimension + 1];
      if (u < box.umin - kBoxMargin || u > box.umax + kBoxMargin || v < box.vmin - kBoxMargin ||
          v > box.vmax + kBoxMargin) {
        wrapper.RemoveControlPointAt({u, v});
        removed = true;
      }
    }
    // With nothing outside the box the method ends before a new entity is made, and the old curve
    // stays in use.
    if (!removed) return kFixNotTried;
  }
  const MX_SPCURVE_t clipped = wrapper.CreateEntity();
  if (clipped == MX_ENTITY_null) return kFixFailed;
  outcome = ReplaceCurveOnUsers(spcurve, clipped, tolerance_, true, true, false);
  // The faulty entity moves to the new curve when the replacement counts, so the next strategy
  // builds on the clipped curve. Otherwise it stays with the old one.
  if (Counts(outcome)) currentFault_.entity1 = clipped;
  return outcome;
}

FixOutcome RemoveEdgeErrors::HealSPCurveByGeomHeal() {
  // The heal is meant to remove discontinuities, so it is not run when the caller's options forbid
  // that.
  if (!options_->remove_discontinuity) return kFixAllTriesFailed;
  const MX_SPCURVE_t spcurve = currentFault_.entity1;
  MX_CLASS_t entityClass = 0;
  if (Common::AskEntityClass(spcurve, entityClass) != MX_ERROR_none ||
      entityClass != MX_CLASS_spcurve)
    return kFixFailed;

  const MND_GEOM_heal_o_t healOptions = InnerHealOptions(*options_);
  VHL_GeomHeal heal(Caller::kLibrary);
  // The check throws for geometry that the heal does not take, a compound body's among them: for
  // the edge that is one way of repair that fails, not the end of its repair.
  const int checked = TryOrElse([&] { return heal.CheckOptions(spcurve, &healOptions, false); },
                                [] {
                                  const auto* refused = HandledAs<CKWMildErrorException>();
                                  // Just the mild error is turned into its code, which then fails
                                  // the comparison below. Any other exception is passed on to the
                                  // caller.
                                  if (refused == nullptr) throw;
                                  return refused->Code();
                                });
  if (checked != MND_ERROR_no_errors || heal.Execute() != MND_ERROR_no_errors) return kFixFailed;
  int count = 0;
  MX_GEOM_t* geoms = nullptr;
  heal.Output(count, geoms, true);
  if (count <= 0) {
    // The array comes from the kernel's memory and is freed on this path as well as on the
    // successful one.
    Common::FreeMemory(geoms);
    return kFixFailed;
  }
  // The first result is kept and the other entities are deleted. The handle is read before the
  // array is freed.
  const MX_SPCURVE_t healed = geoms[0];
  for (int i = 1; i < count; ++i) Common::DeleteEntity(geoms[i]);
  Common::FreeMemory(geoms);

  FixOutcome outcome = ReplaceCurveOnUsers(spcurve, healed, tolerance_, true, true, false);
  if (!Counts(outcome)) {
    // The failed replacement may already have deleted the curve, so its existence is asked first.
    // It is deleted if unused, which spares a curve that some user did take.
    if (Common::EntityExists(healed)) Geom::DeleteIfUnused(healed);
    return outcome;
  }
  currentFault_.entity1 = healed;
  if (outcome == kFixDone) {
    MX_SPCURVE_form_t form{};
    int corners = 0;
    // A full replacement counts as done when the healed curve has no G1 corners left. If the count
    // cannot be made, the result is lowered to kFixPartly as well, so FixCorruptSPCurve goes on to
    // simplify.
    if (Common::AskSPCurve(healed, form) != MX_ERROR_none ||
        Common::CountBCurveG1Discontinuities(form.bcurve, corners) != MX_ERROR_none || corners > 0)
      outcome = kFixPartly;
  }
  return outcome;
}

bool RemoveEdgeErrors::RefitSPCurve(MX_SPCURVE_t spcurve, MX_SPCURVE_t& result) {
  result = MX_ENTITY_null;
  // With a repair tolerance of 1e-4 in use and a general tolerance of 1e-5, the limit is 1e-4. The
  // fit is then made within 3.33e-5, which leaves room for the deviation added by later steps.
  const double tolerance = options_->use_repair_tolerance
                               ? std::max(options_->repair_tolerance, options_->tolerance)
                               : options_->tolerance;
  MX_SPCURVE_form_t form{};
  MX_INTERVAL_t interval{};
  if (Common::AskSPCurve(spcurve, form) != MX_ERROR_none ||
      Curve::AskInterval(spcurve, interval) != MX_ERROR_none)
    return false;
  MX_BCURVE_t fitted = MX_ENTITY_null;
  if (Curve::CreateFittedBCurve(spcurve, interval, tolerance * kRefitFraction,
                                options_->angular_tolerance, false, fitted) != MX_ERROR_none ||
      fitted == MX_ENTITY_null)
    return false;
  const MX_BCURVE_t flat = FlattenBCurveTo2D(fitted);
  // Flattening may hand back the same curve, which must then be kept. If it gives a new curve or
  // null, the fitted one is no longer needed and is deleted.
  if (flat != fitted) Common::DeleteEntity(fitted);
  if (flat == MX_ENTITY_null) return false;

  MX_SPCURVE_t refit = MX_ENTITY_null;
  if (Common::CreateSPCurve({.surf = form.surf, .bcurve = flat}, refit, true) != MX_ERROR_none ||
      refit == MX_ENTITY_null) {
    // No SP-curve has taken over the flat curve, so it is deleted here.
    Common::DeleteEntity(flat);
    return false;
  }
  // The fit's own tolerance says nothing about the flattened curve on the surface. The finished
  // curve is therefore measured against the old one over the old interval and rejected beyond the
  // limit.
  if (MaxDeviationFromGeom(spcurve, interval, refit, 0, false, 0) > tolerance) {
    Common::DeleteEntity(refit);
    return false;
  }
  result = refit;
  return true;
}

// Works on the edges instead of the curve: each tolerant edge whose fin uses the curve gets a
// curve from the surface intersection, or else a precision reset. Of three fins with two edges
// reset and one not tolerant, the result is kFixPartly.
FixOutcome RemoveEdgeErrors::ResetTolerantEdgesOfCurve() {
  std::vector<int> fins;
  if (Curve::AskUsers(currentFault_.entity1, fins) != MX_ERROR_none || fins.empty())
    return kFixNotTried;
  const MX_RESET_METHOD_t method = IntersectsForTolerantEdges(version_)
                                       ? MX_RESET_METHOD_intersect
                                       : MX_RESET_METHOD_nominal_first;
  bool someSucceeded = false, someFailed = false;
  for (const MX_FIN_t fin : fins) {
    MX_EDGE_t edge = MX_ENTITY_null;
    bool tolerant = false;
    if (Fin::AskEdge(fin, edge) != MX_ERROR_none || edge == MX_ENTITY_null ||
        Edge::IsTolerantBool(edge, tolerant) != MX_ERROR_none || !tolerant) {
      // An edge that is missing or not tolerant cannot be reset, so the curve stays in use there
      // and the whole cannot count as done.
      someFailed = true;
      continue;
    }
    bool succeeded = ReplaceCurveBySurfaceIntersection(&edge, tolerance_, -1, false);
    if (!succeeded) {
      MX_RESET_t outcome = MX_RESET_done;
      succeeded = Edge::ResetPrecision(edge, outcome, method, false) == MX_ERROR_none &&
                  outcome == MX_RESET_done;
    }
    (succeeded ? someSucceeded : someFailed) = true;
  }
  if (!someSucceeded) return kFixFailed;
  if (someFailed) return kFixPartly;
  // All the edges now have other curves, so the old handle is dropped and code that runs later
  // does not work on it.
  currentFault_.entity1 = MX_ENTITY_null;
  return kFixDone;
}

}  // namespace mendrix
