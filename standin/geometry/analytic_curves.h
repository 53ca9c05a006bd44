// Lines, circles and ellipses.
#pragma once

#include "geometry/curve.h"

namespace standin {

// location + t direction.
class Line final : public Curve {
 public:
  static constexpr CurveKind kKind = CurveKind::kLine;
  explicit Line(const Axis& axis) : Curve(kKind, ParamRange::Unbounded()), axis(axis) {}

  std::optional<double> ClosestByFormula(Vec3 point) const override;
  CurvePtr Reversed() const override;
  CurvePtr Transformed(const Transform& transform) const override;
  double ParamScale(const Transform& transform) const override { return transform.scale; }

  const Axis axis;

 private:
  CurveJet Evaluate(double t, int order, Side side) const override;
};

// The parameter is the angle about the frame's axis, in [0, 2 pi].
class Circle final : public Curve {
 public:
  static constexpr CurveKind kKind = CurveKind::kCircle;
  Circle(const Frame& frame, double radius)
      : Curve(kKind, ParamRange::Periodic({0, kTwoPi})), frame(frame), radius(radius) {}

  std::optional<double> ClosestByFormula(Vec3 point) const override;
  CurvePtr Reversed() const override;
  CurvePtr Transformed(const Transform& transform) const override;

  const Frame frame;
  const double radius;

 private:
  CurveJet Evaluate(double t, int order, Side side) const override;
};

// (firstRadius cos t, secondRadius sin t) in the frame. Either radius may be the larger.
class Ellipse final : public Curve {
 public:
  static constexpr CurveKind kKind = CurveKind::kEllipse;
  Ellipse(const Frame& frame, double firstRadius, double secondRadius)
      : Curve(kKind, ParamRange::Periodic({0, kTwoPi})),
        frame(frame),
        firstRadius(firstRadius),
        secondRadius(secondRadius) {}

  CurvePtr Reversed() const override;
  CurvePtr Transformed(const Transform& transform) const override;

  const Frame frame;
  const double firstRadius, secondRadius;

 private:
  CurveJet Evaluate(double t, int order, Side side) const override;
};

// The line that is at `start` for t = 0 and reaches `end` at their distance.
CurvePtr LineThrough(Vec3 start, Vec3 end);

// The angle in [0, 2 pi) of the direction (x, y).
double PolarAngle(double x, double y);

}  // namespace standin
