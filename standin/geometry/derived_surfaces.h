// Surfaces that are defined by other geometry.
#pragma once

#include <array>

#include "geometry/bsurface.h"

namespace standin {

// Another surface moved along its normal, with that surface's parameters.
class OffsetSurface final : public Surface {
 public:
  static constexpr SurfaceKind kKind = SurfaceKind::kOffset;
  OffsetSurface(SurfacePtr base, double distance);

  std::vector<double> Breaks(ParamDir dir, Interval interval) const override;
  std::optional<Uv> ClosestByFormula(Vec3 point) const override;
  SurfacePtr Transformed(const Transform& transform) const override;
  Uv ParamScale(const Transform& transform) const override;

  const SurfacePtr base;
  const double distance;

 private:
  SurfaceJet Evaluate(Uv uv, int order, Sides sides) const override;
};

// The surface at `distance` along the normal: analytic if `base` is and the result is sound (a
// cone's v is then shifted), an OffsetSurface otherwise.
SurfacePtr Offset(const SurfacePtr& base, double distance);

// profile(u) + v direction.
class SweptSurface final : public Surface {
 public:
  static constexpr SurfaceKind kKind = SurfaceKind::kSwept;
  SweptSurface(CurvePtr profile, Vec3 direction);

  std::vector<double> Breaks(ParamDir dir, Interval interval) const override;
  std::optional<Uv> ClosestByFormula(Vec3 point) const override;
  CurvePtr IsoCurve(ParamDir fixed, double value) const override;
  SurfacePtr Transformed(const Transform& transform) const override;
  Uv ParamScale(const Transform& transform) const override;

  const CurvePtr profile;
  const Vec3 direction;  // unit

 private:
  SurfaceJet Evaluate(Uv uv, int order, Sides sides) const override;

  const CurvePtr section_;  // the profile seen along the direction
};

// profile(u) turned about the axis by the angle v.
class SpunSurface final : public Surface {
 public:
  static constexpr SurfaceKind kKind = SurfaceKind::kSpun;
  // Of the whole profile, or of the given stretch of it.
  SpunSurface(CurvePtr profile, const Axis& axis, std::optional<Interval> stretch = {});

  std::vector<double> Breaks(ParamDir dir, Interval interval) const override;
  std::optional<Uv> ClosestByFormula(Vec3 point) const override;
  // At fixed u, a circle.
  CurvePtr IsoCurve(ParamDir fixed, double value) const override;
  SurfacePtr Transformed(const Transform& transform) const override;
  Uv ParamScale(const Transform& transform) const override;

  const CurvePtr profile;
  const Axis axis;
  const std::optional<Interval> stretch;

 private:
  SurfaceJet Evaluate(Uv uv, int order, Sides sides) const override;

  const CurvePtr meridian_;  // the profile as (distance from the axis, height)
};

// The envelope of a ball that rolls along `spine` touching two supports. u is the spine's
// parameter; v runs from 0 on the first support to 1 on the second.
class BlendSurface final : public Surface {
 public:
  static constexpr SurfaceKind kKind = SurfaceKind::kBlend;

  struct Definition {
    std::array<SurfacePtr, 2> supports;
    // From each support to the spine, along the support's normal; equal in magnitude.
    std::array<double, 2> offsets = {0, 0};
    CurvePtr spine;
    Interval stretch;  // of the spine
  };

  // Null unless the ball touches both supports all along the stretch, less than half a turn apart.
  static std::shared_ptr<const BlendSurface> Make(const Definition& definition);
  BlendSurface(Definition definition, BSurfacePtr chart);

  double Radius() const { return std::abs(definition.offsets[0]); }
  std::vector<double> Breaks(ParamDir dir, Interval interval) const override;
  CurvePtr IsoCurve(ParamDir fixed, double value) const override;
  SurfacePtr Transformed(const Transform& transform) const override;
  Uv ParamScale(const Transform& transform) const override;

  const Definition definition;
  const BSurfacePtr chart;  // gives all values; well within the length resolution

 private:
  SurfaceJet Evaluate(Uv uv, int order, Sides sides) const override;
};

}  // namespace standin
