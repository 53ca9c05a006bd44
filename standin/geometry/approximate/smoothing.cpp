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
// Then the knots may be drawn in about the places that stray this often, each time to between
// these shares of the spans beside them.
constexpr int kMaxTightenings = 8;
constexpr double kLeastTightening = 1.0 / 16, kMostTightening = 0.5;
// The steps through each span of a fit at which its error is measured.
constexpr int kStepsPerSpan = 16;
// A stray nearer a leg end that strays than this share of the chain is left to that end.
constexpr double kBesideLegEnd = 1e-3;
// Legs that meet at a greater angle make a corner.
constexpr double kCornerAngle = 1e-6;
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
        Add({}, Distance(points.back(), start), start,
            {start - points.back(), start - points.back()});
      }
      for (std::size_t i = 1; i < params.size(); ++i) {
        const Leg leg{stretch.curve, params[i - 1], params[i]};
        Add(leg, leg.LengthTo(leg.to), stretch.curve->Point(leg.to), leg.Directions());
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
  // Where one leg turns into the next.
  std::vector<double> corners;

 private:
  // A nearly straight part of a stretch, or without a curve the bridge over a gap.
  struct Leg {
    const Curve* curve = nullptr;
    double from = 0, to = 0;

    double LengthTo(double t) const {
      return IntegrateByRule([&](double at) { return Length(curve->Eval(at, 1).d1); },
                             Interval::Between(from, t), kLengthRule);
    }

    // The directions in which it leaves its start and reaches its end.
    std::pair<Vec3, Vec3> Directions() const {
      const bool forward = to > from;
      const double sense = forward ? 1 : -1;
      return {sense * curve->Tangent(from, forward ? Side::kAbove : Side::kBelow),
              sense * curve->Tangent(to, forward ? Side::kBelow : Side::kAbove)};
    }
  };

  void Add(const Leg& leg, double length, Vec3 end, std::pair<Vec3, Vec3> directions) {
    if (!(length > shortestLeg_)) return;
    if (!legs_.empty() && AngleBetween(lastDirection_, directions.first) > kCornerAngle)
      corners.push_back(lengths.back());
    lastDirection_ = directions.second;
    legs_.push_back(leg);
    points.push_back(end);
    lengths.push_back(lengths.back() + length);
  }

  double shortestLeg_;
  std::vector<Leg> legs_;
  Vec3 lastDirection_;
};

bool ClosesSmoothly(const ChainByLength& chain) {
  const double step = 1e-5 * chain.lengths.back();
  const Vec3 start = chain.points.front(), end = chain.points.back();
  return Distance(start, end) <= kLengthResolution &&
         AngleBetween(chain.At(step) - start, end - chain.At(chain.lengths.back() - step)) <
             kSmoothSeamAngle;
}

// Where a fit strays from the chain by more than the tolerance.
struct Stray {
  double at = 0, error = 0;
};

struct Strays {
  std::vector<Stray> atLegEnds, between;
};

// The fit's errors at the ends of the legs, and at even steps through each of its spans that holds
// or meets a corner, where the fit's own tests may miss how far it rounds the corner off; away from
// the corners the chain is smooth, and the tests bound the error with a margin. A stray beside a
// leg end that strays is left to that end.
Strays StraysOf(const BCurve& fit, const ChainByLength& chain, double tolerance, double& greatest) {
  Strays strays;
  const auto test = [&](double at, Vec3 exact, std::vector<Stray>& found) {
    const double error = Distance(fit.Point(at), exact);
    greatest = std::max(greatest, error);
    if (error > tolerance) found.push_back({at, error});
  };
  for (std::size_t i = 0; i < chain.points.size(); ++i)
    test(chain.lengths[i], chain.points[i], strays.atLegEnds);
  const std::vector<double> breaks = fit.Breaks(fit.Range());
  for (std::size_t k = 1; k < breaks.size(); ++k) {
    const Interval span{breaks[k - 1], breaks[k]};
    const auto corner = std::ranges::lower_bound(chain.corners, span.low);
    if (corner == chain.corners.end() || *corner > span.high) continue;
    for (int step = 1; step < kStepsPerSpan; ++step) {
      const double at = span.At(static_cast<double>(step) / kStepsPerSpan);
      test(at, chain.At(at), strays.between);
    }
  }
  const double beside = kBesideLegEnd * chain.lengths.back();
  std::erase_if(strays.between, [&](const Stray& stray) {
    return std::ranges::any_of(
        strays.atLegEnds, [&](const Stray& end) { return std::abs(end.at - stray.at) < beside; });
  });
  return strays;
}

// The fit's breaks with new ones close about each place that strays, nearer the more it strays:
// a smooth curve that follows a corner within the tolerance turns on a radius in proportion to it.
std::vector<double> Tightened(const BCurve& fit, std::span<const Stray> strays, double tolerance) {
  std::vector<double> breaks = fit.Breaks(fit.Range());
  const std::vector<double> old = breaks;
  for (const Stray& stray : strays) {
    const double share =
        std::clamp(0.5 * tolerance / stray.error, kLeastTightening, kMostTightening);
    const auto above = std::ranges::upper_bound(old, stray.at);
    const double high = above == old.end() ? old.back() : *above;
    const double low = above == old.begin() ? old.front() : *std::prev(above);
    // At a break both of its spans are tightened.
    const bool atBreak = stray.at - low <= 1e-12 * (high - low);
    const double before = atBreak && above - old.begin() >= 2 ? *(above - 2) : low;
    breaks.insert(breaks.end(), {stray.at, stray.at - (stray.at - before) * share,
                                 stray.at + (high - stray.at) * share});
  }
  std::ranges::sort(breaks);
  breaks.erase(std::ranges::unique(breaks).begin(), breaks.end());
  const Interval range{old.front(), old.back()};
  std::erase_if(breaks, [&](double at) { return !range.Contains(at); });
  return breaks;
}

// The fit samples where it sees fit, so the ends of the legs are tested too, and become knots
// where they are missed. Where that is not enough, the knots are drawn in about the places that
// stray, a bounded number of times.
CurveFit FitToChain(const ChainByLength& chain, double tolerance) {
  const bool periodic = ClosesSmoothly(chain);
  const BCurvePtr sketch =
      SplineThrough(chain.points, chain.lengths, {.periodic = periodic}, tolerance).curve;
  FitDomain domain{.breaks = sketch->form.spline.basis.Breaks(), .periodic = periodic};
  for (int round = 1, tightenings = 0;; ++round) {
    CurveFit fit =
        FitCurve([&](double length) { return chain.At(length); }, domain, 0.8 * tolerance);
    if (!fit.curve || !(fit.error <= tolerance)) return fit;
    Strays strays = StraysOf(*fit.curve, chain, tolerance, fit.error);
    if (strays.atLegEnds.empty() && strays.between.empty()) return fit;
    const std::size_t known = domain.breaks.size();
    for (const Stray& stray : strays.atLegEnds) domain.breaks.push_back(stray.at);
    std::ranges::sort(domain.breaks);
    domain.breaks.erase(std::ranges::unique(domain.breaks).begin(), domain.breaks.end());
    if (domain.breaks.size() > known && round < kMaxRounds) continue;
    if (++tightenings > kMaxTightenings) return fit;
    strays.between.insert(strays.between.end(), strays.atLegEnds.begin(), strays.atLegEnds.end());
    std::vector<double> tightened = Tightened(*fit.curve, strays.between, tolerance);
    if (std::ssize(tightened) > domain.maxSpans) return fit;
    domain.breaks = std::move(tightened);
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
