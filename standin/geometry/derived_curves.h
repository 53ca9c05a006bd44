// Curves that are defined by other geometry or by a list of positions.
#pragma once

#include <array>

#include "geometry/bcurve.h"
#include "geometry/surface.h"

namespace standin {

// A curve of a surface's parameter plane, carried onto the surface. It has that curve's parameter.
class SpCurve final : public Curve {
 public:
  static constexpr CurveKind kKind = CurveKind::kSpCurve;
  SpCurve(SurfacePtr surface, BCurvePtr uvCurve);

  Uv UvAt(double t) const { return AsUv(uvCurve->Point(t)); }
  std::vector<double> Breaks(Interval interval) const override;
  CurvePtr Reversed() const override;
  CurvePtr Transformed(const Transform& transform) const override;

  const SurfacePtr surface;
  const BCurvePtr uvCurve;

 private:
  CurveJet Evaluate(double t, int order, Side side) const override;
};

// A stretch of another curve, with that curve's parameter.
class TrimmedCurve final : public Curve {
 public:
  static constexpr CurveKind kKind = CurveKind::kTrimmed;
  TrimmedCurve(CurvePtr basis, Interval interval);

  std::vector<double> Breaks(Interval interval) const override;
  CurvePtr Reversed() const override;
  CurvePtr Transformed(const Transform& transform) const override;
  double ReversedParam(double t) const override;
  double ParamScale(const Transform& transform) const override;

  const CurvePtr basis;

 private:
  CurveJet Evaluate(double t, int order, Side side) const override;
};

// The curve under any trimming.
const Curve& Untrimmed(const Curve& curve);

// A curve that takes its parameter and all its values from a B-curve.
class ChartedCurve : public Curve {
 public:
  std::vector<double> Breaks(Interval interval) const override { return chart->Breaks(interval); }

  const BCurvePtr chart;

 protected:
  ChartedCurve(CurveKind kind, BCurvePtr chart) : Curve(kind, chart->Param()), chart(chart) {}

 private:
  CurveJet Evaluate(double t, int order, Side side) const override {
    return chart->Eval(t, order, side);
  }
};

// One branch of the intersection of two surfaces. Its maker fits the chart to both of them, well
// within the length resolution.
class IntersectionCurve final : public ChartedCurve {
 public:
  static constexpr CurveKind kKind = CurveKind::kIntersection;
  IntersectionCurve(SurfacePtr first, SurfacePtr second, BCurvePtr chart)
      : ChartedCurve(kKind, std::move(chart)), surfaces{std::move(first), std::move(second)} {}

  CurvePtr Reversed() const override;
  CurvePtr Transformed(const Transform& transform) const override;

  const std::array<SurfacePtr, 2> surfaces;
};

// Position i has the parameter firstParam + i. A closed polyline does not repeat its first
// position, and is periodic.
class Polyline final : public ChartedCurve {
 public:
  static constexpr CurveKind kKind = CurveKind::kPolyline;
  Polyline(std::vector<Vec3> positions, bool closed, double firstParam = 0);

  CurvePtr Reversed() const override;
  CurvePtr Transformed(const Transform& transform) const override;

  const std::vector<Vec3> positions;
  const bool closed;
};

}  // namespace standin
