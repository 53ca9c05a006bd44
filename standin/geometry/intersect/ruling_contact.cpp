#include "geometry/intersect/ruling_contact.h"

#include <cmath>
#include <vector>

#include "geometry/analytic_curves.h"
#include "geometry/bcurve.h"
#include "geometry/intersect/analytic_pairs.h"

namespace standin {
namespace {

using Result = std::optional<SurfaceIntersection>;

// The open sections are cut off this far from the apex, as the rulings are.
constexpr double kFarthest = kUnboundedExtent;

// Whether the line through the origin along `line` makes the cone's half angle with its axis.
bool IsAtHalfAngle(Vec3 line, const Cone& cone) {
  const Vec3 axis = cone.frame.axis;
  const double angle = std::atan2(Length(Cross(line, axis)), std::abs(Dot(line, axis)));
  return std::abs(angle - cone.halfAngle) <= kSpecialAngleSlack;
}

Branch RayBranch(Vec3 start, Vec3 direction, double length, bool tangent) {
  return {std::make_shared<Line>(Axis{start, direction}), {0, length}, tangent};
}

// A point of the section as a quadratic in tau = tan(psi / 2), with psi the angle about the cone's
// axis from the section's vertex: weighted coordinates, then the weight.
struct Quadratic {
  std::array<double, 4> coefficients[3];

  std::array<double, 4> At(double tau) const { return Combined(1, tau, tau * tau); }
  std::array<double, 4> Slope(double tau) const { return Combined(0, 1, 2 * tau); }

 private:
  std::array<double, 4> Combined(double a, double b, double c) const {
    std::array<double, 4> out;
    for (int k = 0; k < 4; ++k) {
      out[k] = a * coefficients[0][k] + b * coefficients[1][k] + c * coefficients[2][k];
    }
    return out;
  }
};

std::array<double, 4> Weighted(Vec3 point, double weight) {
  return {point.x, point.y, point.z, weight};
}

std::array<double, 4> Sum(const std::array<double, 4>& a, const std::array<double, 4>& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]};
}

// The hyperbola or parabola in which a plane cuts the cone's nappe, from its vertex to where it
// leaves kFarthest from the apex: one rational quadratic piece for each doubling of that distance,
// so that no piece near the model holds far points. Nothing for an ellipse or where the plane
// passes through the apex.
Result OpenSection(const Axis& plane, const Cone& cone) {
  const Vec3 apex = cone.Apex(), axis = cone.frame.axis;
  const Vec3 side = Unit(Across(plane.direction, axis));
  const double height = plane.HeightOf(apex);
  if (Length(side) == 0 || std::abs(height) <= kSpecialPositionSlack) return std::nullopt;
  // A point of the nappe at angle phi about the axis lies at the distance |height| / G(phi) from
  // the apex, with G = k0 + k1 cos(phi - vertex) positive where the plane meets that ruling.
  const double cosine = std::cos(cone.halfAngle), sine = std::sin(cone.halfAngle);
  const double towards = std::copysign(1.0, -height);
  const double k0 = towards * cosine * Dot(plane.direction, axis);
  const double k1 = sine * Dot(plane.direction, side);
  if (k0 - k1 > 0) return std::nullopt;  // an ellipse
  if (k0 + k1 <= 0) return SurfaceIntersection{};
  const double vertexAngle = towards > 0 ? 0 : kPi;
  const Vec3 first = std::cos(vertexAngle) * side;
  const Vec3 second = std::cos(vertexAngle) * Cross(axis, side);
  const double reach = std::abs(height);

  // (1 + tau^2) times the ruling, and times G.
  Quadratic section;
  section.coefficients[0] =
      Weighted((k0 + k1) * apex + reach * (cosine * axis + sine * first), k0 + k1);
  section.coefficients[1] = Weighted(2 * reach * sine * second, 0);
  section.coefficients[2] =
      Weighted((k0 - k1) * apex + reach * (cosine * axis - sine * first), k0 - k1);

  const auto tauAt = [&](double distance) {
    return std::tan(0.5 * std::acos(std::clamp((reach / distance - k0) / k1, -1.0, 1.0)));
  };
  const double nearest = reach / (k0 + k1);
  if (nearest >= kFarthest) return SurfaceIntersection{};
  std::vector<double> taus{0};
  for (double distance = 2 * nearest; distance < 0.75 * kFarthest; distance *= 2) {
    taus.push_back(tauAt(distance));
  }
  taus.push_back(tauAt(kFarthest));
  std::vector<double> breaks;
  for (auto it = taus.rbegin(); it != taus.rend(); ++it) breaks.push_back(-*it);
  breaks.insert(breaks.end(), taus.begin() + 1, taus.end());

  Spline spline{SplineBasis::Clamped(2, breaks, 2), 4, {}};
  const auto add = [&](const std::array<double, 4>& vertex) {
    spline.coefficients.insert(spline.coefficients.end(), vertex.begin(), vertex.end());
  };
  add(section.At(breaks.front()));
  for (std::size_t i = 0; i + 1 < breaks.size(); ++i) {
    const double half = 0.5 * (breaks[i + 1] - breaks[i]);
    std::array<double, 4> middle = section.Slope(breaks[i]);
    for (double& value : middle) value *= half;
    add(Sum(section.At(breaks[i]), middle));
    add(section.At(breaks[i + 1]));
  }
  const BCurvePtr curve = MakeBCurve(std::move(spline), true);
  return SurfaceIntersection{{{curve, curve->Range(), false}}};
}

// The conic in which a plane cuts the cone's nappe.
Result ConeSection(const Axis& plane, const Cone& cone) {
  if (Result closed = CutCone(plane, cone)) return closed;
  return OpenSection(plane, cone);
}

}  // namespace

// In a frame on the line, with the line as z and the cylinder's normal there as x, a cone with
// half angle a whose axis leans towards the cylinder's axis leaves the cylinder again along the
// ellipse in the plane z = r cot(a) + (x - r) tan(a) / 2, r the radius and the apex at z = 0. A
// cone that leans away meets it only on its other nappe.
Result IntersectAlongRuling(const Cylinder& cylinder, const Cone& cone) {
  const Vec3 apex = cone.Apex();
  const Axis axis = cylinder.frame.MainAxis();
  const Vec3 radial = axis.RadialTo(apex);
  if (std::abs(Length(radial) - cylinder.radius) > kSpecialPositionSlack) return std::nullopt;
  const Vec3 normal = Unit(radial);
  const Vec3 along = Dot(axis.direction, cone.frame.axis) > 0 ? axis.direction : -axis.direction;
  if (!IsAtHalfAngle(along, cone) ||
      std::abs(Dot(cone.frame.axis, Cross(along, normal))) > kSpecialAngleSlack) {
    return std::nullopt;
  }
  const Vec3 start = apex + (cylinder.radius - Length(radial)) * normal;
  SurfaceIntersection result{{RayBranch(start, along, kUnboundedExtent, true)}};
  if (Dot(cone.frame.axis, normal) >= 0) return result;

  const double slope = cone.slope;
  const Axis plane{start + (cylinder.radius / slope) * along, Unit(2 * along - slope * normal)};
  const Result ellipse = CutCylinder(plane, cylinder);
  if (!ellipse) return std::nullopt;
  result.branches.push_back(ellipse->branches.front());
  return result;
}

// In a frame at the first apex with the line as z, in which the first axis is
// (-sin a1, 0, cos a1), the second apex is at z = h and the second axis is
// (-s sin a2, 0, e cos a2) with s and e each 1 or -1. Every ruling of the first cone at angle phi
// from the line meets the second cone at the apex and at the distance
//   t = 2 h N / (K (2 e cos a2 + (1 - cos phi) K)),
//   K = sin a1 (s sin a2 cos a1 - e cos a2 sin a1),  N = e s sin a1 cos a1 sin a2 cos a2,
// which is the plane p . x = 2 h N with p = (-K (K + 2 e cos a2 sin^2 a1) / (sin a1 cos a1), 0,
// 2 e K cos a2). With h = 0 the rulings themselves meet where the denominator is 0.
Result IntersectAlongRuling(const Cone& first, const Cone& second) {
  const Vec3 apex = first.Apex(), otherApex = second.Apex();
  const Vec3 axis = first.frame.axis, otherAxis = second.frame.axis;
  const double c1 = std::cos(first.halfAngle), s1 = std::sin(first.halfAngle);

  // The line is a ruling of the first cone in the plane of both axes, or through both apexes.
  std::vector<Vec3> leanings;
  if (!AreParallel(axis, otherAxis, kSpecialAngleSlack)) {
    leanings.push_back(Unit(Across(otherAxis, axis)));
  }
  const Vec3 offset = Across(otherApex - apex, axis);
  if (Length(offset) > kSpecialPositionSlack) leanings.push_back(Unit(offset));
  std::optional<Vec3> line;
  for (const Vec3 leaning : leanings) {
    for (const double sign : {1, -1}) {
      const Vec3 along = c1 * axis + sign * s1 * leaning;
      if (Length(Across(otherApex - apex, along)) <= kSpecialPositionSlack &&
          IsAtHalfAngle(along, second) &&
          std::abs(Dot(otherAxis, Unit(Cross(axis, along)))) <= kSpecialAngleSlack) {
        line = along;
        break;
      }
    }
    if (line) break;
  }
  if (!line) return std::nullopt;

  const Frame frame{apex, *line, -Unit(Across(axis, *line))};
  const Vec3 local = frame.ToLocal(apex + otherAxis);
  const double e = local.z > 0 ? 1 : -1, s = local.x > 0 ? -1 : 1;
  const double c2 = std::cos(second.halfAngle), s2 = std::sin(second.halfAngle);
  const double h = Dot(otherApex - apex, *line);
  const double k = s1 * (s * s2 * c1 - e * c2 * s1);
  const double denominator = 2 * e * c2;

  SurfaceIntersection result;
  if (e > 0) {
    result.branches.push_back(
        RayBranch(apex + std::max(0.0, h) * *line, *line, kUnboundedExtent, true));
  } else if (h > kSpecialPositionSlack) {
    result.branches.push_back(RayBranch(apex, *line, h, true));
  }

  if (std::abs(h) <= kSpecialPositionSlack) {
    // A common apex: the rulings at 1 - cos(phi) = -denominator / k lie on the second nappe only if
    // the line runs the other way along it.
    const double u = k == 0 ? -1 : -denominator / k;
    if (e < 0 && u > 0 && u <= 2 + kSpecialAngleSlack) {
      const double phi = std::acos(std::max(-1.0, 1 - u));
      const auto ruling = [&](double angle) {
        return frame.ToModel({s1 * c1 * (std::cos(angle) - 1), s1 * std::sin(angle),
                              c1 * c1 + s1 * s1 * std::cos(angle)}) -
               apex;
      };
      const bool together = AngleBetween(ruling(phi), ruling(-phi)) <= kSpecialAngleSlack;
      result.branches.push_back(RayBranch(apex, ruling(phi), kUnboundedExtent, together));
      if (!together) {
        result.branches.push_back(RayBranch(apex, ruling(-phi), kUnboundedExtent, false));
      }
    }
    if (result.branches.empty()) result.touches.push_back(apex);
    return result;
  }

  const double n = e * s * s1 * c1 * s2 * c2;
  const Vec3 normal =
      frame.ToModel({-k * (k + denominator * s1 * s1) / (s1 * c1), 0, k * denominator}) - apex;
  const double level = 2 * h * n;
  if (Length(normal) * kUnboundedExtent <= std::abs(level)) return result;
  const Result conic =
      ConeSection({apex + (level / SquaredLength(normal)) * normal, Unit(normal)}, first);
  if (!conic) return std::nullopt;
  for (const Branch& branch : conic->branches) {
    // The conic cannot pass from one nappe of the second cone to the other but at infinity.
    const Vec3 sample = branch.curve->Point(branch.interval.Middle());
    if (Dot(sample - otherApex, otherAxis) > 0) result.branches.push_back(branch);
  }
  return result;
}

}  // namespace standin
