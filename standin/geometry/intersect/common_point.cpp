// The point in which several surfaces meet.
#include <optional>

#include <Eigen/Eigenvalues>

#include "geometry/closest_point.h"
#include "geometry/intersect/surface_surface.h"

namespace standin {
namespace {

constexpr int kMaxSteps = 30;
constexpr double kConvergedStep = 1e-14;

// The least-squares problem of stepping onto the tangent planes of all the surfaces.
struct TangentPlanes {
  void Add(Vec3 normal, double height) {
    const Eigen::Vector3d row(normal.x, normal.y, normal.z);
    matrix += row * row.transpose();
    pull -= height * row;
  }

  // Directions that the planes hold less firmly than `leastStiffness` are left alone.
  Vec3 Step(double leastStiffness) const {
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> modes(matrix);
    Eigen::Vector3d step = Eigen::Vector3d::Zero();
    for (int i = 0; i < 3; ++i) {
      const double stiffness = modes.eigenvalues()[i];
      const Eigen::Vector3d mode = modes.eigenvectors().col(i);
      if (stiffness > leastStiffness) step += mode * (mode.dot(pull) / stiffness);
    }
    return {step.x(), step.y(), step.z()};
  }

  Eigen::Matrix3d matrix = Eigen::Matrix3d::Zero();
  Eigen::Vector3d pull = Eigen::Vector3d::Zero();
  double gap = 0;
};

TangentPlanes PlanesAt(std::span<const SurfacePtr> surfaces, Vec3 point, double tolerance) {
  TangentPlanes planes;
  for (const SurfacePtr& surface : surfaces) {
    const SurfacePoint foot = ClosestPoint(*surface, point);
    planes.gap = std::max(planes.gap, foot.distance);
    if (!std::isfinite(foot.distance)) break;
    const Vec3 normal = surface->Normal(foot.uv);
    planes.Add(normal, Dot(point - foot.point, normal));
    const Vec3 beyondSide = Across(point - foot.point, normal);
    if (Length(beyondSide) > 0.5 * tolerance) planes.Add(Unit(beyondSide), Length(beyondSide));
  }
  return planes;
}

}  // namespace

std::optional<Vec3> CommonPoint(std::span<const SurfacePtr> surfaces, Vec3 seed, double tolerance) {
  Vec3 best = seed;
  double leastGap = kInfinity;
  // Each pass after the first starts from the best point so far, whose planes are known.
  std::optional<TangentPlanes> bestPlanes;
  // Surfaces that nearly touch send the point a long way for a small gain, so their angle is drawn
  // on only as far as the tolerance needs it.
  for (const double leastStiffness : {1e-4, 1e-8, 1e-13}) {
    Vec3 point = best;
    for (int i = 0; i < kMaxSteps; ++i) {
      const TangentPlanes planes =
          i == 0 && bestPlanes ? *bestPlanes : PlanesAt(surfaces, point, tolerance);
      if (!std::isfinite(planes.gap)) break;
      if (planes.gap < leastGap) {
        best = point;
        leastGap = planes.gap;
        bestPlanes = planes;
      }
      const Vec3 step = planes.Step(leastStiffness);
      if (Length(step) < kConvergedStep) break;
      point += step;
    }
    if (leastGap <= tolerance) return best;
  }
  return std::nullopt;
}

}  // namespace standin
