/*
 * Keeps the record for one curve that is to be converted to a B-spline, smoothed or constrained,
 * together with its users and the curve made to replace it. Initialise reads the curve and the
 * options, Classify decides what is wanted and collects the users, and MakeNewCurve or
 * MakeSubCurve then builds geometry for the attaching methods in curve_attach.cpp. Classify must
 * come before the making steps, which rely on its flags, tolerance and interval. The record
 * deletes newCurve only while newCurveOwned is true. The option structures are held by pointer and
 * must outlive their use here.
 */
#include "core/preprocess/curves/curve_prep_curve.h"

#include <algorithm>
#include <cmath>

#include <vormel/attach.h>
#include <vormel/curve.h>
#include <vormel/derived_geom.h>
#include <vormel/errors.h>
#include <vormel/geom.h>
#include <vormel/spline_fit.h>

#include "api/recovery.h"
#include "api/version.h"
#include "core/healutil/replacement/curve_spline_conversion.h"
#include "core/kw/bcurve/bcurve.h"
#include "core/kw/spcurve/kw_spcurve.h"
#include "core/util/spline/bcurves.h"
#include "kernel/common/entity.h"
#include "kernel/common/spcurve.h"
#include "kernel/curve/queries.h"
#include "kernel/curve/users.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/interval.h"
#include "kernel/fin/geometry.h"
#include "kernel/surf/evaluation.h"

namespace mendrix {

namespace {

constexpr MX_CLASS_t kUnknownClass = 500;
// Returned when no user leads to a curve, and when the parameter-space curve has no C2
// discontinuity to remove.
constexpr int kNothingToFix = 914;
constexpr int kNoCurve = 1060;

// The result spans both intervals and the space between them: 0 to 2 widened by 5 to 6 is 0 to 6.
void Widen(MX_INTERVAL_t& interval, const MX_INTERVAL_t& other) {
  interval.low = std::min(interval.low, other.low);
  interval.high = std::max(interval.high, other.high);
}

}  // namespace

CurvePrepCurve::CurvePrepCurve(MX_CURVE_t target, MX_ENTITY_t ownerEntity, int behaviourVersion,
                               const MND_GEOM_convert_to_bspline_o_t* conversion,
                               const MND_GEOM_ensure_continuity_o_t* continuity,
                               const MND_GEOM_rep_constraints_o_t* constraintOptions)
    : owner(ownerEntity), version(behaviourVersion) {
  Initialise(target, conversion, continuity, constraintOptions);
}

CurvePrepCurve::~CurvePrepCurve() {
  CleanUp([&] { DeleteOwnedNewCurve(); });
}

void CurvePrepCurve::Reset(MX_CURVE_t target, const MND_GEOM_convert_to_bspline_o_t* conversion,
                           const MND_GEOM_ensure_continuity_o_t* continuity,
                           const MND_GEOM_rep_constraints_o_t* constraintOptions) {
  // Has to come first, since Initialise sets newCurve to null and an unattached curve would then
  // be lost. Owner and version are kept from the constructor.
  DeleteOwnedNewCurve();
  fins.clear();
  edges.clear();
  nominalEdges.clear();
  changedEdges.clear();
  // A reused record must not cut or refuse by the last curve's discontinuities.
  discontinuityParams.clear();
  Initialise(target, conversion, continuity, constraintOptions);
}

// Does not touch the user lists or the discontinuity parameters; Reset clears them before calling
// it.
void CurvePrepCurve::Initialise(MX_CURVE_t target,
                                const MND_GEOM_convert_to_bspline_o_t* conversion,
                                const MND_GEOM_ensure_continuity_o_t* continuity,
                                const MND_GEOM_rep_constraints_o_t* constraintOptions) {
  curve = target;
  splineConversion = conversion;
  ensureContinuity = continuity;
  representationConstraints = constraintOptions;
  if (ToMXApi::Common::AskEntityClass(curve, curveClass) != MX_ERROR_none) {
    curveClass = kUnknownClass;
  }
  curveRange = {};
  periodic = false;
  ToMXApi::Curve::AskParam(curve, curveRange, periodic);
  newCurve = MX_ENTITY_null;
  newCurveOwned = true;
  subCurve = MX_ENTITY_null;
  interval = {};
  tolerance = 0.0;
  convert = false;
  hasDiscontinuities = false;
  exact = false;
  // Stands until a fit has measured the real value. A curve made by constraints alone therefore
  // gives its edges a precision of at most 1e-7, ten times this, in AttachNewCurve.
  deviation = 1e-8;
  continuityWanted = false;
  angularTolerance = 0.0;
  if (ensureContinuity != nullptr) {
    angularTolerance = ensureContinuity->angular_tolerance;
    const int level = ensureContinuity->level;
    const bool all = level == MND_GEOM_continuity_level_all;
    const bool loose = curveClass == MX_CLASS_line || curveClass == MX_CLASS_icurve ||
                       curveClass == MX_CLASS_spcurve || curveClass == MX_CLASS_fcurve;
    // These four classes are smoothed at the lower level too. Other curves, B-curves among them,
    // are smoothed only when the level asks for all.
    continuityWanted = all || (loose && level == MND_GEOM_continuity_level_spcurves);
  }
  constraints = {};
  CopyRepConstraintOptions(constraints, representationConstraints, continuityWanted ? 2 : 1);
}

void CurvePrepCurve::DeleteOwnedNewCurve() {
  if (newCurve != MX_ENTITY_null && newCurveOwned) ToMXApi::Common::DeleteEntity(newCurve);
  newCurve = MX_ENTITY_null;
  newCurveOwned = true;
}

// A B-curve needs no conversion. The general switch covers the other classes; without it only
// intersection and foreign curves have a switch of their own.
bool CurvePrepCurve::IsConversionRequested() const {
  if (splineConversion == nullptr || curveClass == MX_CLASS_bcurve) return false;
  if (splineConversion->curves_to_bcurves) return true;
  if (curveClass == MX_CLASS_icurve) return splineConversion->intersection_curves_to_bcurves;
  if (curveClass == MX_CLASS_fcurve) return splineConversion->foreign_curves_to_bcurves;
  return false;
}

// Sets the flags and the tolerance, then lists the users. When nothing needs doing it returns 0
// before any user is collected. Call it once after construction or Reset, because nominalEdges is
// appended to.
int CurvePrepCurve::Classify() {
  // Also fills discontinuityParams, which the splitting and trimming steps read. Nothing is
  // searched unless continuity is wanted, and that implies that ensureContinuity is set.
  auto findDiscontinuities = [&] {
    return continuityWanted &&
           ToMXApi::Curve::FindDiscontinuities(curve, MX_CONTINUITY_c2, discontinuityParams) ==
               MX_ERROR_none &&
           !discontinuityParams.empty();
  };
  bool constraintsOnly = false;
  if (curveClass == MX_CLASS_spcurve) {
    convert = splineConversion != nullptr && splineConversion->curves_to_bcurves;
    hasDiscontinuities = findDiscontinuities();
    if (convert) {
      tolerance = splineConversion->tolerance;
      // One curve serves both jobs here, so the looser limit applies: 1e-5 for conversion and 1e-4
      // for continuity give 1e-4.
      if (hasDiscontinuities) tolerance = std::max(tolerance, ensureContinuity->tolerance);
    } else if (hasDiscontinuities) {
      tolerance = ensureContinuity->tolerance;
    } else {
      constraintsOnly = true;
    }
  } else {
    // Conversion wins for these classes: the discontinuity search is then skipped and
    // hasDiscontinuities stays false.
    convert = IsConversionRequested();
    if (convert) {
      tolerance = splineConversion->tolerance;
    } else if (findDiscontinuities()) {
      hasDiscontinuities = true;
      tolerance = ensureContinuity->tolerance;
    } else {
      constraintsOnly = true;
    }
  }
  if (constraintsOnly) {
    if (representationConstraints == nullptr) return 0;
    const MX_GEOM_t constrained = ApplyRepresentationConstraints(constraints, curve);
    // An unchanged or missing result means there is nothing to replace, so no users are listed.
    if (constrained == MX_ENTITY_null || constrained == curve) return 0;
    newCurve = constrained;
    newCurveOwned = true;
    exact = false;
    tolerance = representationConstraints->constraint_tolerance;
  }

  ToMXApi::Curve::AskEdgesVector(curve, edges);
  std::vector<int> nominal;
  ToMXApi::Curve::AskEdgesNominalVector(curve, nominal);
  for (const int edge : nominal) {
    // The kernel may name an edge in both lists; keeping it out of the second stops it from being
    // replaced twice.
    if (std::find(edges.begin(), edges.end(), edge) == edges.end()) nominalEdges.push_back(edge);
  }
  if (curveClass == MX_CLASS_spcurve && hasDiscontinuities) {
    // Fins are collected only for an SP-curve that is to be smoothed; in the other cases the list
    // stays empty.
    if (const int code = ToMXApi::Curve::AskUsers(curve, fins)) return code;
    // With fins alone the job becomes smoothing in parameter space, and with edges alone it
    // becomes plain conversion. When both kinds are present both flags stay set, and
    // AttachNewCurve fits a second curve for the fins.
    if (convert) {
      if (!fins.empty() && edges.empty() && nominalEdges.empty()) {
        convert = false;
      } else if ((!edges.empty() || !nominalEdges.empty()) && fins.empty()) {
        hasDiscontinuities = false;
      }
    }
  }
  // The lists must be complete by now, because the interval is the span over all of them.
  ComputeUsersInterval(interval);
  return 0;
}

bool CurvePrepCurve::AskState(MX_CURVE_t& curveOut, MX_INTERVAL_t& intervalOut, bool& continuity,
                              double& toleranceOut) const {
  curveOut = curve;
  intervalOut = interval;
  continuity = continuityWanted;
  toleranceOut = tolerance;
  return true;
}

// Ownership is left as it stands. It is true after Initialise, so the record deletes the curve if
// it is never attached.
bool CurvePrepCurve::SetNewCurve(MX_CURVE_t made, bool isExact) {
  newCurve = made;
  exact = isExact;
  return true;
}

// A value below 1e-8, such as 0, brings back the tolerance from the options by the same choice
// that Classify makes. A value of 1e-7 is taken as given.
void CurvePrepCurve::SetTolerance(double t) {
  if (t >= 1e-8) {
    tolerance = t;
  } else if (convert) {
    tolerance = splineConversion->tolerance;
    if (hasDiscontinuities) tolerance = std::max(tolerance, ensureContinuity->tolerance);
  } else if (hasDiscontinuities) {
    tolerance = ensureContinuity->tolerance;
  } else if (representationConstraints != nullptr) {
    tolerance = representationConstraints->constraint_tolerance;
  } else {
    tolerance = 0.0;
  }
}

// Differs from ConstrainNewCurve in that it reports a failure. False means the constraints gave no
// curve and the held one has been deleted.
bool CurvePrepCurve::ApplyConstraints() {
  if (newCurve == MX_ENTITY_null || representationConstraints == nullptr) return true;
  const MX_GEOM_t constrained = ApplyRepresentationConstraints(constraints, newCurve);
  if (constrained == MX_ENTITY_null) {
    ToMXApi::Common::DeleteEntity(newCurve);
    newCurve = MX_ENTITY_null;
    return false;
  }
  if (constrained != newCurve) {
    ToMXApi::Common::DeleteEntity(newCurve);
    newCurve = constrained;
    // The constrained curve is no longer the one whose exactness was judged, so edges must take it
    // with a precision.
    exact = false;
  }
  return true;
}

// If the constraints give nothing, newCurve ends up null without a return value to say so, and
// callers have to test it.
void CurvePrepCurve::ConstrainNewCurve() {
  if (newCurve == MX_ENTITY_null || representationConstraints == nullptr) return;
  const MX_GEOM_t constrained = ApplyRepresentationConstraints(constraints, newCurve);
  if (constrained == newCurve) return;
  ToMXApi::Common::DeleteEntity(newCurve);
  newCurve = constrained;
  exact = false;
}

int CurvePrepCurve::ComputeUsersInterval(MX_INTERVAL_t& out) {
  out = {};
  int result = 0;
  // Without this flag the span would start from the empty interval at 0, and a single user on 5 to
  // 8 would give 0 to 8.
  bool started = false;
  auto add = [&](const MX_INTERVAL_t& part) {
    if (!started) {
      out = part;
      started = true;
    } else {
      Widen(out, part);
    }
  };
  for (std::size_t i = 0; i < edges.size(); ++i) {
    MX_INTERVAL_t part{};
    const int code = ToMXApi::Edge::FindInterval(edges[i], part);
    // The returned code is that of the first edge, or of the first nominal edge if there are no
    // edges. Users whose interval cannot be found are left out of the span.
    if (i == 0) result = code;
    if (code == MX_ERROR_none) add(part);
  }
  for (std::size_t i = 0; i < nominalEdges.size(); ++i) {
    MX_INTERVAL_t part{};
    const int code = ToMXApi::Edge::FindInterval(nominalEdges[i], part);
    if (i == 0 && edges.empty()) result = code;
    if (code == MX_ERROR_none) add(part);
  }
  for (const int fin : fins) {
    MX_INTERVAL_t part{};
    if (MX_FIN_find_interval(fin, &part) == MX_ERROR_none) add(part);
  }
  // Users on either side of the seam can add up to more than one period. On a range of 0 to 6, the
  // parts 1 to 3 and 5 to 8 span 7, so the range itself is used.
  if (periodic && out.high - out.low > curveRange.high - curveRange.low) out = curveRange;
  return result;
}

// The output equals the input on each error path, so FitBCurve can use it without looking at the
// code. On a periodic curve with range 0 to 6, an interval of 5 to 8 becomes 0 to 6.
int CurvePrepCurve::PeriodicInterval(const MX_INTERVAL_t& in, MX_INTERVAL_t& out) {
  out = in;
  if (curveClass != MX_CLASS_spcurve) return 30;
  if (in.low - in.high > 1e-8) return 39;
  bool isPeriodic = false;
  if (const int code = ToMXApi::Curve::IsPeriodic(curve, isPeriodic)) return code;
  if (isPeriodic && (curveRange.low - in.low > 1e-8 || in.high - curveRange.high > 1e-8)) {
    out = curveRange;
  }
  return 0;
}

// Earlier replacements may have changed the curve under the users, so the tag is read again from
// the first user that has one: edges, then nominal edges, then fins.
int CurvePrepCurve::RefreshCurve() {
  curve = MX_ENTITY_null;
  if (!edges.empty()) {
    if (const int code = ToMXApi::Edge::AskCurve(edges.front(), curve)) return code;
  }
  if (curve == MX_ENTITY_null && !nominalEdges.empty()) {
    if (const int code = ToMXApi::Edge::AskCurveNominal(nominalEdges.front(), curve)) return code;
  }
  if (curve == MX_ENTITY_null && !fins.empty()) {
    if (const int code = ToMXApi::Fin::AskCurve(fins.front(), curve)) return code;
  }
  return curve == MX_ENTITY_null ? kNothingToFix : 0;
}

// Keeps a curve that is already there, for instance one made by constraints in Classify. A return
// of 0 does not promise a curve, so callers must test newCurve too.
int CurvePrepCurve::MakeNewCurve(const MX_INTERVAL_t* given) {
  if (newCurve != MX_ENTITY_null || (!convert && !hasDiscontinuities)) return 0;
  if (const int code = RefreshCurve()) return code;
  if (convert && hasDiscontinuities) {
    // The edges come first and need a curve in space. AttachNewCurve asks for the parameter-space
    // fit later, when it reaches the fins.
    const int code = FitBCurve(given, false);
    if (code != 0) newCurve = MX_ENTITY_null;
    return code;
  }
  if (convert && !continuityWanted) {
    MX_CURVE_t made = MX_ENTITY_null;
    bool isExact = false;
    if (SplineConvertCurveGeometry(curve, given != nullptr ? *given : interval, false, false,
                                   tolerance, made, isExact) &&
        made != MX_ENTITY_null) {
      exact = isExact;
      newCurve = made;
      newCurveOwned = true;
      ConstrainNewCurve();
    }
    return 0;
  }
  // Reached when converting with continuity wanted but no discontinuity found, which fits in
  // space, or when only smoothing, which keeps an SP-curve on its surface.
  const int code = FitBCurve(given, !convert);
  if (code != 0) newCurve = MX_ENTITY_null;
  return code;
}

// Fits one B-curve over the given interval, or over the users' interval when none is given. For an
// SP-curve in parameter space it fits the underlying 2D curve and puts the result back on the same
// surface.
int CurvePrepCurve::FitBCurve(const MX_INTERVAL_t* given, bool inParameterSpace) {
  MX_INTERVAL_t range = given != nullptr ? *given : interval;
  MX_CURVE_t source = curve;
  MX_SURF_t surf = MX_ENTITY_null;
  double scale = 1.0;
  const bool spcurve = curveClass == MX_CLASS_spcurve && inParameterSpace;
  if (spcurve) {
    MX_SPCURVE_form_t form{};
    if (const int code = MX_SPCURVE_ask(curve, &form)) return code;
    surf = form.surf;
    source = form.bcurve;
    int count = 0;
    if (ToMXApi::Curve::CountDiscontinuities(source, MX_CONTINUITY_c2, count) == MX_ERROR_none &&
        count == 0) {
      return kNothingToFix;
    }
    if (IsVersionAtLeast(version, Release(36, 1, 0))) {
      MX_BOX_t box{};
      MX_INTERVAL_t uScale{}, vScale{};
      if (ToMXApi::Curve::FindBox(source, box, &range) == MX_ERROR_none &&
          ToMXApi::Surf::AskDerivativeScales(surf, {box.xmin, box.ymin, box.xmax, box.ymax}, uScale,
                                             vScale) == MX_ERROR_none) {
        const double m = std::max(uScale.high, vScale.high);
        // The tolerance is a distance in space while the fit runs in surface parameters, so it
        // shrinks where the surface stretches them. A largest scale of 4 turns 1e-5 into 2.5e-6;
        // scales below 1 do not loosen it.
        if (m >= 1.0) scale = 1.0 / m;
      }
    }
    MX_INTERVAL_t wrapped{};
    PeriodicInterval(range, wrapped);
    range = wrapped;
  }
  double fitTolerance = scale * tolerance;
  // Written as a negated test so that a NaN also ends at the floor. A scaled tolerance of 1e-9 is
  // raised to 1e-8.
  if (!(fitTolerance > 1e-8)) fitTolerance = 1e-8;

  const MX_BCURVE_create_fitted_o_t options{.o_t_version = 2,
                                            .source = MX_FIT_source_curve,
                                            .curve = source,
                                            .interval = range,
                                            .tolerance = fitTolerance,
                                            .angular_tolerance = angularTolerance,
                                            .allow_rational = MX_LOGICAL_false};
  MX_BCURVE_t fitted = MX_ENTITY_null;
  MX_FIT_r_t fit{};
  const int code = MX_BCURVE_create_fitted(&options, &fitted, &fit);
  MX_CURVE_t made = MX_ENTITY_null;
  if (code == MX_ERROR_none && fitted != MX_ENTITY_null &&
      fit.status == MX_FIT_status_curve_fitted) {
    made = fitted;
  } else if (fitted != MX_ENTITY_null) {
    ToMXApi::Common::DeleteEntity(fitted);
  }
  if (made != MX_ENTITY_null && spcurve) {
    const MX_CURVE_t flat = FlattenBCurveTo2D(made);
    // The flattening may hand back the same curve, which must then survive. If it gives null, the
    // 3D fit is deleted here as well.
    if (flat != made) ToMXApi::Common::DeleteEntity(made);
    made = MX_ENTITY_null;
    if (flat != MX_ENTITY_null) {
      MX_SPCURVE_t onSurf = MX_ENTITY_null;
      if (ToMXApi::Common::CreateSPCurve({surf, flat}, onSurf, true) == MX_ERROR_none &&
          onSurf != MX_ENTITY_null) {
        made = onSurf;
      } else {
        ToMXApi::Common::DeleteEntity(flat);
      }
    }
  }
  newCurve = made;
  if (newCurve == MX_ENTITY_null) return code;
  newCurveOwned = true;
  deviation = fit.deviation;
  // Decides how AttachNewCurve treats edges: a deviation of 4e-9 replaces the curve directly,
  // while 2e-8 goes through an edge precision.
  exact = deviation <= 5e-9;
  // Must follow the line that sets exact, because a changed curve clears that flag again.
  ConstrainNewCurve();
  return code;
}

// Leaves the result in subCurve and returns 0 on each path, so null is the only sign that nothing
// was made. The earlier tag is dropped without deletion; callers dispose of it first.
int CurvePrepCurve::MakeSubCurve(const MX_INTERVAL_t* given) {
  subCurve = MX_ENTITY_null;
  if ((curveClass != MX_CLASS_bcurve && curveClass != MX_CLASS_spcurve) || !HasUsers()) return 0;
  const MX_INTERVAL_t range = given != nullptr ? *given : interval;
  const double a = range.low, b = range.high;
  const double lo = curveRange.low, hi = curveRange.high;
  auto within = [&](double x) { return x > lo - 1e-11 && x < hi + 1e-11; };
  if (!within(a) || !within(b)) return 0;
  // An interval that covers the whole curve needs no trimming, so at least one end must lie inside
  // the range.
  if (!(a > lo + 1e-11 || b < hi - 1e-11)) return 0;
  for (const double p : discontinuityParams) {
    // A discontinuity at an end counts as inside. On a curve from 0 to 10 with one at 5, the
    // interval 2 to 5 is refused and 6 to 9 is cut.
    if (a - 1.6e-14 < p && p < b + 1.6e-14) return 0;
  }
  if (curveClass == MX_CLASS_spcurve) {
    MX_CURVE_t made = MX_ENTITY_null;
    if (MakeSPCurveOverInterval(curve, range, made) == 0) subCurve = made;
    return 0;
  }
  KW_BCurve wrapper(curve);
  MX_INTERVAL_t own{};
  if (MX_CURVE_ask_interval(curve, &own) == MX_ERROR_none) wrapper.SetInterval(own);
  MX_INTERVAL_t part = range;
  wrapper.TrimToInterval(part);
  const MX_GEOM_t made = wrapper.CreateEntity();
  if (made != MX_ENTITY_null) subCurve = made;
  return 0;
}

// The caller owns the curve that comes back. On failure it is null and the return value is
// kNoCurve.
int MakeSPCurveOverInterval(MX_CURVE_t curve, const MX_INTERVAL_t& range, MX_CURVE_t& made) {
  made = MX_ENTITY_null;
  KW_SPCurve wrapper(curve);
  MX_INTERVAL_t own{};
  if (MX_CURVE_ask_interval(curve, &own) == MX_ERROR_none) wrapper.SetInterval(own);
  MX_INTERVAL_t part = range;
  wrapper.RebuildAsBCurveSPCurve(part);
  made = wrapper.CreateEntity();
  return made != MX_ENTITY_null ? 0 : kNoCurve;
}

}  // namespace mendrix
