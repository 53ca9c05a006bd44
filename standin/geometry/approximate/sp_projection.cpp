#include "geometry/approximate/sp_projection.h"

#include <algorithm>

#include "geometry/approximate/projection_track.h"
#include "geometry/continuity.h"
#include "geometry/function_fit.h"
#include "geometry/sampling.h"
#include "geometry/spline_algebra.h"

namespace standin {
namespace {

// The tolerance is shared between snapping to poles and seams, and the fit.
constexpr double kSnapShare = 0.3;
constexpr double kFitShare = 0.6;
// Below this a quintic needs far fewer spans than a cubic.
constexpr double kQuinticTolerance = 1e-7;
constexpr int kMaxRefinements = 10;
// Knots go in near the vertices that overshoot the range only while the curve keeps within the
// vertices that a fit may give it. Where the fit already needed about that many, each round of
// knots nearly doubles them and still leaves vertices outside.
const int kMostVertices = FitDomain{}.maxSpans;

// Makes the SP-curve of one run. The projection is that of `followed`, which is `curve` or the
// curve moved aside from the poles.
class RunFitter {
 public:
  RunFitter(const Curve& curve, const Curve& followed, const SurfacePtr& surface,
            const TrackRun& run, const SpProjectionRequest& request)
      : curve_(curve),
        followed_(followed),
        surface_(surface),
        run_(run),
        request_(request),
        interval_{run.front().t, run.back().t} {
    for (const TrackPoint& point : run) farthest_ = std::max(farthest_, point.foot.distance);
  }

  SpProjection Fit() {
    CurveFit fit = FitStraight();
    if (!(fit.error <= kFitShare * request_.tolerance)) fit = KeptInRange(FitCurved());
    if (!fit.curve) return {};
    return {std::make_shared<SpCurve>(surface_, fit.curve), fit.error, farthest_ + fit.error};
  }

 private:
  SurfacePoint Foot(double t) {
    const SurfacePoint foot = ProjectOnRun(followed_, *surface_, run_, t);
    farthest_ = std::max(farthest_, foot.distance);
    return foot;
  }

  double ErrorAt(const BCurve& uvCurve, double t) {
    return Distance(surface_->Point(AsUv(uvCurve.Point(t))), Foot(t).point);
  }

  CurveFit FitStraight() {
    CurveFit fit{StraightBCurve(run_.front().foot.uv, run_.back().foot.uv, interval_)};
    for (std::size_t i = 1; i < run_.size() && fit.error <= request_.tolerance; ++i) {
      for (const double fraction : {0.4, 1.0}) {
        const double t = Interval{run_[i - 1].t, run_[i].t}.At(fraction);
        fit.error = std::max(fit.error, ErrorAt(*fit.curve, t));
      }
    }
    return fit;
  }

  FitDomain Domain() const {
    const bool verySmooth =
        curve_.Kind() == CurveKind::kIntersection || curve_.Breaks(interval_).size() == 2;
    FitDomain domain =
        DomainOf(curve_, interval_, verySmooth && request_.tolerance < kQuinticTolerance ? 5 : 3);
    // A mere change of speed is smoothed over, or the fit would leave a slight corner there.
    domain.corners.clear();
    if (request_.roundCorners) {
      domain.joints.clear();
    } else {
      domain.corners = FindDiscontinuities(curve_, interval_, Continuity::kG1);
    }
    return domain;
  }

  // A closed curve that winds round the surface is fitted without its steady drift. What is left
  // is periodic, so the ends meet smoothly on the surface.
  CurveFit FitCurved() {
    FitDomain domain = Domain();
    const Uv start = run_.front().foot.uv, end = run_.back().foot.uv;
    const Uv endAtStart = surface_->Nearest(end, start);
    const Vec3 halfWayBack = surface_->Point(Lerp(start, endAtStart, 0.5));
    domain.periodic = domain.periodic && domain.corners.empty() &&
                      Distance(halfWayBack, run_.front().foot.point) <= kLengthResolution &&
                      Distance(start, endAtStart) <= 1e-6;
    const Uv winding = domain.periodic ? end - endAtStart : Uv{};
    const auto drift = [&](double t) { return interval_.FractionOf(t) * winding; };

    const auto function = [&](double t, double* values) {
      const Uv uv = Foot(interval_.Clamp(t)).uv - drift(t);
      values[0] = uv.u;
      values[1] = uv.v;
    };
    const FitError error = [&](double t, const double* exact, const double* fitted) {
      return Distance(surface_->Point(Uv{exact[0], exact[1]} + drift(t)),
                      surface_->Point(Uv{fitted[0], fitted[1]} + drift(t)));
    };
    SplineFit fit = FitSpline(function, 2, domain, kFitShare * request_.tolerance, error);
    if (!std::isfinite(fit.error)) return {nullptr, kInfinity};
    if (fit.periodic && winding == Uv{}) {
      return {MakeBCurve(BCurveForm{.spline = fit.spline, .periodic = true, .closed = true}),
              fit.error};
    }
    Spline spline = Clamped(fit.spline);
    for (int i = 0; i < spline.basis.Count(); ++i) {
      const Uv shift = drift(spline.basis.Greville(i));
      spline.At(i)[0] += shift.u;
      spline.At(i)[1] += shift.v;
    }
    return {MakeBCurve(std::move(spline)), fit.error};
  }

  Uv InRange(Uv uv) const {
    for (const ParamDir dir : kParamDirs) {
      if (!surface_->Param(dir).periodic) uv[dir] = surface_->Param(dir).range.Clamp(uv[dir]);
    }
    return uv;
  }

  static Uv VertexOf(const Spline& spline, int index) {
    return {spline.At(index)[0], spline.At(index)[1]};
  }

  double Overshoot(Uv uv) const {
    return InRange(uv) == uv ? 0 : Distance(surface_->Point(uv), surface_->Point(InRange(uv)));
  }

  // Knots that draw the vertices nearer to the curve where they are well outside the range.
  std::vector<double> KnotsNearOvershoots(const Spline& spline) const {
    std::vector<double> knots;
    for (int i = 0; i < spline.basis.Count(); ++i) {
      if (Overshoot(VertexOf(spline, i)) <= kFitShare * request_.tolerance) continue;
      for (int span = i + 1; span < i + spline.basis.degree; ++span) {
        const Interval between{spline.basis.knots[span], spline.basis.knots[span + 1]};
        // A span the fit has made as short as it may is not halved again, or its knots would come
        // closer than a spline may hold them.
        if (between.Length() >= 4 * kLeastKnotGap) knots.push_back(between.Middle());
      }
    }
    std::ranges::sort(knots);
    knots.erase(std::ranges::unique(knots).begin(), knots.end());
    return knots;
  }

  // A curve whose vertices are in the range stays in it.
  CurveFit KeptInRange(CurveFit fit) {
    if (!fit.curve) return fit;
    const auto leavesRange = [&](double t) {
      return Overshoot(AsUv(fit.curve->Point(t))) > 0.01 * kLengthResolution;
    };
    if (std::ranges::none_of(Subdivided(fit.curve->Breaks(interval_), 4), leavesRange)) return fit;

    Spline spline = Clamped(fit.curve->form.spline);
    for (int round = 0; round < kMaxRefinements; ++round) {
      std::vector<double> knots = KnotsNearOvershoots(spline);
      if (knots.empty() || spline.basis.Count() + std::ssize(knots) > kMostVertices) break;
      spline = WithKnots(spline, std::move(knots));
    }
    for (int i = 0; i < spline.basis.Count(); ++i) {
      const Uv inside = InRange(VertexOf(spline, i));
      spline.At(i)[0] = inside.u;
      spline.At(i)[1] = inside.v;
    }
    fit.curve = MakeBCurve(std::move(spline));
    for (const double t : Subdivided(fit.curve->Breaks(interval_), 3)) {
      fit.error = std::max(fit.error, ErrorAt(*fit.curve, t));
    }
    return fit;
  }

  const Curve& curve_;
  const Curve& followed_;
  const SurfacePtr& surface_;
  const TrackRun& run_;
  const SpProjectionRequest& request_;
  Interval interval_;
  double farthest_ = 0;  // of the curve from the surface, wherever it was projected
};

}  // namespace

std::vector<SpProjection> ProjectToSpCurves(const Curve& curve, Interval interval,
                                            const SurfacePtr& surface,
                                            const SpProjectionRequest& request) {
  if (!(interval.Length() > 0)) return {};
  const double snap = kSnapShare * request.tolerance;
  const PoleDetours detours = DetourPastPoles(curve, interval, *surface, snap);
  const Curve& followed = detours.curve ? *detours.curve : curve;
  std::vector<SpProjection> projections;
  for (const TrackRun& run : TrackProjection(followed, interval, *surface, request.hint, snap)) {
    SpProjection& projection =
        projections.emplace_back(RunFitter(curve, followed, surface, run, request).Fit());
    if (!projection.curve) return {};
    projection.error += detours.moved;
    projection.gap += detours.moved;
  }
  return projections;
}

std::optional<SpProjection> ProjectToSpCurve(const Curve& curve, Interval interval,
                                             const SurfacePtr& surface,
                                             const SpProjectionRequest& request) {
  const std::vector<SpProjection> all = ProjectToSpCurves(curve, interval, surface, request);
  if (all.size() != 1 || !(all.front().error <= request.tolerance)) return std::nullopt;
  return all.front();
}

}  // namespace standin
