/*
 * Decides whether a curve or surface keeps a level of smoothness at a break by comparing the
 * limits from its two sides. The public functions turn a parameter into a Joint, knot multiplicity
 * settles the easy splines, and Agree weighs the remaining jumps against rounding noise. The
 * searches run this test over the inner breaks of an interval. For SP-curves they also look for
 * places where the curve crosses a crease of its surface.
 */
#include "geometry/continuity.h"

#include "geometry/derived_curves.h"
#include "geometry/derived_surfaces.h"
#include "geometry/sampling.h"
#include "geometry/scalar_search.h"

namespace standin {
namespace {

// The relative jumps that count, beyond what rounding explains.
constexpr double kFirstOrderJump = 1e-8;
constexpr double kSecondOrderJump = 1e-6;
// Relative to the distance from the origin; divided by a span it becomes the noise of a first
// derivative.
constexpr double kPositionRounding = 2e-14;

int OrderOf(Continuity level) {
  return level == Continuity::kG1 || level == Continuity::kC1 ? 1 : 2;
}
bool IsGeometric(Continuity level) { return level == Continuity::kG1 || level == Continuity::kG2; }

// A break, with the parameters from which its two limits are taken (they differ at a seam) and the
// length of the shorter span beside it.
struct Joint {
  double below, above;
  double span;
};

// The limit from one side: the derivatives across the break, and the tangent or normal.
struct Limit {
  CurveJet jet;
  Vec3 direction;
};

// Dividing by the squared speed makes the result independent of the parametrization: on a circle
// of radius 2 run at speed 6, the second derivative has length 18, and 18 / 36 gives 0.5.
Vec3 CurvatureVector(const Limit& limit, bool ofSurface) {
  const CurveJet& jet = limit.jet;
  const Vec3 bend =
      ofSurface ? Dot(jet.d2, limit.direction) * limit.direction : Across(jet.d2, limit.direction);
  return bend / SquaredLength(jet.d1);
}

bool Agree(const Limit& below, const Limit& above, double span, Continuity level, bool ofSurface) {
  const CurveJet &a = below.jet, &b = above.jet;
  if (Distance(a.point, b.point) > kLengthResolution) return false;
  // At 1000 from the origin and with a span of 0.01 this is 2e-14 * 1000 / 0.01 = 2e-9.
  const double noise = kPositionRounding * Length(a.point) / span;
  const auto [slower, faster] = std::minmax({Length(a.d1), Length(b.d1)});
  const auto differ = [](Vec3 x, Vec3 y, double relative, double absolute) {
    return Distance(x, y) > relative * std::max(Length(x), Length(y)) + absolute;
  };
  // A zero vector means that there is no tangent or normal, so directions are then not compared.
  const bool hasDirections = below.direction != Vec3{} && above.direction != Vec3{};
  // The cap keeps a nearly vanishing derivative from excusing a real corner.
  const double angleNoise = std::min(noise / slower, 1e-5);
  if (hasDirections && differ(below.direction, above.direction, kFirstOrderJump, angleNoise)) {
    return false;
  }
  if (!IsGeometric(level) && differ(a.d1, b.d1, kFirstOrderJump, noise)) return false;
  if (OrderOf(level) == 1) return true;
  const double bendNoise = 10 * (noise + kFirstOrderJump * faster) / span;
  if (!IsGeometric(level)) return !differ(a.d2, b.d2, kSecondOrderJump, bendNoise);
  // Curvature is a second derivative over the squared speed, so its noise is scaled likewise, with
  // the slower side as the worse case.
  return !differ(CurvatureVector(below, ofSurface), CurvatureVector(above, ofSurface),
                 kSecondOrderJump, bendNoise / Square(slower));
}

// Whether the multiplicity of the knot alone assures the level.
bool IsAssured(const SplineBasis& basis, const Joint& joint, Continuity level) {
  // A cubic with a double knot has 3 - 2 = 1 continuous derivative, enough for kG1 and kC1 but not
  // for kG2 or kC2. At a seam the two parameters differ, and the limits have to be compared.
  return joint.below == joint.above &&
         basis.degree - basis.MultiplicityOf(joint.above) >= OrderOf(level);
}

bool IsContinuous(const Curve& curve, const Joint& joint, Continuity level) {
  const auto* bcurve = curve.As<BCurve>();
  if (const auto* intersection = curve.As<IntersectionCurve>()) bcurve = intersection->chart.get();
  if (bcurve && IsAssured(bcurve->form.spline.basis, joint, level)) return true;
  const auto limit = [&](double t, Side side) {
    return Limit{curve.Eval(t, OrderOf(level), side), curve.Tangent(t, side)};
  };
  return Agree(limit(joint.below, Side::kBelow), limit(joint.above, Side::kAbove), joint.span,
               level, false);
}

bool IsContinuous(const Surface& surface, ParamDir dir, const Joint& joint, Interval across,
                  Continuity level) {
  const auto* bsurface = surface.As<BSurface>();
  if (const auto* blend = surface.As<BlendSurface>()) bsurface = blend->chart.get();
  if (bsurface && IsAssured(bsurface->form[dir].basis, joint, level)) return true;
  const auto limit = [&](double t, Side side, double station) {
    const Uv uv = UvAlong(dir, t, station);
    const Sides sides = dir == ParamDir::kU ? Sides{.u = side} : Sides{.v = side};
    const SurfaceJet jet = surface.Eval(uv, OrderOf(level), sides);
    return Limit{{jet.point, jet.Derivative(dir), dir == ParamDir::kU ? jet.duu : jet.dvv, {}},
                 surface.Normal(uv, sides)};
  };
  // An unbounded direction cannot be sampled at full length: a stretch from 5 to far out shrinks
  // to [5, 6], the part within 1 of its point nearest to 0.
  if (!surface.Param(Other(dir)).IsBounded() && across.Length() > kUnboundedExtent) {
    across = Common(across, Interval{across.Clamp(0), across.Clamp(0)}.Grown(1));
  }
  const std::vector<double> stations = Subdivided(surface.Breaks(Other(dir), across), 4);
  for (std::size_t k = 1; k < stations.size(); ++k) {
    // Midpoints stay off the breaks of the other direction, where the limits would depend on a
    // second side as well.
    const double station = 0.5 * (stations[k - 1] + stations[k]);
    if (!Agree(limit(joint.below, Side::kBelow, station), limit(joint.above, Side::kAbove, station),
               joint.span, level, true)) {
      return false;
    }
  }
  return true;
}

// `breaks` are those of the whole range. A value that is a break but for rounding becomes it.
Joint JointAt(const ParamRange& param, const std::vector<double>& breaks, double t) {
  const Interval range = param.range;
  const double rounding = param.periodic ? 1e-13 * (std::abs(t) + range.Length()) : 0;
  t = param.Wrap(t);
  const auto next = std::lower_bound(breaks.begin(), breaks.end(), t - rounding);
  if (next == breaks.end() || *next > t + rounding) return {t, t, range.Length()};
  // At an end of the range the span is the shorter of the first and the last. A closed range pairs
  // its high end with its low end; an open one has t on both sides.
  if (next == breaks.begin() || next + 1 == breaks.end()) {
    const double span = std::min(breaks[1] - range.low, range.high - breaks.end()[-2]);
    return param.IsClosed() ? Joint{range.high, range.low, span} : Joint{t, t, span};
  }
  return {*next, *next, std::min(*next - next[-1], next[1] - *next)};
}

// The first and last entries of `breaks` are the ends of the interval and are not tested.
// `allBreaks` covers the whole range, so that the interval does not cut short the spans beside a
// joint.
template <class Test>
std::vector<double> FailingBreaks(const ParamRange& param, const std::vector<double>& allBreaks,
                                  const std::vector<double>& breaks, const Test& isContinuous) {
  std::vector<double> failing;
  for (std::size_t k = 1; k + 1 < breaks.size(); ++k) {
    if (!isContinuous(JointAt(param, allBreaks, breaks[k]))) failing.push_back(breaks[k]);
  }
  return failing;
}

// Adds the parameters at which an SP-curve loses the level by crossing a break of its surface.
void AddCrossings(const SpCurve& curve, Interval interval, Continuity level,
                  std::vector<double>& found) {
  if (curve.surface->IsAnalytic()) return;
  const std::vector<double> params = Subdivided(curve.Breaks(interval), 8);
  const double hair = 1e-12 * (curve.Range().Length() + std::abs(interval.high));
  const Interval inside = interval.Grown(-1e3 * hair);
  std::vector<Uv> uvs;
  UvBox visited;
  for (double t : params) visited.Add(uvs.emplace_back(curve.UvAt(t)));
  if (!IsFinite(visited.At(0, 0)) || !IsFinite(visited.At(1, 1))) return;
  for (ParamDir dir : kParamDirs) {
    for (double line : FindDiscontinuities(*curve.surface, dir, visited, level)) {
      const auto offLine = [&](double t) { return curve.UvAt(t)[dir] - line; };
      for (std::size_t k = 1; k < params.size(); ++k) {
        // Neighbouring samples on different sides of the line enclose a crossing; a sample on the
        // line counts as above it.
        if ((uvs[k - 1][dir] < line) == (uvs[k][dir] < line)) continue;
        const double t = FindRoot(offLine, {params[k - 1], params[k]});
        // One of the curve's own breaks may lie on the line, and a u line and a v line may be
        // crossed at one point; neither is to be listed twice.
        const auto isKnown = [&](double known) { return std::abs(known - t) <= 1e3 * hair; };
        // The root is exact only to rounding, so the limits are taken a hair to each side of it,
        // to lie on different sides of the line.
        if (inside.Contains(t) && std::none_of(found.begin(), found.end(), isKnown) &&
            !IsContinuous(curve, {t - hair, t + hair, params[k] - params[k - 1]}, level)) {
          found.push_back(t);
        }
      }
    }
  }
  // Crossings were appended line by line, after the curve's own breaks.
  std::sort(found.begin(), found.end());
}

}  // namespace

bool IsContinuousAt(const Curve& curve, double t, Continuity level) {
  return IsContinuous(curve, JointAt(curve.Param(), curve.Breaks(curve.Range()), t), level);
}

bool IsContinuousAt(const Surface& surface, ParamDir dir, double t, Interval across,
                    Continuity level) {
  const ParamRange& param = surface.Param(dir);
  return IsContinuous(surface, dir, JointAt(param, surface.Breaks(dir, param.range), t), across,
                      level);
}

std::vector<double> FindDiscontinuities(const Curve& curve, Interval interval, Continuity level) {
  const Curve& basis = Untrimmed(curve);
  std::vector<double> found =
      FailingBreaks(basis.Param(), basis.Breaks(basis.Range()), basis.Breaks(interval),
                    [&](const Joint& joint) { return IsContinuous(basis, joint, level); });
  if (const auto* spCurve = basis.As<SpCurve>()) AddCrossings(*spCurve, interval, level, found);
  return found;
}

std::vector<double> FindDiscontinuities(const Surface& surface, ParamDir dir, const UvBox& box,
                                        Continuity level) {
  const ParamRange& param = surface.Param(dir);
  return FailingBreaks(param, surface.Breaks(dir, param.range), surface.Breaks(dir, box[dir]),
                       [&](const Joint& joint) {
                         return IsContinuous(surface, dir, joint, box[Other(dir)], level);
                       });
}

}  // namespace standin
