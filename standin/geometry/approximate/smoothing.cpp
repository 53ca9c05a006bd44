#include "geometry/approximate/smoothing.h"

#include <algorithm>

#include "geometry/approximate/point_spline.h"
#include "geometry/continuity.h"
#include "geometry/derived_curves.h"
#include "geometry/pieces.h"
#include "geometry/quadrature.h"
#include "geometry/sampling.h"
#include "geometry/scalar_search.h"
#include "geometry/spline_algebra.h"

namespace standin {
namespace {

constexpr int kLengthRule = 6;
constexpr int kMaxRounds = 6;
// A leg that is shorter than this share of the tolerance is left out.
constexpr double kNegligibleLeg = 1e-3;
// Ends that meet at a smaller angle are made to meet smoothly.
constexpr double kSmoothSeamAngle = 1e-3;
// A parameter is kept if its speed nowhere falls below this share of the highest.
constexpr double kLeastSpeedShare = 0.02;

// A chain of stretches as a function of the distance along it.
class ChainByLength {
 public:
  ChainByLength(std::span<const CurveStretch> chain, double shortestLeg)
      : shortestLeg_(shortestLeg) {
    for (const CurveStretch& stretch : chain) {
      std::vector<double> params{stretch.interval.low};
      for (const CurvePiece& piece : CutIntoPieces(*stretch.curve, stretch.interval).pieces) {
        params.insert(params.end(), {piece.interval.Middle(), piece.interval.high});
      }
      if (stretch.reversed) std::ranges::reverse(params);
      const Vec3 start = stretch.curve->Point(params.front());
      if (points.empty()) {
        points.push_back(start);
      } else {
        Add({}, Distance(points.back(), start), start);
      }
      for (std::size_t i = 1; i < params.size(); ++i) {
        const Leg leg{stretch.curve, params[i - 1], params[i]};
        Add(leg, leg.LengthTo(leg.to), stretch.curve->Point(leg.to));
      }
      if (points.size() > 1) points.back() = stretch.curve->Point(params.back());
    }
  }

  Vec3 At(double length) const {
    if (length <= 0) return points.front();
    if (length >= lengths.back()) return points.back();
    const auto index = std::ranges::upper_bound(lengths, length) - lengths.begin() - 1;
    const Leg& leg = legs_[index];
    const double along = length - lengths[index];
    if (!leg.curve) {
      return Lerp(points[index], points[index + 1], along / (lengths[index + 1] - lengths[index]));
    }
    return leg.curve->Point(FindRoot([&](double t) { return leg.LengthTo(t) - along; },
                                     Interval::Between(leg.from, leg.to)));
  }

  // At the ends of the legs.
  std::vector<Vec3> points;
  std::vector<double> lengths{0};

 private:
  // A nearly straight part of a stretch, or without a curve the bridge over a gap.
  struct Leg {
    const Curve* curve = nullptr;
    double from = 0, to = 0;

    double LengthTo(double t) const {
      return IntegrateByRule([&](double at) { return Length(curve->Eval(at, 1).d1); },
                             Interval::Between(from, t), kLengthRule);
    }
  };

  void Add(const Leg& leg, double length, Vec3 end) {
    if (!(length > shortestLeg_)) return;
    legs_.push_back(leg);
    points.push_back(end);
    lengths.push_back(lengths.back() + length);
  }

  double shortestLeg_;
  std::vector<Leg> legs_;
};

bool ClosesSmoothly(const ChainByLength& chain) {
  const double step = 1e-5 * chain.lengths.back();
  const Vec3 start = chain.points.front(), end = chain.points.back();
  return Distance(start, end) <= kLengthResolution &&
         AngleBetween(chain.At(step) - start, end - chain.At(chain.lengths.back() - step)) <
             kSmoothSeamAngle;
}

// The fit samples where it sees fit, so the ends of the legs are tested too, and become knots
// where they are missed.
CurveFit FitToChain(const ChainByLength& chain, double tolerance) {
  const bool periodic = ClosesSmoothly(chain);
  const BCurvePtr sketch =
      SplineThrough(chain.points, chain.lengths, {.periodic = periodic}, tolerance).curve;
  FitDomain domain{.breaks = sketch->form.spline.basis.Breaks(), .periodic = periodic};
  for (int round = 1;; ++round) {
    CurveFit fit =
        FitCurve([&](double length) { return chain.At(length); }, domain, 0.8 * tolerance);
    if (!fit.curve || !(fit.error <= tolerance)) return fit;
    const std::size_t known = domain.breaks.size();
    for (std::size_t i = 0; i < chain.points.size(); ++i) {
      const double error = Distance(fit.curve->Point(chain.lengths[i]), chain.points[i]);
      fit.error = std::max(fit.error, error);
      if (error > tolerance) domain.breaks.push_back(chain.lengths[i]);
    }
    if (domain.breaks.size() == known || round == kMaxRounds) return fit;
    std::ranges::sort(domain.breaks);
    domain.breaks.erase(std::ranges::unique(domain.breaks).begin(), domain.breaks.end());
  }
}

bool IsTwoDimensional(const Curve& curve) {
  const auto* bcurve = Untrimmed(curve).As<BCurve>();
  return bcurve && bcurve->IsTwoDimensional();
}

BCurvePtr Flattened(const BCurve& curve) {
  std::vector<Uv> vertices;
  for (int i = 0; i < curve.form.VertexCount(); ++i) vertices.push_back(AsUv(curve.form.Vertex(i)));
  BCurveForm form = curve.form;
  form.spline = BCurveForm::Of(form.spline.basis, vertices).spline;
  return MakeBCurve(std::move(form));
}

bool HasGoodParameter(const Curve& curve, Interval interval) {
  if (!FindDiscontinuities(curve, interval, Continuity::kC1).empty()) return false;
  Interval speeds;
  for (const double t : Subdivided(curve.Breaks(interval), 8))
    speeds.Add(Length(curve.Eval(t, 1).d1));
  return speeds.low > kLeastSpeedShare * speeds.high;
}

FitDomain WithoutCorners(FitDomain domain) {
  domain.corners.clear();
  domain.joints.clear();
  return domain;
}

}  // namespace

CurveFit SmoothChain(std::span<const CurveStretch> chain, Interval range, double tolerance) {
  const ChainByLength byLength(chain, kNegligibleLeg * std::min(tolerance, kLengthResolution));
  if (!(byLength.lengths.back() > kLengthResolution && std::isfinite(byLength.lengths.back()))) {
    return {nullptr, kInfinity};
  }
  CurveFit fit = FitToChain(byLength, tolerance);
  if (!fit.curve) return fit;
  BCurveForm form = fit.curve->form;
  form.spline = WithRange(std::move(form.spline), range);
  fit.curve = MakeBCurve(std::move(form));
  if (std::ranges::all_of(chain, [](const auto& part) { return IsTwoDimensional(*part.curve); })) {
    fit.curve = Flattened(*fit.curve);
  }
  return fit;
}

CurveFit SmoothCurve(const Curve& curve, Interval interval, double tolerance) {
  if (!HasGoodParameter(curve, interval)) {
    const CurveStretch whole{&curve, interval};
    return SmoothChain({&whole, 1}, interval, tolerance);
  }
  CurveFit fit = FitCurve([&](double t) { return curve.Point(t); },
                          WithoutCorners(DomainOf(curve, interval)), tolerance);
  if (fit.curve && IsTwoDimensional(curve)) fit.curve = Flattened(*fit.curve);
  return fit;
}

SurfaceFit SmoothSurface(const Surface& surface, const UvBox& box, double tolerance) {
  return FitSurface([&](Uv uv) { return surface.Point(uv); },
                    WithoutCorners(DomainOf(surface, ParamDir::kU, box)),
                    WithoutCorners(DomainOf(surface, ParamDir::kV, box)), tolerance);
}

}  // namespace standin
