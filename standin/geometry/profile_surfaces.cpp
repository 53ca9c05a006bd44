// Swept and spun surfaces. Their closest points are those of a plane view of the profile.
#include <functional>

#include "geometry/analytic_curves.h"
#include "geometry/closest_point.h"
#include "geometry/derived_surfaces.h"

namespace standin {
namespace {

// The image of a curve under a map, which is given by what it does to jets of up to second order.
class ProfileView final : public Curve {
 public:
  using Map = std::function<CurveJet(const CurveJet&, Side)>;

  ProfileView(CurvePtr profile, const ParamRange& param, Map map)
      : Curve(CurveKind::kAuxiliary, param), profile_(std::move(profile)), map_(std::move(map)) {}

  // The maps leave the parameter alone, so the breaks are the profile's own.
  std::vector<double> Breaks(Interval interval) const override {
    return profile_->Breaks(interval);
  }
  CurvePtr Reversed() const override { return nullptr; }
  CurvePtr Transformed(const Transform&) const override { return nullptr; }

 private:
  CurveJet Evaluate(double t, int order, Side side) const override {
    return map_(profile_->Eval(t, order, side), side);
  }

  CurvePtr profile_;
  Map map_;
};

ProfileView::Map SeenAlong(Vec3 direction) {
  return [direction](CurveJet jet, Side) {
    // Projection is linear, so each derivative loses its part along `direction` just as the point
    // does.
    for (int order = 0; order <= kMaxDerivative; ++order)
      jet[order] = Across(jet[order], direction);
    return jet;
  };
}

// To (distance from the axis, height, 0).
ProfileView::Map IntoMeridianPlane(const Axis& axis) {
  return [axis](const CurveJet& jet, Side side) {
    const Vec3 radial = axis.RadialTo(jet.point);
    const Vec3 rate = Across(jet.d1, axis.direction);
    const double radius = Length(radial);
    const bool onAxis = radius < kAngleResolution;
    // On the axis the radius has no direction, so the profile's motion supplies one: just above
    // the parameter it leaves along `rate`, just below it was arriving, so outwards is against
    // `rate`. The radius thus falls before the axis and grows after it.
    const Vec3 outwards = !onAxis ? radial / radius : Unit(side == Side::kAbove ? rate : -rate);
    // Motion around the axis adds to the radius's second derivative even along a straight line: at
    // radius 2, a rate of 3 around the axis adds 9 / 2 = 4.5. A profile in a plane through the
    // axis adds nothing.
    const double twist = onAxis ? 0 : SquaredLength(Across(rate, outwards)) / radius;
    return CurveJet{{radius, axis.HeightOf(jet.point), 0},
                    {Dot(jet.d1, outwards), Dot(jet.d1, axis.direction), 0},
                    {Dot(jet.d2, outwards) + twist, Dot(jet.d2, axis.direction), 0},
                    {}};
  };
}

ParamRange SpunParam(const Curve& profile, const Axis& axis, std::optional<Interval> stretch) {
  ParamRange param = profile.Param();
  if (stretch) {
    // An end stays infinite only where the stretch keeps the profile's own infinite end; a cut
    // anywhere else makes it open, and so subject to the axis test below.
    if (stretch->low != param.range.low || param.low != Bound::kInfinite) param.low = Bound::kOpen;
    if (stretch->high != param.range.high || param.high != Bound::kInfinite)
      param.high = Bound::kOpen;
    param.range = *stretch;
    // A stretch does not count as periodic, even one as long as the period.
    param.periodic = false;
  }
  // Runs after the stretch is applied, so that it tests the new ends. Infinite ends fail the first
  // condition, and the profile is not evaluated there. A line that starts on the axis gets a
  // collapsed end, the apex of a cone.
  const auto collapseOnAxis = [&](Bound& bound, double t) {
    if (bound == Bound::kOpen && Length(axis.RadialTo(profile.Point(t))) <= kLengthResolution) {
      bound = Bound::kCollapsed;
    }
  };
  collapseOnAxis(param.low, param.range.low);
  collapseOnAxis(param.high, param.range.high);
  return param;
}

}  // namespace

SweptSurface::SweptSurface(CurvePtr profile, Vec3 direction)
    : Surface(kKind, profile->Param(), ParamRange::Unbounded()),
      profile(profile),
      direction(direction),
      section_(std::make_shared<ProfileView>(profile, U(), SeenAlong(direction))) {}

SurfaceJet SweptSurface::Evaluate(Uv uv, int order, Sides sides) const {
  const CurveJet along = profile->Eval(uv.u, order, sides.u);
  SurfaceJet jet;
  for (int k = 0; k <= order; ++k) jet.At(k, 0) = along[k];
  jet.point += uv.v * direction;
  jet.dv = direction;
  return jet;
}

std::vector<double> SweptSurface::Breaks(ParamDir dir, Interval interval) const {
  return dir == ParamDir::kU ? profile->Breaks(interval) : Surface::Breaks(dir, interval);
}

// Sliding along `direction` can cancel the whole offset that way, so `u` depends only on the view
// across it. With `direction` along z, the point (3, 4, 7) and the nearest profile point (3, 0,
// 2), v is 5 and a distance of 4 remains. This needs `direction` to be of unit length.
std::optional<Uv> SweptSurface::ClosestByFormula(Vec3 point) const {
  const double u = ClosestPoint(*section_, Across(point, direction)).t;
  return Uv{u, V().range.Clamp(Dot(point - profile->Point(u), direction))};
}

CurvePtr SweptSurface::IsoCurve(ParamDir fixed, double value) const {
  if (fixed == ParamDir::kU) return std::make_shared<Line>(Axis{profile->Point(value), direction});
  return profile->Transformed(Transform::Translation(value * direction));
}

SurfacePtr SweptSurface::Transformed(const Transform& transform) const {
  return std::make_shared<SweptSurface>(profile->Transformed(transform),
                                        transform.OfDirection(direction));
}

// `v` is a length along the direction, so it grows with the transform's scale.
Uv SweptSurface::ParamScale(const Transform& transform) const {
  return {profile->ParamScale(transform), transform.scale};
}

// The base is built first, so U() already carries the stretch and any collapsed ends when the
// meridian view takes it over.
SpunSurface::SpunSurface(CurvePtr profile, const Axis& axis, std::optional<Interval> stretch)
    : Surface(kKind, SpunParam(*profile, axis, stretch), ParamRange::Periodic({0, kTwoPi})),
      profile(profile),
      axis(axis),
      stretch(stretch),
      meridian_(std::make_shared<ProfileView>(profile, U(), IntoMeridianPlane(axis))) {}

SurfaceJet SpunSurface::Evaluate(Uv uv, int order, Sides sides) const {
  CurveJet along = profile->Eval(uv.u, order, sides.u);
  // Rotation and the cross products below need positions relative to the axis, so its location is
  // added back only after the derivatives are done.
  along.point -= axis.location;
  const double cosine = std::cos(uv.v), sine = std::sin(uv.v);
  SurfaceJet jet;
  for (int i = 0; i <= order; ++i) {
    const Vec3 across = Across(along[i], axis.direction);
    // The part along the axis stays put and the rest turns by v. About the z axis, (2, 0, 1) at a
    // quarter turn becomes (0, 2, 1), and its v derivative, the axis crossed with it, is (-2, 0,
    // 0).
    jet.At(i, 0) = (along[i] - across) + cosine * across + sine * Cross(axis.direction, across);
    for (int j = 1; i + j <= order; ++j) jet.At(i, j) = Cross(axis.direction, jet.At(i, j - 1));
  }
  jet.point += axis.location;
  return jet;
}

std::vector<double> SpunSurface::Breaks(ParamDir dir, Interval interval) const {
  return dir == ParamDir::kU ? profile->Breaks(interval) : Surface::Breaks(dir, interval);
}

// On the circle spun by a profile point, the nearest place is at the angle of `point`, so the
// distance left is the one in the plane of radius and height. That settles `u` before `v`.
std::optional<Uv> SpunSurface::ClosestByFormula(Vec3 point) const {
  const Vec3 radial = axis.RadialTo(point);
  const double u = ClosestPoint(*meridian_, {Length(radial), axis.HeightOf(point), 0}).t;
  // The profile need not lie in one plane through the axis, so `v` is measured from its own
  // direction at `u`. A start of (2, 0, 0) and a radial of (0, 3, 0) give 0 and 6, a quarter turn.
  const Vec3 start = axis.RadialTo(profile->Point(u));
  return Uv{u, PolarAngle(Dot(radial, start), Dot(radial, Cross(axis.direction, start)))};
}

CurvePtr SpunSurface::IsoCurve(ParamDir fixed, double value) const {
  if (fixed == ParamDir::kV) return profile->Transformed(Transform::Rotation(axis, value));
  const Vec3 point = profile->Point(value), radial = axis.RadialTo(point);
  // Null where the circle would shrink to a point; the negated test also catches a radius that is
  // not a number.
  if (U().IsCollapsedAt(value) || !(Length(radial) > kAngleResolution)) return nullptr;
  // Projecting again after scaling to unit length removes the part along the axis that rounding
  // leaves, which is relatively large for a small radius.
  const Vec3 reference = Unit(Across(Unit(radial), axis.direction));
  return std::make_shared<Circle>(Frame{point - radial, axis.direction, reference}, Length(radial));
}

SurfacePtr SpunSurface::Transformed(const Transform& transform) const {
  // The stretch is in the profile's parameter and must scale with it: at a scale of 2, [1, 3]
  // becomes [2, 6].
  const double scale = profile->ParamScale(transform);
  std::optional<Interval> scaled;
  if (stretch) scaled = Interval{scale * stretch->low, scale * stretch->high};
  return std::make_shared<SpunSurface>(profile->Transformed(transform), transform.Of(axis), scaled);
}

Uv SpunSurface::ParamScale(const Transform& transform) const {
  return {profile->ParamScale(transform), 1};
}

}  // namespace standin
