/*
 * Fits a circle lying on a fixed torus to points by varying one angle, either round the tube or
 * about the axis. The estimate's tilt against the axis picks the family of circles and then
 * supplies the start. Each model turns the angle into a circle and gives the distances and
 * derivatives that FitPointModel asks for, and the solved angle goes through the same Circle to
 * give the result.
 */
#include "core/fit/shapes/torus_arc_fit.h"

#include <numbers>

#include "core/fit/solver/model_geometry.h"
#include "core/fit/solver/point_model.h"

namespace mendrix {
namespace {

constexpr double kLatitudeCosine = 0.5;
constexpr double kUnboundedLatitude = 10.0 * std::numbers::pi;

// Varies the angle round the tube, from the outer equator.
struct TorusLatitudeModel {
  double Latitude(const double* x) const { return std::clamp(x[0], -bound, bound); }
  SpaceCircle Circle(const double* x) const {
    // The radius falls to zero where the tube meets the axis, so the floor keeps rounding there
    // from making it negative.
    return {torus.centre + torus.minorRadius * std::sin(Latitude(x)) * torus.axis, torus.axis,
            std::max(0.0, torus.majorRadius + torus.minorRadius * std::cos(Latitude(x)))};
  }

  double Residual(const MX_VECTOR_t& p, const double* x) const {
    return CircleDistance(p, Circle(x));
  }
  Params<1> Gradient(const MX_VECTOR_t& p, const double* x) const {
    const CircleOffset offset(p, Circle(x));
    if (offset.circle.radius < kNullLength) return {0.0};
    if (offset.IsOnCircle()) return {torus.minorRadius};
    // Chain rule: per radian the centre moves along the axis by minor * cos, while the radius
    // changes by -minor * sin.
    return {torus.minorRadius * (Dot(offset.ByCentre(), torus.axis) * std::cos(Latitude(x)) -
                                 offset.ByRadius() * std::sin(Latitude(x)))};
  }

  TorusShape torus;
  double bound;
};

// Varies the angle about the axis, from `first` towards `second`.
struct TorusMeridianModel {
  MX_VECTOR_t Radial(const double* x) const {
    return std::cos(x[0]) * first + std::sin(x[0]) * second;
  }
  SpaceCircle Circle(const double* x) const {
    return {torus.centre + torus.majorRadius * Radial(x),
            std::cos(x[0]) * second - std::sin(x[0]) * first, torus.minorRadius};
  }

  double Residual(const MX_VECTOR_t& p, const double* x) const {
    return CircleDistance(p, Circle(x));
  }
  Params<1> Gradient(const MX_VECTOR_t& p, const double* x) const {
    const CircleOffset offset(p, Circle(x));
    if (offset.IsOnCircle()) return {Distance(p, torus.centre)};
    // The circle's normal is the derivative of Radial, so the centre moves along it at majorRadius
    // per radian, and the normal itself turns towards -Radial.
    return {torus.majorRadius * Dot(offset.ByCentre(), offset.circle.normal) -
            Dot(offset.ByNormal(), Radial(x))};
  }

  TorusShape torus;
  MX_VECTOR_t first;
  MX_VECTOR_t second;
};

// The latitude at which the tube meets the axis, if it does.
double LatitudeBound(const TorusShape& torus) {
  if (torus.majorRadius > torus.minorRadius) return kUnboundedLatitude;
  // Solves major + minor * cos = 0: radii 1 and 2 give acos(-0.5), 120 degrees. The min keeps acos
  // in its domain when major is below -minor.
  return std::acos(std::min(1.0, -torus.majorRadius / torus.minorRadius));
}

double StartLatitude(const TorusShape& torus, const SpaceCircle& estimate) {
  const double major = torus.majorRadius;
  const double minor = torus.minorRadius;
  const double top = major > 0.0 ? minor : std::sqrt(std::max(0.0, minor * minor - major * major));
  const double height = std::clamp(Dot(estimate.centre - torus.centre, torus.axis), -top, top);
  // Limits the estimate's radius to what the tube spans: with radii 10 and 2, an estimate of 20
  // counts as 12, so outward is 2.
  const double outward =
      std::min(std::max({estimate.radius, major - minor, 0.0}), major + minor) - major;
  if (std::abs(height) < kAngularResolution && std::abs(outward) < kAngularResolution) return 0.0;
  return std::clamp(std::atan2(height, outward), -LatitudeBound(torus), LatitudeBound(torus));
}

}  // namespace

bool FitTorusArc(PointSpan points, const TorusShape& torus, SpaceCircle estimate,
                 SpaceCircle& fitted, double& largest) {
  return std::abs(Dot(torus.axis, estimate.normal)) > kLatitudeCosine
             ? FitTorusLatitudeArc(points, torus, estimate, fitted, largest)
             : FitTorusMeridianArc(points, torus, estimate, fitted, largest);
}

bool FitTorusLatitudeArc(PointSpan points, TorusShape torus, SpaceCircle estimate,
                         SpaceCircle& fitted, double& largest) {
  fitted = {};
  // LatitudeBound divides by this radius, so it must not be zero; torus is a copy, and the
  // caller's stays as it was.
  torus.minorRadius = std::max(torus.minorRadius, kLinearResolution);
  const TorusLatitudeModel model{torus, LatitudeBound(torus)};
  Params<1> x{StartLatitude(torus, estimate)};
  if (!FitPointModel(points, model, x, largest)) return false;
  fitted = model.Circle(x.data());
  return true;
}

bool FitTorusMeridianArc(PointSpan points, const TorusShape& torus, SpaceCircle estimate,
                         SpaceCircle& fitted, double& largest) {
  fitted = {};
  const MX_VECTOR_t toCentre = UnitVector(estimate.centre - torus.centre);
  const MX_VECTOR_t byCentre = UnitVector(toCentre - Dot(toCentre, torus.axis) * torus.axis);
  const MX_VECTOR_t byNormal = UnitVector(Cross(estimate.normal, torus.axis));
  // Both vectors estimate the same radial direction, but the normal's sign is arbitrary, so
  // byNormal is flipped to agree before the two are averaged.
  const MX_VECTOR_t radial =
      UnitVector(Dot(byCentre, byNormal) < 0.0 ? byCentre - byNormal : byCentre + byNormal);
  const TorusMeridianModel model{torus, radial, Cross(torus.axis, radial)};
  // Angle zero is the start itself, since the model measures from radial.
  Params<1> x{};
  if (!FitPointModel(points, model, x, largest)) return false;
  fitted = model.Circle(x.data());
  return true;
}

}  // namespace mendrix
