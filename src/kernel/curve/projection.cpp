/*
 * Makes curves on a surface from a given curve, either by a general projection or as SP-curves.
 * SP-curves come from two different kernel calls, wrapped by AppendSPCurves and
 * MakeStyledSPCurves, which collect the results in a vector. Where one curve is wanted, TakeOnly
 * then hands it over or deletes the lot. The two families fail differently: MakeSPCurves leaves
 * its output untouched, while those built on MakeOneSmoothSPCurve null it first.
 */
#include "kernel/curve/projection.h"

#include <array>

#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/common/entity.h"
#include "kernel/curve/queries.h"
#include "kernel/geom/ownership.h"
#include "kernel/kernel_result.h"
#include "kernel/scoped_geom.h"

namespace mendrix::ToMXApi::Curve {
namespace {

// Applies only where ProjectChecked does not leave the tolerance to the kernel.
constexpr double kProjectionTolerance = 1e-6;

// Hands out the only curve; otherwise deletes them all and gives `refusal`.
int TakeOnly(const std::vector<MX_SPCURVE_t>& made, int refusal, MX_SPCURVE_t& spcurve) {
  // A single curve passes to the caller, who has to delete it when done. In the other cases
  // `spcurve` is not written, so its value on entry survives.
  if (made.size() == 1) {
    spcurve = made.front();
    return MX_ERROR_none;
  }
  if (made.empty()) return refusal;
  // Held until they have gone: those that refuse to go are tried once more, one by one.
  std::vector<ScopedEntity> held(made.begin(), made.end());
  // After a failed joint deletion the guards still hold their curves and try again as `held` is
  // destroyed. The caller gets `refusal` either way, not the code of the deletion.
  if (Common::DeleteEntities(made) != MX_ERROR_none) return refusal;
  // These curves no longer exist, so the guards must forget them before their destructors run.
  for (ScopedEntity& gone : held) gone.Release();
  return refusal;
}

int AppendSPCurves(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_SURF_t surf, bool sameSense,
                   double tolerance, std::vector<MX_SPCURVE_t>& spcurves) {
  // Fits the kernel call to the shape that Collect works with: a subject, a count and an array.
  // Degenerate curves are ruled out here, as they are in MakeStyledSPCurves.
  const auto make = [&](MX_CURVE_t subject, int* count, MX_SPCURVE_t** made) {
    return MX_CURVE_make_spcurves(subject, interval, surf, /*allow_degenerate=*/false, sameSense,
                                  tolerance, count, made);
  };
  // Keeping what is there lets MakeSPCurvesTolerant add to a list that its caller has already
  // begun.
  return Collect(make, curve, spcurves, Existing::kKeep);
}

// Callers name only the field in which they differ from the defaults: MakeSPCurves2Vector sets
// `smooth`, and MakeOneSmoothSPCurve sets `sameSense`.
struct SPCurveStyle {
  bool sameSense = true;
  bool smooth = true;
};

// Replaces `spcurves` by at least one. A null interval is the whole curve.
int MakeStyledSPCurves(MX_CURVE_t curve, const MX_INTERVAL_t* interval, MX_SURF_t surf,
                       double tolerance, SPCurveStyle style, std::vector<MX_SPCURVE_t>& spcurves) {
  // Cleared before the interval is asked for, so that a failure there does not leave old curves in
  // the list.
  spcurves.clear();
  // Declared outside the branch because `interval` may point to it until the kernel call has been
  // made.
  MX_INTERVAL_t whole{};
  if (interval == nullptr) {
    if (const int code = AskInterval(curve, whole)) return code;
    interval = &whole;
  }
  const MX_CURVE_make_spcurves_2_o_t options{
      .o_t_version = 1,
      .degenerate = MX_SPCURVES_degenerate_omit,
      .same_sense = style.sameSense,
      .continuity = style.smooth ? MX_SPCURVES_continuity_smooth : MX_SPCURVES_continuity_any};
  const auto make = [&](MX_CURVE_t subject, int* count, MX_SPCURVE_t** made) {
    return MX_CURVE_make_spcurves_2(subject, *interval, surf, tolerance, &options, count, made);
  };
  if (const int code = Collect(make, curve, spcurves)) return code;
  // A kernel call that succeeds but makes nothing becomes an error here, so success means at least
  // one curve.
  return spcurves.empty() ? MX_ERROR_unsuitable_entity : MX_ERROR_none;
}

int MakeOneSmoothSPCurve(MX_CURVE_t curve, const MX_INTERVAL_t* interval, MX_SURF_t surf,
                         bool sameSense, double tolerance, MX_SPCURVE_t& spcurve) {
  // Nulled first because neither a failure below nor a refusal by TakeOnly writes to it.
  spcurve = MX_ENTITY_null;
  std::vector<MX_SPCURVE_t> made;
  const int code =
      MakeStyledSPCurves(curve, interval, surf, tolerance, {.sameSense = sameSense}, made);
  // On success `made` holds one curve or more: 1 is handed over, while 2 are both deleted and the
  // result is MX_ERROR_unsuitable_entity.
  return code != MX_ERROR_none ? code : TakeOnly(made, MX_ERROR_unsuitable_entity, spcurve);
}

}  // namespace

int Project(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_SURF_t surf,
            const MX_CURVE_project_o_t& options, MX_CURVE_t& projection) {
  projection = MX_ENTITY_null;
  KernelResult<MX_CURVE_project_r_t, MX_CURVE_project_r_f> result;
  ScopedEntityTracking tracking;
  // One curve with one interval goes in, and one surface; even so, the projection may come out in
  // several pieces.
  if (const int code =
          MX_CURVE_project(1, &curve, &interval, 1, &surf, &options, &result, &tracking)) {
    return code;
  }
  if (result.n_projections == 1) {
    projection = result.projections[0].curve;
    return MX_ERROR_none;
  }
  // Reached with no curve or with several. With 0 the loop does nothing; with 3 it gathers three
  // curves for deletion. The code is still MX_ERROR_none, so a caller must test `projection` as
  // well, as ProjectChecked does.
  std::vector<MX_CURVE_t> unwanted;
  for (int index = 0; index < result.n_projections; ++index)
    unwanted.push_back(result.projections[index].curve);
  Geom::DeleteSingles(unwanted);
  return MX_ERROR_none;
}

int ProjectChecked(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_SURF_t surf,
                   bool kernelTolerance, MX_CURVE_t& projection) {
  // Banning these classes is what makes the result an SP-curve. The options hold only a pointer to
  // this array, so it must stay alive until Project returns.
  constexpr std::array<MX_CLASS_t, 5> kSpaceCurves{MX_CLASS_line, MX_CLASS_circle, MX_CLASS_ellipse,
                                                   MX_CLASS_bcurve, MX_CLASS_icurve};
  // With `kernelTolerance` set, the tolerance is still filled in but is flagged as not given.
  const MX_CURVE_project_o_t options{.o_t_version = 6,
                                     .method = MX_PROJECT_method_normal,
                                     .reach = MX_PROJECT_reach_unlimited,
                                     .tracking = MX_PROJECT_tracking_default,
                                     .banning = MX_PROJECT_banned_classes_listed,
                                     .banned_classes = kSpaceCurves.data(),
                                     .n_banned_classes = CountOf(kSpaceCurves),
                                     .form = MX_PROJECT_form_default,
                                     .nominal = MX_PROJECT_nominal_none,
                                     .have_tolerance = !kernelTolerance,
                                     .tolerance = kProjectionTolerance,
                                     .action = MX_PROJECT_action_make_curves,
                                     .connection = MX_PROJECT_connection_none,
                                     .split = MX_PROJECT_split_default,
                                     .completion = MX_PROJECT_completion_none,
                                     .imprint_precision = MX_PROJECT_imprint_precision_default,
                                     .hidden = MX_PROJECT_hidden_kept,
                                     .behaviour = MX_PROJECT_behaviour_current,
                                     .report = MX_PROJECT_report_none};
  if (const int code = Project(curve, interval, surf, options, projection)) return code;
  // Turns the silent null of Project into an error, so that success here means a usable curve.
  return projection != MX_ENTITY_null ? MX_ERROR_none : MX_ERROR_not_one_curve;
}

int MakeSPCurves(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_SURF_t surf, bool sameSense,
                 double tolerance, MX_SPCURVE_t& spcurve) {
  std::vector<MX_SPCURVE_t> made;
  if (const int code = AppendSPCurves(curve, interval, surf, sameSense, tolerance, made))
    return code;
  // With 2 curves made, both are deleted, kGoalNotReached is returned and `spcurve` keeps its
  // earlier value.
  return TakeOnly(made, kGoalNotReached, spcurve);
}

int MakeSPCurvesOverInterval(MX_CURVE_t curve, MX_SURF_t surf, bool sameSense, double tolerance,
                             MX_SPCURVE_t& spcurve) {
  MX_INTERVAL_t whole{};
  if (const int code = AskInterval(curve, whole)) return code;
  return MakeSPCurves(curve, whole, surf, sameSense, tolerance, spcurve);
}

int MakeSPCurvesTolerant(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_SURF_t surf,
                         double tolerance, std::vector<MX_SPCURVE_t>& spcurves) {
  // Getting no curves counts as success here, unlike in MakeSPCurves2Vector.
  return AppendSPCurves(curve, interval, surf, /*sameSense=*/true, tolerance, spcurves);
}

int MakeSPCurves2Vector(MX_CURVE_t curve, MX_SURF_t surf, double tolerance,
                        std::vector<MX_SPCURVE_t>& spcurves, bool smooth,
                        const MX_INTERVAL_t* interval) {
  // The sense stays at its default, along the curve. Clearing `smooth` accepts curves of any
  // continuity.
  return MakeStyledSPCurves(curve, interval, surf, tolerance, {.smooth = smooth}, spcurves);
}

int MakeSPCurvesOnSurf(MX_CURVE_t curve, double tolerance, MX_SURF_t surf, MX_SPCURVE_t& spcurve,
                       const MX_INTERVAL_t* interval) {
  // A null interval is passed through as it is; MakeStyledSPCurves looks up the whole interval.
  return MakeOneSmoothSPCurve(curve, interval, surf, /*sameSense=*/true, tolerance, spcurve);
}

int MakeSPCurves2(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_SURF_t surf, bool sameSense,
                  double tolerance, MX_SPCURVE_t& spcurve) {
  return MakeOneSmoothSPCurve(curve, &interval, surf, sameSense, tolerance, spcurve);
}

}  // namespace mendrix::ToMXApi::Curve
