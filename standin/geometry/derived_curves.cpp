/*
 * Evaluates and rebuilds curves defined through other geometry: a path in a surface's parameter
 * plane, a piece of another curve, the intersection of two surfaces, and straight legs through
 * given points. Constructors first derive the parameter range or chart that the base class needs,
 * then store the parts. Evaluation passes the parameter on to the underlying curve unchanged.
 * Reversing and transforming leave the object as it is and build a new one, in which parts,
 * intervals and parameter scales must change together.
 */
#include "geometry/derived_curves.h"

#include <numeric>

namespace standin {
namespace {

// Closed if the ends meet in space, which on a closed surface they can do a period apart.
ParamRange SpCurveParam(const Surface& surface, const BCurve& uvCurve) {
  if (uvCurve.Param().periodic) return uvCurve.Param();
  const Interval range = uvCurve.Range();
  const auto at = [&](double fraction) {
    return surface.Point(AsUv(uvCurve.Point(range.At(fraction))));
  };
  const Vec3 start = at(0);
  // The second test keeps a path that stays at one point from counting as closed. A symmetric
  // figure of eight is back at its start halfway, but not at 0.4.
  const bool closed = Distance(start, at(1)) <= kLengthResolution &&
                      Distance(start, at(0.4)) > 10 * kLengthResolution;
  const Bound bound = closed ? Bound::kJoined : Bound::kOpen;
  return {range, bound, bound};
}

ParamRange TrimmedParam(const Curve& basis, Interval interval) {
  const ParamRange& whole = basis.Param();
  const bool closed = whole.IsOnePeriod(interval) || (whole.IsClosed() && interval == whole.range);
  const Bound bound = closed ? Bound::kJoined : Bound::kOpen;
  return {interval, bound, bound};
}

BCurvePtr PolylineChart(std::vector<Vec3> positions, bool closed, double firstParam) {
  if (closed) positions.push_back(positions.front());
  std::vector<double> params(positions.size());
  // Each leg spans one unit of parameter: four closed points from 0 become five vertices at 0, 1,
  // 2, 3, 4.
  std::iota(params.begin(), params.end(), firstParam);
  BCurveForm form = BCurveForm::Of(SplineBasis::Clamped(1, params), positions);
  form.periodic = form.closed = closed;
  return MakeBCurve(std::move(form));
}

}  // namespace

// The base is initialised before the members, so the range is read before either pointer is moved
// from.
SpCurve::SpCurve(SurfacePtr surface, BCurvePtr uvCurve)
    : Curve(kKind, SpCurveParam(*surface, *uvCurve)),
      surface(std::move(surface)),
      uvCurve(std::move(uvCurve)) {}

CurveJet SpCurve::Evaluate(double t, int order, Side side) const {
  const CurveJet path = uvCurve->Eval(t, order, side);
  const Uv a = AsUv(path.d1), b = AsUv(path.d2), c = AsUv(path.d3);
  // On a crease of the surface, the side that counts is the one on which the curve runs.
  const bool fromBelow = t == Range().high || (side == Side::kBelow && t != Range().low);
  // Where u falls along the curve, the points just after t have smaller u, so a view from above t
  // needs the surface from below in u. A rate of zero gives kAbove.
  const auto sideFor = [&](double rate) {
    return (fromBelow ? rate > 0 : rate < 0) ? Side::kBelow : Side::kAbove;
  };
  const SurfaceJet s = surface->Eval(AsUv(path.point), order, {sideFor(a.u), sideFor(a.v)});
  const auto first = [&](Uv x) { return x.u * s.du + x.v * s.dv; };
  // The second-order term of the chain rule: for x = y = (2, 3) it is 4 duu + 12 duv + 9 dvv.
  const auto second = [&](Uv x, Uv y) {
    return x.u * y.u * s.duu + (x.u * y.v + x.v * y.u) * s.duv + x.v * y.v * s.dvv;
  };
  CurveJet jet;
  jet.point = s.point;
  if (order >= 1) jet.d1 = first(a);
  if (order >= 2) jet.d2 = first(b) + second(a, a);
  if (order >= 3) {
    // One second(a, b) comes from differentiating first(b) and two from second(a, a), hence the
    // factor 3.
    jet.d3 = first(c) + 3 * second(a, b) + a.u * a.u * (a.u * s.duuu + 3 * a.v * s.duuv) +
             a.v * a.v * (3 * a.u * s.duvv + a.v * s.dvvv);
  }
  return jet;
}

std::vector<double> SpCurve::Breaks(Interval interval) const { return uvCurve->Breaks(interval); }

CurvePtr SpCurve::Reversed() const {
  return std::make_shared<SpCurve>(surface, AsBCurve(uvCurve->Reversed()));
}

CurvePtr SpCurve::Transformed(const Transform& transform) const {
  // The path must be scaled as the surface's parameters are, or it would run elsewhere on the
  // transformed surface.
  return std::make_shared<SpCurve>(surface->Transformed(transform),
                                   MappedInPlane(*uvCurve, surface->ParamScale(transform), {}));
}

TrimmedCurve::TrimmedCurve(CurvePtr basis, Interval interval)
    : Curve(kKind, TrimmedParam(*basis, interval)), basis(std::move(basis)) {}

CurveJet TrimmedCurve::Evaluate(double t, int order, Side side) const {
  // At its ends the curve is seen from inside whatever side is asked for, so a corner of the basis
  // there does not yield the derivative of the part cut off.
  if (t == Range().high) side = Side::kBelow;
  if (t == Range().low) side = Side::kAbove;
  return basis->Eval(t, order, side);
}

std::vector<double> TrimmedCurve::Breaks(Interval interval) const {
  return basis->Breaks(interval);
}

CurvePtr TrimmedCurve::Reversed() const {
  return std::make_shared<TrimmedCurve>(basis->Reversed(), basis->ReversedInterval(Range()));
}

double TrimmedCurve::ReversedParam(double t) const { return basis->ReversedParam(t); }

CurvePtr TrimmedCurve::Transformed(const Transform& transform) const {
  const double scale = ParamScale(transform);
  // With a scale of 2, the interval [1, 3] becomes [2, 6] on the transformed basis.
  return std::make_shared<TrimmedCurve>(basis->Transformed(transform),
                                        Interval{scale * Range().low, scale * Range().high});
}

double TrimmedCurve::ParamScale(const Transform& transform) const {
  return basis->ParamScale(transform);
}

// Goes down through nested trims. The result refers into the given curve and owns nothing.
const Curve& Untrimmed(const Curve& curve) {
  const auto* trimmed = curve.As<TrimmedCurve>();
  return trimmed ? Untrimmed(*trimmed->basis) : curve;
}

CurvePtr IntersectionCurve::Reversed() const {
  return std::make_shared<IntersectionCurve>(surfaces[0], surfaces[1], AsBCurve(chart->Reversed()));
}

CurvePtr IntersectionCurve::Transformed(const Transform& transform) const {
  return std::make_shared<IntersectionCurve>(surfaces[0]->Transformed(transform),
                                             surfaces[1]->Transformed(transform),
                                             AsBCurve(chart->Transformed(transform)));
}

// The chart gets a copy of the points, and the stored list does not repeat the first one when
// closed.
Polyline::Polyline(std::vector<Vec3> positions, bool closed, double firstParam)
    : ChartedCurve(kKind, PolylineChart(positions, closed, firstParam)),
      positions(std::move(positions)),
      closed(closed) {}

CurvePtr Polyline::Reversed() const {
  std::vector<Vec3> reversed = positions;
  // A closed polyline keeps its start: A B C D becomes A D C B, while an open one becomes D C B A.
  std::reverse(reversed.begin() + (closed ? 1 : 0), reversed.end());
  return std::make_shared<Polyline>(std::move(reversed), closed, Range().low);
}

CurvePtr Polyline::Transformed(const Transform& transform) const {
  std::vector<Vec3> moved = positions;
  for (Vec3& position : moved) position = transform.OfPoint(position);
  // Parameters count legs rather than lengths, so the start stays the same even under scaling.
  return std::make_shared<Polyline>(std::move(moved), closed, Range().low);
}

}  // namespace standin
