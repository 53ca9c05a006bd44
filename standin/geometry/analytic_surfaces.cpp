/*
 * Evaluates planes and surfaces of revolution in closed form, and derives their closest points,
 * parameter curves and transformed copies. Cylinder, cone, sphere and torus each describe a
 * meridian in the x-z plane, where x is the distance from the axis and z the height along it.
 * RoundSurface turns that meridian by u about the axis to get points, derivatives and normals, and
 * brings a point into the same half-plane to find its foot. The range of v, fixed at construction,
 * marks where the meridian collapses onto the axis.
 */
#include "geometry/analytic_surfaces.h"

#include "geometry/analytic_curves.h"

namespace standin {
namespace {

ParamRange ConeHeights(double radius, double halfAngle) {
  // The height at which radius + v tan(halfAngle) is 0: radius 1 and 45 degrees give -1. The half
  // angle must be positive for the apex to be the lower bound.
  const double apex = -radius / std::tan(halfAngle);
  // A cone so slender that its apex is beyond the extent is treated like a cylinder, with no pole.
  if (apex < -kUnboundedExtent) return ParamRange::Unbounded();
  return {{apex, kUnboundedExtent}, Bound::kCollapsed, Bound::kInfinite};
}

ParamRange BetweenPoles(double latitude) {
  return {{-latitude, latitude}, Bound::kCollapsed, Bound::kCollapsed};
}

ParamRange TubeAngles(double majorRadius, double minorRadius) {
  if (majorRadius - minorRadius > kLengthResolution) return ParamRange::Periodic({-kPi, kPi});
  // With equal radii the tube just touches the axis, at v = -pi and v = pi, so v has two poles
  // there and does not wrap round.
  if (majorRadius - minorRadius > -kLengthResolution) return BetweenPoles(kPi);
  // The tube crosses the axis where majorRadius + minorRadius cos v = 0. Radii 1 and 2 give
  // acos(-0.5), so v stays within 120 degrees either way and the part beyond the axis is left out.
  return BetweenPoles(std::acos(-majorRadius / minorRadius));
}

// The circle of the given radius about (centre, 0) in the x-z plane.
CurveJet TubeMeridian(double centre, double radius, double v) {
  const Vec3 outwards{radius * std::cos(v), 0, radius * std::sin(v)};
  const Vec3 onwards{-outwards.z, 0, outwards.x};
  return {Vec3{centre, 0, 0} + outwards, onwards, -outwards, -onwards};
}

CurvePtr TubeCircle(const Frame& frame, Vec3 radial, double centre, double radius) {
  // With this axis the circle's second direction is the surface's own axis, so its parameter is
  // the angle v, up to whole turns.
  return std::make_shared<Circle>(
      Frame{frame.location + centre * radial, Cross(radial, frame.axis), radial}, radius);
}

}  // namespace

Plane::Plane(const Frame& frame)
    : AnalyticSurface(kKind, frame, ParamRange::Unbounded(), ParamRange::Unbounded()) {}

SurfaceJet Plane::Evaluate(Uv uv, int, Sides) const {
  SurfaceJet jet;
  jet.du = frame.reference;
  jet.dv = frame.Second();
  jet.point = frame.location + (uv.u * jet.du + uv.v * jet.dv);
  return jet;
}

Vec3 Plane::EvaluateNormal(Uv, Sides) const { return frame.axis; }

// Unbounded both ways, so the foot is never clamped to the range that the plane reports.
std::optional<Uv> Plane::ClosestByFormula(Vec3 point) const { return AsUv(frame.ToLocal(point)); }

CurvePtr Plane::IsoCurve(ParamDir fixed, double value) const {
  // The line starts where the free parameter is 0 and runs along that parameter's derivative, so
  // its t equals the free parameter.
  const SurfaceJet jet = Eval(UvAlong(fixed, value, 0), 1);
  return std::make_shared<Line>(Axis{jet.point, jet.Derivative(Other(fixed))});
}

SurfacePtr Plane::Transformed(const Transform& transform) const {
  return std::make_shared<Plane>(transform.Of(frame));
}

Uv Plane::ParamScale(const Transform& transform) const {
  return {transform.scale, transform.scale};
}

SurfaceJet RoundSurface::Evaluate(Uv uv, int order, Sides) const {
  const CurveJet meridian = Meridian(uv.v);
  const Vec3 radial = frame.Radial(uv.u), onwards = Cross(frame.axis, radial);
  // The meridian's y is always 0, so x along the radial direction and z along the axis are enough.
  const auto turned = [&](Vec3 local) { return local.x * radial + local.z * frame.axis; };
  SurfaceJet jet;
  jet.point = frame.location + turned(meridian.point);
  if (order < 1) return jet;
  jet.du = meridian.point.x * onwards;
  jet.dv = turned(meridian.d1);
  if (order < 2) return jet;
  jet.duu = -meridian.point.x * radial;
  jet.duv = meridian.d1.x * onwards;
  jet.dvv = turned(meridian.d2);
  // Each derivative in u is a quarter turn about the axis, so the third is the first negated.
  jet.duuu = -jet.du;
  jet.duuv = -meridian.d1.x * radial;
  jet.duvv = meridian.d2.x * onwards;
  jet.dvvv = turned(meridian.d3);
  return jet;
}

Vec3 RoundSurface::EvaluateNormal(Uv uv, Sides) const {
  const Vec3 along = Meridian(uv.v).d1;
  // This is the direction of du x dv with the distance from the axis divided out, so it still
  // holds at a pole, where du is zero. At the top of a sphere it gives the axis.
  return Unit(along.z * frame.Radial(uv.u) - along.x * frame.axis);
}

std::optional<Uv> RoundSurface::ClosestByFormula(Vec3 point) const {
  const Vec3 local = frame.ToLocal(point);
  // A point on the axis has no angle of its own and gets u = 0. The meridian's answer may be
  // outside the range of v, for instance beyond a cone's apex, and is brought into it.
  return Uv{PolarAngle(local.x, local.y),
            V().IntoBounds(ClosestOnMeridian(Length(AsUv(local)), local.z))};
}

CurvePtr RoundSurface::IsoCurve(ParamDir fixed, double value) const {
  if (fixed == ParamDir::kU) return MeridianCurve(frame.Radial(value));
  const Vec3 local = Meridian(value).point;
  // At a pole the circle shrinks to a point and there is no curve, so callers must expect null.
  if (V().IsCollapsedAt(value) || !(local.x > 0)) return nullptr;
  return std::make_shared<Circle>(
      Frame{frame.location + local.z * frame.axis, frame.axis, frame.reference}, local.x);
}

Cylinder::Cylinder(const Frame& frame, double radius)
    : RoundSurface(kKind, frame, ParamRange::Unbounded()), radius(radius) {}

CurveJet Cylinder::Meridian(double v) const { return {{radius, 0, v}, {0, 0, 1}, {}, {}}; }

double Cylinder::ClosestOnMeridian(double, double z) const { return z; }

CurvePtr Cylinder::MeridianCurve(Vec3 radial) const {
  return std::make_shared<Line>(Axis{frame.location + radius * radial, frame.axis});
}

SurfacePtr Cylinder::Transformed(const Transform& transform) const {
  return std::make_shared<Cylinder>(transform.Of(frame), transform.scale * radius);
}

Uv Cylinder::ParamScale(const Transform& transform) const { return {1, transform.scale}; }

Cone::Cone(const Frame& frame, double radius, double halfAngle)
    : RoundSurface(kKind, frame, ConeHeights(radius, halfAngle)),
      radius(radius),
      halfAngle(halfAngle),
      slope(std::tan(halfAngle)) {}

CurveJet Cone::Meridian(double v) const {
  return {{radius + v * slope, 0, v}, {slope, 0, 1}, {}, {}};
}

double Cone::ClosestOnMeridian(double x, double z) const {
  // The foot of the perpendicular on the line x = radius + slope z. With radius 1 and slope 1, the
  // point (3, 0) gives (2 + 0) / 2 = 1, which is the meridian's point (2, 1).
  return ((x - radius) * slope + z) / (1 + slope * slope);
}

CurvePtr Cone::MeridianCurve(Vec3 radial) const {
  return std::make_shared<Line>(
      Axis{frame.location + radius * radial, Unit(slope * radial + frame.axis)});
}

SurfacePtr Cone::Transformed(const Transform& transform) const {
  // Scaling leaves angles alone, so only the radius changes; likewise u keeps its scale of 1 and
  // v, a height, takes the transform's.
  return std::make_shared<Cone>(transform.Of(frame), transform.scale * radius, halfAngle);
}

Uv Cone::ParamScale(const Transform& transform) const { return {1, transform.scale}; }

Sphere::Sphere(const Frame& frame, double radius)
    : RoundSurface(kKind, frame, BetweenPoles(0.5 * kPi)), radius(radius) {}

CurveJet Sphere::Meridian(double v) const { return TubeMeridian(0, radius, v); }

// x is a distance and never negative, so the angle is already between the poles; the centre itself
// gives 0.
double Sphere::ClosestOnMeridian(double x, double z) const { return std::atan2(z, x); }

CurvePtr Sphere::MeridianCurve(Vec3 radial) const { return TubeCircle(frame, radial, 0, radius); }

SurfacePtr Sphere::Transformed(const Transform& transform) const {
  return std::make_shared<Sphere>(transform.Of(frame), transform.scale * radius);
}

Torus::Torus(const Frame& frame, double majorRadius, double minorRadius)
    : RoundSurface(kKind, frame, TubeAngles(majorRadius, minorRadius)),
      majorRadius(majorRadius),
      minorRadius(minorRadius) {}

CurveJet Torus::Meridian(double v) const { return TubeMeridian(majorRadius, minorRadius, v); }

// The angle is taken about the tube's centre, not the torus's: with a major radius of 3, the point
// (3, 5) is straight above it and gives pi / 2.
double Torus::ClosestOnMeridian(double x, double z) const { return std::atan2(z, x - majorRadius); }

CurvePtr Torus::MeridianCurve(Vec3 radial) const {
  return TubeCircle(frame, radial, majorRadius, minorRadius);
}

SurfacePtr Torus::Transformed(const Transform& transform) const {
  return std::make_shared<Torus>(transform.Of(frame), transform.scale * majorRadius,
                                 transform.scale * minorRadius);
}

}  // namespace standin
