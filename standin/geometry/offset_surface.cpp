/*
 * Builds surfaces at a fixed distance along the normals of a base. Offset first merges an offset
 * of an offset into one distance, then tries for a surface of the base's own kind, and falls back
 * on an OffsetSurface that evaluates through the base. That surface shares the base's parameters
 * and breaks, and adds the normal, with its derivatives, times the distance to the base's jet.
 */
#include "geometry/analytic_surfaces.h"
#include "geometry/derived_surfaces.h"
#include "geometry/homogeneous.h"

namespace standin {
namespace {

// Of a range's length: the step of finite differences, and how far a singular point is avoided.
constexpr double kSmallStep = 1e-6;

// An unbounded range has a merely nominal length, so the step there is absolute.
double SmallStep(const ParamRange& param) {
  return kSmallStep * (param.IsBounded() ? param.range.Length() : 1);
}

// A collapsed side stays so only where the base has one normal, unlike at the apex of a cone.
ParamRange OffsetParam(const Surface& base, ParamDir dir) {
  ParamRange param = base.Param(dir);
  const Interval across = base.Param(Other(dir)).range;
  const auto openIfPointed = [&](Bound& bound, double side) {
    if (bound != Bound::kCollapsed) return;
    // The two places are half the range apart, so that on a full cone the normals lean opposite
    // ways.
    const Vec3 one = base.Normal(UvAlong(dir, side, across.At(0.2)));
    const Vec3 another = base.Normal(UvAlong(dir, side, across.At(0.7)));
    if (AngleBetween(one, another) > 1e-6) bound = Bound::kOpen;
  };
  openIfPointed(param.low, param.range.low);
  openIfPointed(param.high, param.range.high);
  return param;
}

// The unit normal with its derivatives up to `order` (at most 2), from a jet of one order more.
SurfaceJet UnitNormalJet(const SurfaceJet& base, int order) {
  Homogeneous normal[3][3];  // du x dv over its length
  for (int i = 0; i <= order; ++i) {
    for (int j = 0; i + j <= order; ++j) {
      for (int k = 0; k <= i; ++k) {
        for (int l = 0; l <= j; ++l) {
          // The product rule for du x dv. For i = 1, j = 0 it adds du x duv and then duu x dv.
          normal[i][j].weighted += kBinomial[i][k] * kBinomial[j][l] *
                                   Cross(base.At(k + 1, l), base.At(i - k, j - l + 1));
        }
      }
    }
  }
  Homogeneous &value = normal[0][0], &u = normal[1][0], &v = normal[0][1];
  // The weights are the length of the cross product and its derivatives, found by differentiating
  // length squared = N . N. The length must come first and the first derivatives next, as the
  // second ones use both. With order 1 the second-order results are incomplete and must not be
  // read.
  value.weight = Length(value.weighted);
  u.weight = Dot(value.weighted, u.weighted) / value.weight;
  v.weight = Dot(value.weighted, v.weighted) / value.weight;
  const auto setSecond = [&](Homogeneous& second, const Homogeneous& a, const Homogeneous& b) {
    second.weight =
        (Dot(a.weighted, b.weighted) + Dot(value.weighted, second.weighted) - a.weight * b.weight) /
        value.weight;
  };
  setSecond(normal[2][0], u, u);
  setSecond(normal[1][1], u, v);
  setSecond(normal[0][2], v, v);
  return Quotient<2>(normal);
}

// `uv`, or a point just inside if it lies on a collapsed side.
Uv OffCollapsedSides(const Surface& surface, Uv uv) {
  for (ParamDir dir : kParamDirs) {
    const ParamRange& param = surface.Param(dir);
    // Growing by a negative amount shrinks the range, and the clamp then moves the parameter off
    // the side by a millionth of the range.
    if (param.IsCollapsedAt(uv[dir])) uv[dir] = param.range.Grown(-SmallStep(param)).Clamp(uv[dir]);
  }
  return uv;
}

SurfacePtr AnalyticOffset(const Surface& base, double distance) {
  if (const auto* plane = base.As<Plane>()) {
    Frame frame = plane->frame;
    frame.location += distance * frame.axis;
    return std::make_shared<Plane>(frame);
  }
  // An offset that reaches or passes the axis has no positive radius, so radius 5 with distance -7
  // is left to the general form. The sphere follows the same rule.
  if (const auto* cylinder = base.As<Cylinder>(); cylinder && cylinder->radius + distance > 0) {
    return std::make_shared<Cylinder>(cylinder->frame, cylinder->radius + distance);
  }
  if (const auto* sphere = base.As<Sphere>(); sphere && sphere->radius + distance > 0) {
    return std::make_shared<Sphere>(sphere->frame, sphere->radius + distance);
  }
  if (const auto* cone = base.As<Cone>()) {
    Frame frame = cone->frame;
    // The wall leans, so the radius at the frame changes by more than the distance: at a half
    // angle of 60 degrees, a distance of 1 adds 2.
    const double radius = cone->radius + distance / std::cos(cone->halfAngle);
    // A negative radius means that the apex has passed the frame's location. The frame moves along
    // the axis to the apex, where the radius is 0: radius -1 with slope 0.5 moves it by 2.
    if (radius < 0) frame.location -= (radius / cone->slope) * frame.axis;
    return std::make_shared<Cone>(frame, std::max(radius, 0.0), cone->halfAngle);
  }
  if (const auto* torus = base.As<Torus>()) {
    const double minorRadius = torus->minorRadius + distance;
    // With a negative major radius the tube must stay larger than its magnitude: major -3 and
    // minor 5 offset by -3 would leave 2, which is refused.
    if (minorRadius > std::max(0.0, -torus->majorRadius)) {
      return std::make_shared<Torus>(torus->frame, torus->majorRadius, minorRadius);
    }
  }
  return nullptr;
}

}  // namespace

// The parameter ranges are read through the argument before it is moved from, because the Surface
// part is initialised first.
OffsetSurface::OffsetSurface(SurfacePtr base, double distance)
    : Surface(kKind, OffsetParam(*base, ParamDir::kU), OffsetParam(*base, ParamDir::kV)),
      base(std::move(base)),
      distance(distance) {}

SurfaceJet OffsetSurface::Evaluate(Uv uv, int order, Sides sides) const {
  // The point is taken at uv itself, even on a collapsed side. Only the derivatives come from the
  // nudged parameters, and the point that arrives with them is overwritten below.
  const Vec3 point = base->Eval(uv, 0, sides).point + distance * base->Normal(uv, sides);
  SurfaceJet jet;
  if (order > 0) {
    const int exactOrder = std::min(order, 2);
    // The derivatives of the normal need one order more from the base than is asked of the offset.
    jet = base->Eval(OffCollapsedSides(*base, uv), exactOrder + 1, sides);
    const SurfaceJet normal = UnitNormalJet(jet, exactOrder);
    // Where the base has no normal the quotient is not finite, and the base's own derivatives are
    // left as they are.
    for (int i = 0; i <= exactOrder && IsFinite(normal.point); ++i) {
      for (int j = 0; i + j <= exactOrder; ++j) jet.At(i, j) += distance * normal.At(i, j);
    }
  }
  jet.point = point;
  if (order < 3) return jet;

  // The base has no fourth derivatives, so the third ones are differences.
  const double uStep = (sides.u == Side::kAbove ? 0.1 : -0.1) * SmallStep(U());
  const double vStep = (sides.v == Side::kAbove ? 0.1 : -0.1) * SmallStep(V());
  const SurfaceJet alongU = Eval(uv + Uv{uStep, 0}, 2, sides);
  const SurfaceJet alongV = Eval(uv + Uv{0, vStep}, 2, sides);
  jet.duuu = (alongU.duu - jet.duu) / uStep;
  jet.duuv = (alongU.duv - jet.duv) / uStep;
  jet.duvv = (alongV.duv - jet.duv) / vStep;
  jet.dvvv = (alongV.dvv - jet.dvv) / vStep;
  return jet;
}

std::vector<double> OffsetSurface::Breaks(ParamDir dir, Interval interval) const {
  return base->Breaks(dir, interval);
}

// Only planes and cylinders: elsewhere the offset's nearest point need not be the base's.
std::optional<Uv> OffsetSurface::ClosestByFormula(Vec3 point) const {
  const auto* cylinder = base->As<Cylinder>();
  // Once a cylinder's offset has passed the axis, the nearest point of the base lies on the
  // opposite side from that of the offset.
  if (base->As<Plane>() || (cylinder && cylinder->radius + distance > 0)) {
    return base->ClosestByFormula(point);
  }
  return std::nullopt;
}

SurfacePtr OffsetSurface::Transformed(const Transform& transform) const {
  // The distance is a length, so it scales with the base.
  return std::make_shared<OffsetSurface>(base->Transformed(transform), transform.scale * distance);
}

Uv OffsetSurface::ParamScale(const Transform& transform) const {
  return base->ParamScale(transform);
}

SurfacePtr Offset(const SurfacePtr& base, double distance) {
  if (const auto* offset = base->As<OffsetSurface>()) {
    const double total = offset->distance + distance;
    // Distances that cancel give back the base itself. Otherwise the total is tried afresh: a
    // cylinder of radius 5 offset by -7 and then by 4 has a total of -3 and becomes a cylinder of
    // radius 2.
    return std::abs(total) < kAngleResolution ? offset->base : Offset(offset->base, total);
  }
  if (SurfacePtr analytic = AnalyticOffset(*base, distance)) return analytic;
  return std::make_shared<OffsetSurface>(base, distance);
}

}  // namespace standin
