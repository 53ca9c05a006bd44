// Spikes trimmed from the ends of an SP-curve, and the cure of its self-intersections.
#include <numbers>
#include <optional>
#include <vector>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/fit/curve_approximation.h"
#include "core/fit/curve_deviation.h"
#include "core/healutil/queries/geom_queries.h"
#include "core/kw/bcurve/bcurve.h"
#include "core/kw/curve_overlap.h"
#include "core/kw/spcurve/kw_spcurve.h"
#include "core/util/spline/bcurves.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/spcurve.h"
#include "kernel/curve/projection.h"
#include "kernel/curve/queries.h"
#include "kernel/geom/ownership.h"
#include "kernel/scoped_geom.h"
#include "kernel/scoped_setting.h"

namespace mendrix {
namespace {

// Without a sharp span, a spike must lie within this share of the curve's range from an end.
constexpr double kEndShare = 0.05;
// A curve whose ends are this share of its length apart, at most, is nearly closed.
constexpr double kNearlyClosedShare = 1e-3;
// The corners that the split cure smooths first.
constexpr double kSplitCornerLimit = 0.1;

// Since 27.0.0 a curve that nothing else cures is approximated; since 28.1.0 the cure checks what
// it achieved; since 31.1.3 a closed curve may be approximated when its parameter curve is
// periodic.
bool ApproximatesCurves(int behaviour) { return IsVersionAtLeast(behaviour, Release(27, 0, 0)); }
bool RechecksProgress(int behaviour) { return IsVersionAtLeast(behaviour, Release(28, 1, 0)); }
bool AsksParameterPeriodicity(int behaviour) {
  return IsVersionAtLeast(behaviour, Release(31, 1, 3));
}

// The value kNone also keeps the search over the knot spans going, so the first span that shows a
// spike decides.
enum class SpikeEnd { kNone, kStart, kEnd };

}  // namespace

// The point of smallest radius is taken as the tip of a possible spike, and the curve is cut there
// if the piece on one side is short enough to drop. Knot spans are tried first, then the curve as
// a whole.
bool KW_SPCurve::TrimEndSpike(double tolerance) {
  const MX_INTERVAL_t range = GetInterval();
  double sharpest = 0.0;
  if (ToMXApi::Curve::FindMinRadiusValue(WorkingTag(), range, sharpest) != MX_ERROR_none ||
      sharpest >= kSpikeRadius) {
    return false;
  }
  std::vector<double> knots;
  std::vector<int> multiplicities;
  ToMXApi::Common::AskBCurveKnots(WorkingTag(), knots, multiplicities);

  // The longer limit for a piece that folds back on itself: with a tolerance of 0.01 it is about
  // 0.031.
  const double longest = std::numbers::pi * tolerance;
  SpikeEnd spike = SpikeEnd::kNone;
  double at = 0.0;
  for (std::size_t k = 1; k < knots.size() && spike == SpikeEnd::kNone; ++k) {
    double radius = 0.0;
    double t = 0.0;
    ToMXApi::Curve::FindMinRadiusParam(WorkingTag(), {knots[k - 1], knots[k]}, radius, t);
    // Passes over spans clearly blunter than the sharpest point, and, as the test is negated, a
    // radius that is not a number. With a sharpest radius of 0 no span passes, and the test over
    // the whole range decides.
    if (!(radius < kSpikeSpanSlack * sharpest)) continue;
    double before = 0.0;
    double after = 0.0;
    const double toT = LengthToParamWithChord(t, before);
    const double fromT = LengthFromParamWithChord(t, after);
    // The piece that would be cut off goes first and is measured against the other. Both lie
    // within the one knot span, not over the whole curve.
    const auto piecesAgree = [&](MX_INTERVAL_t piece, MX_INTERVAL_t rest) {
      return CurveCopyDeviationFromGeom(WorkingTag(), piece, WorkingTag(), rest, tolerance);
    };
    at = t;
    // The tests go from the plainest to the weakest evidence: a piece within the tolerance, then a
    // longer one whose ends nearly meet, then one that must be compared with its neighbour. With
    // tolerance 0.01, a piece of length 0.02 and chord 0.004 before t, and length 5 after it,
    // fails the first two tests and passes the third as a spike at the start.
    if (IsShorter(toT, tolerance) && fromT > tolerance) {
      spike = SpikeEnd::kStart;
    } else if (IsShorter(fromT, tolerance) && toT > tolerance) {
      spike = SpikeEnd::kEnd;
    } else if (IsShorter(toT, longest) && before < tolerance && toT < fromT) {
      spike = SpikeEnd::kStart;
    } else if (IsShorter(fromT, longest) && after < tolerance && fromT < toT) {
      spike = SpikeEnd::kEnd;
    } else if (IsShorter(toT, longest) && toT < fromT) {
      // The piece before t doubles back along the piece after it.
      if (piecesAgree({knots[k - 1], t}, {t, knots[k]})) spike = SpikeEnd::kStart;
    } else if (IsShorter(fromT, longest) && fromT < toT) {
      if (piecesAgree({t, knots[k]}, {knots[k - 1], t})) spike = SpikeEnd::kEnd;
    }
  }
  // Here the tip must also lie close to an end in parameter: on a range from 0 to 10, below 0.5 or
  // above 9.5. The remaining piece must be longer than the tolerance, so a curve that is tiny as a
  // whole is not trimmed away.
  if (spike == SpikeEnd::kNone) {
    double radius = 0.0;
    ToMXApi::Curve::FindMinRadiusParam(WorkingTag(), range, radius, at);
    const double toT = LengthToParam(at);
    const double fromT = LengthFromParam(at);
    const double width = range.high - range.low;
    if ((at - range.low) / width < kEndShare && IsShorter(toT, tolerance) && fromT > tolerance) {
      spike = SpikeEnd::kStart;
    }
    if ((range.high - at) / width < kEndShare && toT > tolerance && IsShorter(fromT, tolerance)) {
      spike = SpikeEnd::kEnd;
    }
  }
  // A spike that the kernel could not cut off is no change.
  if (spike == SpikeEnd::kEnd) return TrimEndAt(at);
  if (spike == SpikeEnd::kStart) return TrimStartAt(at);
  return false;
}

// Tries the cures from the mildest to the strongest: trim a spike, close a nearly closed curve,
// trim the short side of the crossing, approximate the curve, and at last split and rejoin it.
// Only the first crossing found steers the trimming. A result of kChanged may rest on edits still
// in the cache, since closing the curve does not commit them.
StepResult KW_SPCurve::CureSelfIntersections(double tolerance) {
  const int behaviour = BehaviourInEffect();
  // The optional lets the setting end before the later steps by reset(), while the early returns
  // end it through the destructor.
  std::optional<ScopedSessionFlag> unchecked;
  unchecked.emplace(SessionFlag::kCheckSelfIntersection, false);

  std::vector<FaultRecord> crossings;
  FindSelfIntersections(crossings);
  if (crossings.empty()) return StepResult::kNothingDone;
  // The crossing is kept as a point in space because trimming a spike re-makes the curve, after
  // which an old parameter may no longer fit.
  const MX_VECTOR_t crossing = crossings.front().point;

  const bool spiked = TrimSpikeAndRebuild(tolerance);
  double t = 0.0;
  // The point may have gone with the spike, so failing to find it counts as a failure only when
  // nothing was trimmed.
  if (ToMXApi::Curve::ParameteriseVector(WorkingTag(), crossing, t) != MX_ERROR_none) {
    return spiked ? StepResult::kChanged : StepResult::kFailed;
  }
  unchecked.reset();

  const bool closure = CloseIfNearlyClosed(tolerance);
  // A curve that was just closed is not trimmed as well, since that would open it again.
  bool progress = !closure && TrimShortSideOfCrossing(t, tolerance);
  bool approximable = true;
  if (RechecksProgress(behaviour)) {
    std::vector<FaultRecord> left;
    FindSelfIntersections(left);
    // The count replaces the answer of the trim: three crossings before and two now is progress,
    // three again is not, even if a piece was cut. The first count was taken before the spike was
    // trimmed, so that step is measured too.
    progress = left.size() < crossings.size();
    approximable = ApproximationKeepsClosure(behaviour);
  }
  // A trimmed spike or a closure does not by itself hold back the approximation; only progress
  // does.
  if (!progress && ApproximatesCurves(behaviour) && approximable &&
      ReplaceByApproximationOnSurface(tolerance, behaviour))
    return StepResult::kChanged;
  if (spiked || closure || progress) return StepResult::kChanged;
  return CureBySplittingAtSharpestPoint(tolerance) ? StepResult::kChanged : StepResult::kFailed;
}

bool KW_SPCurve::TrimSpikeAndRebuild(double tolerance) {
  if (!TrimEndSpike(tolerance)) return false;
  if (const MX_GEOM_t rebuilt = CreateEntity()) {
    SetCurve(rebuilt, true);
  } else {
    // Without a rebuilt curve the cache is read again, to match the trimmed curve. The answer is
    // still true, as the trim has already put its curve in place.
    ReloadCache();
  }
  return true;
}

bool KW_SPCurve::CloseIfNearlyClosed(double tolerance) {
  double gap = 0.0;
  CurveMidpoint(WorkingTag(), gap);
  double length = 0.0;
  MX_INTERVAL_t interval{};
  ToMXApi::Curve::AskInterval(WorkingTag(), interval);
  ToMXApi::Curve::FindLength(WorkingTag(), interval, length);
  // The length is a divisor below.
  if (length == 0.0) return false;
  LoadCache();
  // The gap must pass both limits. With tolerance 0.01, a curve of length 5 needs a gap under
  // 0.005, one of length 100 a gap under 0.01. MakeClosedPeriodic comes last because it edits the
  // cache, and its result stays there for the caller to commit.
  return gap < tolerance && gap / length < kNearlyClosedShare && !cache_->periodic &&
         MakeClosedPeriodic(tolerance);
}

bool KW_SPCurve::TrimShortSideOfCrossing(double t, double tolerance) {
  // When both sides are within the tolerance neither test holds, and the curve is kept.
  const double toT = LengthToParam(t);
  const double fromT = LengthFromParam(t);
  if (IsShorter(fromT, tolerance) && toT > tolerance) return TrimEndAt(t);
  if (IsShorter(toT, tolerance) && fromT > tolerance) return TrimStartAt(t);
  return false;
}

bool KW_SPCurve::ApproximationKeepsClosure(int behaviour) {
  bool periodic = false, closed = false, parameterPeriodic = false;
  MX_INTERVAL_t param{};
  ToMXApi::Curve::AskParamForm(WorkingTag(), param, periodic, closed);
  if (periodic && AsksParameterPeriodicity(behaviour)) {
    MX_BCURVE_t bcurve = MX_ENTITY_null;
    ToMXApi::Common::AskSPCurveBCurve(WorkingTag(), bcurve);
    ToMXApi::Curve::IsPeriodic(bcurve, parameterPeriodic);
  }
  // An open curve always passes. A closed one that is not periodic never does, as its parameter
  // curve is not asked and the flag stays false; the same holds for a periodic one before 31.1.3.
  return !((periodic || closed) && !parameterPeriodic);
}

bool KW_SPCurve::ReplaceByApproximationOnSurface(double tolerance, int behaviour) {
  MX_SURF_t surf = MX_ENTITY_null;
  MX_INTERVAL_t whole{};
  ScopedSingleGeomTag approximation;
  // The working curve stays in place until a projection without faults exists, so a failure at any
  // step here changes nothing.
  if (ToMXApi::Common::AskSPCurveSurf(WorkingTag(), surf) != MX_ERROR_none ||
      ToMXApi::Curve::AskInterval(WorkingTag(), whole) != MX_ERROR_none ||
      !ApproximateCurveByBCurve(WorkingTag(), whole, tolerance, approximation.Out(), behaviour))
    return false;
  MX_INTERVAL_t span{};
  ScopedSingleGeomTag projection;
  if (ToMXApi::Curve::AskInterval(approximation.Get(), span) != MX_ERROR_none ||
      ToMXApi::Curve::ProjectChecked(approximation.Get(), span, surf, false, projection.Out()) !=
          MX_ERROR_none ||
      !projection || CountGeomFaults(projection.Get()) != 0)
    return false;
  SetCurve(projection.Release(), true);
  return true;
}

bool KW_SPCurve::CureBySplittingAtSharpestPoint(double tolerance) {
  // The cuts go into the cache, from which the next line makes the curve to split.
  SmoothG1Discontinuities(kSplitCornerLimit);
  const ScopedGeomTag flat(CreateBCurveFromCache());
  const ScopedGeomTag lifted(LiftBCurveTo3D(flat.Get()));
  ScopedGeomTag joined;
  if (!lifted ||
      !SplitAtSharpestPointAndRejoin(lifted.Get(), GetInterval(), tolerance, joined.Out()) ||
      !joined)
    return false;
  const ScopedGeomTag smoothed(SmoothG1DiscontinuitiesOfCopy(joined.Get()));
  joined.Reset();
  // ReplaceBCurve takes the flattened curve over and deletes it if unused, so it must not go into
  // a scoped tag.
  return ReplaceBCurve(FlattenBCurveTo2D(smoothed.Get()));
}

}  // namespace mendrix
