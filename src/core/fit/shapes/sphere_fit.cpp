#include "core/fit/shapes/sphere_fit.h"

#include <span>
#include <utility>

#include "core/fit/solver/model_geometry.h"
#include "core/fit/solver/point_model.h"

namespace mendrix {
namespace {

// Keeps the start away from the pole, where the circle's radius has no derivative.
constexpr double kHighestStart = 0.99;

// Varies the centre.
struct SphereCentreModel {
  double Residual(const MX_VECTOR_t& p, const double* x) const {
    return Distance(p, {x[0], x[1], x[2]}) - radius;
  }
  Params<3> Gradient(const MX_VECTOR_t& p, const double* x) const {
    const MX_VECTOR_t inward = MX_VECTOR_t{x[0], x[1], x[2]} - p;
    const double distance = Length(inward);
    if (distance < kNullLength) return {1.0, 1.0, 1.0};
    return {inward.x / distance, inward.y / distance, inward.z / distance};
  }

  double radius;
};

// Varies the radius and the centre.
struct SphereModel {
  // At one radius and centre. The residuals of a run keep each point's distance from the centre,
  // the square root that its gradient would take again.
  struct Evaluator {
    double Residual(const MX_VECTOR_t& p) const { return Distance(p, centre) - radius; }
    Params<4> Gradient(const MX_VECTOR_t& p) const { return GradientGiven(p, Distance(centre, p)); }

    void Residuals(std::span<const MX_VECTOR_t> points, double* residuals, KeptValues kept) const {
      double* const distances = kept.Of(0);
      for (std::size_t i = 0; i < points.size(); ++i) {
        distances[i] = Distance(points[i], centre);
        residuals[i] = distances[i] - radius;
      }
    }
    void Gradients(std::span<const MX_VECTOR_t> points, double* const* columns,
                   KeptValues kept) const {
      const double* const distances = kept.Of(0);
      for (std::size_t i = 0; i < points.size(); ++i) {
        const Params<4> gradient = GradientGiven(points[i], distances[i]);
        for (std::size_t j = 0; j < gradient.size(); ++j) columns[j][i] = gradient[j];
      }
    }

    // As SphereCentreModel's, given the point's distance from the centre.
    Params<4> GradientGiven(const MX_VECTOR_t& p, double distance) const {
      if (distance < kNullLength) return {-1.0, 1.0, 1.0, 1.0};
      const MX_VECTOR_t inward = centre - p;
      return {-1.0, inward.x / distance, inward.y / distance, inward.z / distance};
    }

    double radius;
    MX_VECTOR_t centre;
  };

  static constexpr std::size_t kKeptValues = 1;

  Evaluator At(const double* x) const { return {x[0], {x[1], x[2], x[3]}}; }
  double Residual(const MX_VECTOR_t& p, const double* x) const { return At(x).Residual(p); }
  Params<4> Gradient(const MX_VECTOR_t& p, const double* x) const { return At(x).Gradient(p); }
};

// Varies the radius.
struct SphereRadiusModel {
  double Residual(const MX_VECTOR_t& p, const double* x) const {
    return Distance(p, centre) - x[0];
  }
  Params<1> Gradient(const MX_VECTOR_t&, const double*) const { return {-1.0}; }

  MX_VECTOR_t centre;
};

// Varies the height of the circle's plane over the centre, and the angles of its normal.
struct SphereCircleModel {
  double Height(const double* x) const {
    return std::min(std::max(x[0], -sphere.radius), sphere.radius);
  }
  SpaceCircle Circle(const double* x) const {
    const MX_VECTOR_t normal = DirectionAngles{x[1], x[2]}.Direction();
    const double height = Height(x);
    return {sphere.centre + height * normal, normal,
            std::sqrt(sphere.radius * sphere.radius - height * height)};
  }

  double Residual(const MX_VECTOR_t& p, const double* x) const {
    return CircleDistance(p, Circle(x));
  }

  Params<3> Gradient(const MX_VECTOR_t& p, const double* x) const {
    const CircleOffset offset(p, Circle(x));
    const SpaceCircle& circle = offset.circle;
    double byHeight = 1.0;
    MX_VECTOR_t byNormal = p - circle.centre;
    if (!offset.IsOnCircle()) {
      byHeight = circle.radius < kNullLength ? Height(x) / kNullLength
                                             : Dot(offset.ByCentre(), circle.normal) -
                                                   offset.ByRadius() * Height(x) / circle.radius;
      // Turning the normal also carries the circle's centre round the sphere's.
      byNormal = offset.ByNormal() + Height(x) * offset.ByCentre();
    }
    const DirectionAngles normal{x[1], x[2]};
    return {byHeight, Dot(byNormal, normal.ByAzimuth()), Dot(byNormal, normal.ByPolar())};
  }

  SphereShape sphere;
};

// Halfway between what the estimate's centre says and what its normal and radius say.
Params<3> StartOnSphere(const SphereShape& sphere, const SpaceCircle& estimate) {
  const MX_VECTOR_t offset = estimate.centre - sphere.centre;
  MX_VECTOR_t normal = estimate.normal;
  if (LengthSquared(offset) >= kLinearResolutionSquared) {
    const MX_VECTOR_t up = UnitVector(offset);
    normal = UnitVector(Dot(up, normal) > 0.0 ? up + normal : up - normal);
  }
  const double radius = std::min(std::max(estimate.radius, 0.0), sphere.radius);
  const double height = sphere.radius - radius < kLinearResolution
                            ? 0.0
                            : std::sqrt(sphere.radius * sphere.radius - radius * radius);
  const auto angles = DirectionAngles::Of(normal);
  return {std::min(kHighestStart * sphere.radius, (Length(offset) + height) / 2.0), angles.azimuth,
          angles.polar};
}

}  // namespace

bool FitSphere(PointSpan points, SphereShape& sphere, Deviation& deviation) {
  return FitSphereLM(points, sphere, sphere, deviation);
}

bool FitSphereLM(PointSpan points, SphereShape start, SphereShape& fitted, Deviation& deviation) {
  fitted = {};
  Params<4> x{start.radius, start.centre.x, start.centre.y, start.centre.z};
  if (!FitPointModel(points, SphereModel{}, x, deviation)) return false;
  fitted = {.centre = {x[1], x[2], x[3]}, .radius = x[0]};
  return true;
}

bool FitSphereConstrained(PointSpan points, FreeParts free, SphereShape& sphere,
                          Deviation& deviation) {
  if (free.position && free.size) return FitSphere(points, sphere, deviation);
  if (free.size) {
    Params<1> x{std::exchange(sphere.radius, 0.0)};
    if (!FitPointModel(points, SphereRadiusModel{sphere.centre}, x, deviation)) return false;
    sphere.radius = x[0];
    return true;
  }
  if (!free.position) return false;
  const MX_VECTOR_t start = std::exchange(sphere.centre, {});
  Params<3> x{start.x, start.y, start.z};
  if (!FitPointModel(points, SphereCentreModel{sphere.radius}, x, deviation)) return false;
  sphere.centre = {x[0], x[1], x[2]};
  return true;
}

bool FitSphereCircle(PointSpan points, const SphereShape& sphere, SpaceCircle estimate,
                     SpaceCircle& fitted, double& largest) {
  fitted = {};
  const SphereCircleModel model{sphere};
  Params<3> x = StartOnSphere(sphere, estimate);
  if (!FitPointModel(points, model, x, largest) || std::abs(x[0]) > sphere.radius) return false;
  fitted = model.Circle(x.data());
  return true;
}

}  // namespace mendrix
