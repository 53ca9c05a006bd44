// Planes, cylinders, cones, spheres and tori. On all but the plane u is the angle about the frame's
// axis, in [0, 2 pi], and the normal points outwards.
#pragma once

#include "geometry/surface.h"

namespace standin {

class AnalyticSurface : public Surface {
 public:
  const Frame frame;

 protected:
  AnalyticSurface(SurfaceKind kind, const Frame& frame, const ParamRange& u, const ParamRange& v)
      : Surface(kind, u, v), frame(frame) {}
};

// u and v are the frame's x and y; the normal is its axis.
class Plane final : public AnalyticSurface {
 public:
  static constexpr SurfaceKind kKind = SurfaceKind::kPlane;
  explicit Plane(const Frame& frame);

  std::optional<Uv> ClosestByFormula(Vec3 point) const override;
  CurvePtr IsoCurve(ParamDir fixed, double value) const override;
  SurfacePtr Transformed(const Transform& transform) const override;
  Uv ParamScale(const Transform& transform) const override;

 private:
  SurfaceJet Evaluate(Uv uv, int order, Sides sides) const override;
  Vec3 EvaluateNormal(Uv uv, Sides sides) const override;
};

// An analytic surface that is one meridian turned about the frame's axis.
class RoundSurface : public AnalyticSurface {
 public:
  // The meridian at v, in the frame: x is the distance from the axis and z the height.
  virtual CurveJet Meridian(double v) const = 0;
  // The v nearest to a point of the meridian's plane; it may lie outside the range.
  virtual double ClosestOnMeridian(double x, double z) const = 0;

  std::optional<Uv> ClosestByFormula(Vec3 point) const override;
  CurvePtr IsoCurve(ParamDir fixed, double value) const override;

 protected:
  RoundSurface(SurfaceKind kind, const Frame& frame, const ParamRange& v)
      : AnalyticSurface(kind, frame, ParamRange::Periodic({0, kTwoPi}), v) {}

 private:
  virtual CurvePtr MeridianCurve(Vec3 radial) const = 0;
  SurfaceJet Evaluate(Uv uv, int order, Sides sides) const override;
  Vec3 EvaluateNormal(Uv uv, Sides sides) const override;
};

// v is the height along the axis.
class Cylinder final : public RoundSurface {
 public:
  static constexpr SurfaceKind kKind = SurfaceKind::kCylinder;
  Cylinder(const Frame& frame, double radius);

  CurveJet Meridian(double v) const override;
  double ClosestOnMeridian(double x, double z) const override;
  SurfacePtr Transformed(const Transform& transform) const override;
  Uv ParamScale(const Transform& transform) const override;

  const double radius;

 private:
  CurvePtr MeridianCurve(Vec3 radial) const override;
};

// One nappe, widening along the axis. v is the height, and `radius` holds at v = 0. As lines have
// unit speed, the parameter of an IsoCurve at fixed u is v / cos(halfAngle), not v.
class Cone final : public RoundSurface {
 public:
  static constexpr SurfaceKind kKind = SurfaceKind::kCone;
  Cone(const Frame& frame, double radius, double halfAngle);

  double ApexHeight() const { return -radius / slope; }
  Vec3 Apex() const { return frame.location + ApexHeight() * frame.axis; }
  CurveJet Meridian(double v) const override;
  double ClosestOnMeridian(double x, double z) const override;
  SurfacePtr Transformed(const Transform& transform) const override;
  Uv ParamScale(const Transform& transform) const override;

  const double radius, halfAngle;
  const double slope;  // tan(halfAngle)

 private:
  CurvePtr MeridianCurve(Vec3 radial) const override;
};

// v is the latitude.
class Sphere final : public RoundSurface {
 public:
  static constexpr SurfaceKind kKind = SurfaceKind::kSphere;
  Sphere(const Frame& frame, double radius);

  CurveJet Meridian(double v) const override;
  double ClosestOnMeridian(double x, double z) const override;
  SurfacePtr Transformed(const Transform& transform) const override;

  const double radius;

 private:
  CurvePtr MeridianCurve(Vec3 radial) const override;
};

// v is the angle round the tube, 0 on the outer equator. Where the tube reaches the axis, the
// surface is the part on the near side of it, and v ends in two collapsed sides.
class Torus final : public RoundSurface {
 public:
  static constexpr SurfaceKind kKind = SurfaceKind::kTorus;
  Torus(const Frame& frame, double majorRadius, double minorRadius);

  CurveJet Meridian(double v) const override;
  double ClosestOnMeridian(double x, double z) const override;
  SurfacePtr Transformed(const Transform& transform) const override;

  const double majorRadius, minorRadius;

 private:
  CurvePtr MeridianCurve(Vec3 radial) const override;
};

}  // namespace standin
