#include "geometry/surface.h"

#include "geometry/derived_curves.h"
#include "geometry/pieces.h"

namespace standin {
namespace {

// Unbounded ranges say nothing of a surface's size, so no more than this counts.
constexpr double kLongestRange = 100;

Uv RangeLengths(const Surface& surface) {
  const auto length = [](const ParamRange& param) {
    return param.IsBounded() ? param.range.Length() : kLongestRange;
  };
  return {length(surface.U()), length(surface.V())};
}

// Whether the first derivatives span a plane, by more than noise.
bool IsRegular(const Surface& surface, const SurfaceJet& jet) {
  const Uv lengths = RangeLengths(surface);
  const auto [shorter, longer] =
      std::minmax({Length(jet.du) * lengths.u, Length(jet.dv) * lengths.v});
  if (shorter < kLengthResolution && shorter <= 1e-6 * longer) return false;
  return !AreParallel(jet.du, jet.dv, 1e-10);
}

// From `uv` diagonally into the range, as long as the range.
Uv Inwards(const Surface& surface, Uv uv) {
  Uv step = RangeLengths(surface);
  for (ParamDir dir : kParamDirs) {
    if (uv[dir] > surface.Param(dir).range.Middle()) step[dir] = -step[dir];
  }
  return step;
}

// The jet at `uv` or, if that is singular, at the first regular point found further inside.
SurfaceJet RegularJetNear(const Surface& surface, Uv uv, int order) {
  SurfaceJet jet = surface.Eval(uv, order);
  for (double fraction = 1e-5; fraction < 0.1 && !IsRegular(surface, jet); fraction *= 10) {
    jet = surface.Eval(uv + fraction * Inwards(surface, uv), order);
  }
  return jet;
}

// Unit, along du x dv of `first`, the jet of order 1 at `uv`, or its limit where that vanishes.
Vec3 NormalFromFirst(const Surface& surface, Uv uv, Sides sides, const SurfaceJet& first) {
  if (IsRegular(surface, first)) return Unit(Cross(first.du, first.dv));

  // du x dv vanishes, so its rate of change on the way inwards gives the limit.
  const SurfaceJet jet = surface.Eval(uv, 2, sides);
  const Uv step = Inwards(surface, uv), lengths = RangeLengths(surface);
  const Vec3 growth = Cross(step.u * jet.duu + step.v * jet.duv, jet.dv) +
                      Cross(jet.du, step.u * jet.duv + step.v * jet.dvv);
  const double size = Length(jet.du) * lengths.u + Length(jet.dv) * lengths.v;
  if (Length(growth) * lengths.u * lengths.v > 1e-6 * size * size && size > kLengthResolution) {
    return Unit(growth);
  }
  const SurfaceJet inside = RegularJetNear(surface, uv, 1);
  return Unit(Cross(inside.du, inside.dv));
}

}  // namespace

Vec3 Surface::EvaluateNormal(Uv uv, Sides sides) const {
  return NormalFromFirst(*this, uv, sides, Eval(uv, 1, sides));
}

Vec3 Surface::Normal(Uv uv, const SurfaceJet& first) const {
  if (IsAnalytic() || kind_ == SurfaceKind::kMesh) return EvaluateNormal(uv, {});
  return NormalFromFirst(*this, uv, {}, first);
}

PrincipalCurvatures Surface::Curvatures(Uv uv) const {
  const SurfaceJet jet = RegularJetNear(*this, uv, 2);
  const Vec3 normal = Unit(Cross(jet.du, jet.dv));
  const Vec3 x = Unit(jet.du), y = Cross(normal, x);

  // The second fundamental form in the orthonormal frame (x, y).
  const Uv alongX{1 / Length(jet.du), 0};
  const Uv alongY = (1 / Dot(jet.dv, y)) * Uv{-Dot(jet.dv, x) * alongX.u, 1};
  const auto bend = [&](Uv a, Uv b) {
    return -Dot(normal,
                a.u * b.u * jet.duu + (a.u * b.v + a.v * b.u) * jet.duv + a.v * b.v * jet.dvv);
  };
  const double xx = bend(alongX, alongX), xy = bend(alongX, alongY), yy = bend(alongY, alongY);

  const double mean = 0.5 * (xx + yy), spread = std::hypot(0.5 * (xx - yy), xy);
  const double angle = 0.5 * std::atan2(2 * xy, xx - yy) + (mean < 0 ? 0.5 * kPi : 0);
  const double signedSpread = mean < 0 ? -spread : spread;
  const Vec3 first = std::cos(angle) * x + std::sin(angle) * y;
  return {Normal(uv), {first, Cross(normal, first)}, {mean + signedSpread, mean - signedSpread}};
}

std::vector<double> Surface::Breaks(ParamDir, Interval interval) const {
  return {interval.low, interval.high};
}

std::optional<Uv> Surface::ClosestByFormula(Vec3) const { return std::nullopt; }

CurvePtr Surface::IsoCurve(ParamDir fixed, double value) const {
  if (Param(fixed).IsCollapsedAt(value)) return nullptr;
  const Interval range = Param(Other(fixed)).range;
  return std::make_shared<SpCurve>(
      shared_from_this(),
      StraightBCurve(UvAlong(fixed, value, range.low), UvAlong(fixed, value, range.high), range));
}

Uv Surface::ParamScale(const Transform&) const { return {1, 1}; }

const SurfacePatches& Surface::Patches() const {
  if (!patches_) patches_ = std::make_shared<const SurfacePatches>(CutIntoPatches(*this, Range()));
  return *patches_;
}

Uv ParamStepFor(const SurfaceJet& jet, Vec3 displacement) {
  constexpr double kNegligible = 1e-24;
  const double uu = SquaredLength(jet.du), vv = SquaredLength(jet.dv);
  const Vec3 normal = Cross(jet.du, jet.dv);
  const double area = SquaredLength(normal);
  if (area > kNegligible * Square(std::max(uu, vv))) {
    return {Dot(Cross(displacement, jet.dv), normal) / area,
            Dot(Cross(jet.du, displacement), normal) / area};
  }
  if (uu > vv) return {Dot(displacement, jet.du) / uu, 0};
  return {0, vv > 0 ? Dot(displacement, jet.dv) / vv : 0};
}

}  // namespace standin
