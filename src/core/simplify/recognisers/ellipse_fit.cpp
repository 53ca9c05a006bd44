// The ellipse through five well-spread samples, found as a conic in the samples' plane and tested
// on every sample by the sum of its distances from the foci.

#include <array>
#include <cmath>
#include <numbers>
#include <span>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/simplify/geom_simplifier.h"
#include "core/simplify/recognisers/point_fits.h"
#include "core/util/vector/vector3.h"
#include "kernel/common/transforms.h"
#include "kernel/scoped_geom.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

constexpr double kFlatCoefficient = 1e-15;
constexpr double kFlattestRatio = 0.0002;
constexpr double kLargestSquaredAxis = 10000.0;  // a semi-major axis of 100

bool RefusesFlatEllipses(int version) { return IsVersionAtLeast(version, Release(27, 1, 0)); }
bool TurnsCirclesByQuarter(int version) { return IsVersionAtLeast(version, Release(36, 1, 0)); }

// a x + b y + c = 0 through two points of the local plane.
struct PlaneLine {
  double a = 0.0, b = 0.0, c = 0.0;
  double At(const MX_VECTOR_t& p) const { return a * p.x + b * p.y + c; }
};

// `on` is the point of the pair that fixes c.
bool LineThrough(const MX_VECTOR_t& p, const MX_VECTOR_t& q, const MX_VECTOR_t& on,
                 PlaneLine& line) {
  if (std::abs(q.x - p.x) > kLinearResolution) {
    line.b = 1.0;
    line.a = -(q.y - p.y) / (q.x - p.x);
    line.c = -on.y - line.a * on.x;
    return true;
  }
  if (std::abs(q.y - p.y) > kLinearResolution) {
    line.a = 1.0;
    line.b = -(q.x - p.x) / (q.y - p.y);
    line.c = -on.x - line.b * on.y;
    return true;
  }
  return false;
}

// A x^2 + 2 B x y + C y^2 + 2 D x + 2 E y + F = 0 in the local plane.
struct Conic {
  double A = 0.0, B = 0.0, C = 0.0, D = 0.0, E = 0.0, F = 0.0;
};

// The conic lambda L12 L30 - L01 L23 through the five points, Lij the line through points i and j.
bool ConicThrough(const std::array<MX_VECTOR_t, 5>& q, Conic& conic) {
  PlaneLine l01, l12, l23, l30;
  if (!LineThrough(q[0], q[1], q[0], l01) || !LineThrough(q[1], q[2], q[1], l12) ||
      !LineThrough(q[2], q[3], q[3], l23) || !LineThrough(q[3], q[0], q[3], l30)) {
    return false;
  }
  const double denominator = l30.At(q[4]) * l12.At(q[4]);
  if (std::abs(denominator) < kLinearResolution) return false;
  const double lambda = l23.At(q[4]) * l01.At(q[4]) / denominator;
  conic.A = lambda * l12.a * l30.a - l23.a * l01.a;
  conic.C = lambda * l12.b * l30.b - l23.b * l01.b;
  conic.F = lambda * l12.c * l30.c - l23.c * l01.c;
  conic.B = (lambda * l12.b * l30.a + lambda * l12.a * l30.b - l23.b * l01.a - l23.a * l01.b) / 2.0;
  conic.D = (lambda * l12.c * l30.a + lambda * l12.a * l30.c - l23.c * l01.a - l23.a * l01.c) / 2.0;
  conic.E = (lambda * l12.c * l30.b + lambda * l12.b * l30.c - l23.b * l01.c - l23.c * l01.b) / 2.0;
  return true;
}

// The ellipse that the conic is, in the local plane at height z: its centre, the unit direction of
// its major axis, and its semi-axes a >= b. False for any other conic.
struct PlaneEllipse {
  MX_VECTOR_t centre{};
  MX_VECTOR_t direction{};
  double a = 0.0, b = 0.0;
};

bool EllipseOfConic(const Conic& k, double z, int version, PlaneEllipse& ellipse) {
  const auto& [A, B, C, D, E, F] = k;
  if (!(B * B < A * C)) return false;
  double theta = std::atan(2.0 * B / (A - C)) / 2.0;
  if (TurnsCirclesByQuarter(version) && std::abs(A - C) < kFlatCoefficient) {
    theta = B >= 0.0 ? std::numbers::pi / 4.0 : -std::numbers::pi / 4.0;
  }
  const double c = std::cos(theta), s = std::sin(theta);
  const double A1 = A * c * c + 2.0 * B * s * c + C * s * s;
  const double C1 = C * c * c - 2.0 * B * s * c + A * s * s;
  const double D1 = E * s + D * c;
  const double E1 = E * c - D * s;
  if (std::abs(A1) < kLinearResolution || std::abs(C1) < kLinearResolution) return false;
  const double uc = -D1 / A1, vc = -E1 / C1;
  ellipse.centre = {c * uc - s * vc, c * vc + s * uc, z};
  ellipse.direction = NormalisedVector({1.0, std::tan(theta), 0.0});
  const double K = E1 * E1 / C1 + D1 * D1 / A1 - F;
  const double a2 = K / A1, b2 = K / C1;
  if (a2 <= 0.0 || b2 <= 0.0) return false;
  ellipse.a = std::sqrt(a2);
  ellipse.b = std::sqrt(b2);
  if (ellipse.b > ellipse.a) {
    std::swap(ellipse.a, ellipse.b);
    ellipse.direction = {ellipse.direction.y, -ellipse.direction.x, ellipse.direction.z};
  }
  return true;
}

}  // namespace

// The identity for a half or whole turn.
MX_TRANSF_t MakeRotationTransf(const MX_VECTOR_t& position, const MX_VECTOR_t& axis, double angle) {
  MX_TRANSF_t transform = MX_ENTITY_null;
  if (std::abs(angle) < kLinearResolution ||
      std::abs(std::abs(angle) - std::numbers::pi) < kLinearResolution) {
    MX_TRANSF_form_t identity{};
    for (int i = 0; i < 4; ++i) identity.matrix[i][i] = 1.0;
    ToMXApi::Common::CreateTransform(identity, transform);
  } else {
    ToMXApi::Common::CreateRotationAbout(position, axis, angle, transform);
  }
  return transform;
}

namespace {

// Turns the vectors in place by the angle about the axis through the origin.
bool TurnAbout(const MX_VECTOR_t& axis, double angle, std::span<MX_VECTOR_t> vectors) {
  const ScopedEntity turn(MakeRotationTransf({}, axis, angle));
  if (turn.Get() == MX_ENTITY_null) return false;
  for (MX_VECTOR_t& v : vectors) {
    if (ToMXApi::Common::TransformVector(v, turn.Get(), v) != MX_ERROR_none) return false;
  }
  return true;
}

}  // namespace

bool VHL_GeomSimplifier::FitEllipseToPoints(int n, const MX_VECTOR_t* points, MX_VECTOR_t& centre,
                                            MX_VECTOR_t& major, MX_VECTOR_t& normal,
                                            double& ratio) const {
  if (n < 5) return false;
  normal = {1.0, 0.0, 0.0};
  MX_VECTOR_t centroid{}, plane{};
  std::array<MX_VECTOR_t, 5> q{};
  if (!PointsCoplanar(n, points, centroid, plane) ||
      !PickSpreadPoints(n, points, 5, q.data(), nullptr)) {
    return false;
  }
  normal = plane;
  // The samples are turned into a plane of constant z, where the conic through them is found.
  const MX_VECTOR_t z{0.0, 0.0, 1.0};
  const MX_VECTOR_t axis = NormalisedVector(Cross(normal, z));
  const double angle =
      Length(Cross(normal, z)) >= 1.0 ? std::numbers::pi / 2.0 : std::acos(Dot(z, normal));
  if (!TurnAbout(axis, angle, q)) return false;
  Conic conic;
  PlaneEllipse local;
  if (!ConicThrough(q, conic) || !EllipseOfConic(conic, q[0].z, version, local)) return false;
  const double a = local.a;
  ratio = local.b / a;
  if (RefusesFlatEllipses(version) && ratio < kFlattestRatio) return false;
  const double focal = std::sqrt(a * a - local.b * local.b);

  std::array<MX_VECTOR_t, 2> inModel{local.centre, local.direction * a};
  if (!TurnAbout(axis, -angle, inModel)) return false;
  centre = inModel[0];
  major = inModel[1];
  const MX_VECTOR_t u = NormalisedVector(major);
  const MX_VECTOR_t f1 = centre + focal * u, f2 = centre - focal * u;
  if (LengthSquared(major) > kLargestSquaredAxis) return false;
  for (int i = 0; i < n; ++i) {
    if (std::abs(Distance(points[i], f1) + Distance(points[i], f2) - 2.0 * a) > tolerance) {
      return false;
    }
  }
  return true;
}

}  // namespace mendrix
