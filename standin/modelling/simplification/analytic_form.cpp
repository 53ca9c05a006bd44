// Exact geometry needs no fitting: a few points and curvatures give each candidate, and dense
// samples then accept or reject it.
#include "modelling/simplification/analytic_form.h"

#include <algorithm>
#include <array>

#include <Eigen/LU>

#include "geometry/analytic_curves.h"
#include "geometry/analytic_surfaces.h"
#include "geometry/closest_point.h"
#include "geometry/sampling.h"

namespace standin {
namespace {

// Leaves most of the resolution to the edges and vertices that have to stay on the geometry.
constexpr double kAllowedGap = kLengthResolution / 5;
// Radii from here up are refused, which leaves nearly flat shapes to the line and the plane.
constexpr double kLargestRadius = 500;
constexpr int kStepsPerSpan = 7;

// Both comparisons are false for NaN, and infinity fails the second. The constructions below rely
// on this: they divide without checking first and let a degenerate case be refused here.
bool IsUsableRadius(double radius) { return radius > kLengthResolution && radius < kLargestRadius; }

// Distances are taken from the points to the candidate and not back, so the candidate may extend
// beyond the stretch. A NaN distance fails.
template <class Geometry>
bool Holds(const Geometry& geometry, const std::vector<Vec3>& points) {
  return std::ranges::all_of(
      points, [&](Vec3 point) { return ClosestPoint(geometry, point).distance <= kAllowedGap; });
}

// The points must not be empty, as the result of the search is dereferenced.
template <class Measure>
Vec3 Greatest(const std::vector<Vec3>& points, Measure measure) {
  return *std::ranges::max_element(points, {}, measure);
}

// Three of the points: two far apart, and the one farthest from the line through those.
struct Spread {
  // The members are initialised in the order of their declaration, and each needs those before it.
  // On a full circle, `first` lies opposite points[0], `second` opposite `first`, and `third`
  // about a quarter turn from both.
  explicit Spread(const std::vector<Vec3>& points)
      : first(Greatest(points, [&](Vec3 point) { return Distance(point, points[0]); })),
        second(Greatest(points, [&](Vec3 point) { return Distance(point, first); })),
        third(Greatest(points, [&](Vec3 point) { return Length(Chord().RadialTo(point)); })) {}

  Axis Chord() const { return {first, Unit(second - first)}; }
  Vec3 Normal() const { return Cross(second - first, third - first); }
  // Written as a negation so that NaN counts as a point too.
  bool IsPoint() const { return !(Distance(first, second) > kLengthResolution); }

  Vec3 first, second, third;
};

std::shared_ptr<const Circle> CircleThrough(const Spread& spread) {
  const Vec3 side = spread.second - spread.first, other = spread.third - spread.first;
  const Vec3 normal = spread.Normal();
  // This is the circumcentre relative to `first`. For (0,0,0), (2,0,0) and (0,2,0) the normal is
  // (0,0,4) and the result (32,32,0) / 32 = (1,1,0). Points in a line have a zero normal, which
  // gives NaN and so no circle.
  const Vec3 toCentre = Cross(SquaredLength(side) * other - SquaredLength(other) * side, normal) /
                        (2 * SquaredLength(normal));
  if (!IsUsableRadius(Length(toCentre))) return nullptr;
  return std::make_shared<Circle>(Frame::About(spread.first + toCentre, normal), Length(toCentre));
}

// Solves a x^2 + b xy + c y^2 + d x + e y = 1 at five of the points, about an origin inside them.
CurvePtr EllipseThrough(const std::vector<Vec3>& points, const Spread& spread) {
  constexpr int kUnknowns = 5;
  const Frame plane =
      Frame::About((spread.first + spread.second + spread.third) / 3, spread.Normal());
  // Dividing by the spread keeps the unknowns near one in size, whatever the size of the curve;
  // the results are multiplied back below.
  const double scale = Distance(spread.first, spread.second);
  Eigen::Matrix<double, kUnknowns, kUnknowns> terms;
  for (int i = 0; i < kUnknowns; ++i) {
    // Takes the middle of each fifth of the list: of 20 points, numbers 2, 6, 10, 14 and 18. The
    // first and last are not both used, which matters on a closed curve, where they coincide.
    const std::size_t index = (2 * i + 1) * points.size() / (2 * kUnknowns);
    const Vec3 local = plane.ToLocal(points[index]) / scale;
    terms.row(i) << local.x * local.x, local.x * local.y, local.y * local.y, local.x, local.y;
  }
  const Eigen::Vector<double, kUnknowns> conic =
      terms.partialPivLu().solve(Eigen::Vector<double, kUnknowns>::Ones());
  const double a = conic[0], b = conic[1], c = conic[2], d = conic[3], e = conic[4];

  // The centre is where both derivatives of the conic vanish. Moving the origin there removes the
  // linear terms and leaves `level` on the right-hand side.
  const Vec3 centre = Vec3{b * e - 2 * c * d, b * d - 2 * a * e, 0} / (4 * a * c - b * b);
  const double level = 1 - (d * centre.x + e * centre.y) / 2;
  // mean - swing and mean + swing are the eigenvalues of the quadratic part, and the smaller
  // belongs to the longer axis. For x^2/4 + y^2 = 1 they are 0.25 and 1, giving radii 2 and 1. A
  // hyperbola has eigenvalues of opposite sign, so one root is NaN and it is refused.
  const double mean = (a + c) / 2, swing = std::hypot(a - c, b) / 2;
  const double major = scale * std::sqrt(level / (mean - swing));
  const double minor = scale * std::sqrt(level / (mean + swing));
  if (!IsUsableRadius(major) || !IsUsableRadius(minor)) return nullptr;
  const Frame frame{plane.ToModel(scale * centre), plane.axis,
                    plane.Radial(std::atan2(-b, c - a) / 2)};
  return std::make_shared<Ellipse>(frame, major, minor);
}

struct Probe {
  Vec3 point;
  PrincipalCurvatures shape;

  // A positive curvature bends away from the normal: on a sphere of radius 2 with its normal
  // outwards the curvature is 0.5, and the centre lies 2 behind the point. Zero curvature gives no
  // finite centre.
  Vec3 CentreAt(double curvature) const { return point - shape.normal / curvature; }
};

// The middle comes first.
std::vector<Probe> ProbesOf(const Surface& surface, const UvBox& box) {
  // All lie strictly inside the box, clear of its borders, where a surface may be singular.
  constexpr double kFractions[] = {0.47, 0.11, 0.83};
  std::vector<Probe> probes;
  for (const double u : kFractions) {
    for (const double v : kFractions) {
      const Uv uv{box.u.At(u), box.v.At(v)};
      probes.push_back({surface.Point(uv), surface.Curvatures(uv)});
    }
  }
  return probes;
}

// The centres of curvature of a cone lie on its axis.
SurfacePtr ConeThrough(const std::vector<Probe>& probes) {
  std::vector<Vec3> centres;
  for (const Probe& probe : probes) centres.push_back(probe.CentreAt(probe.shape.curvatures[0]));
  const Spread spread(centres);
  // Centres that all coincide, as on a sphere, give no axis.
  if (spread.IsPoint()) return nullptr;
  Axis axis = spread.Chord();
  const Vec3 point = probes[0].point, outwards = Unit(point - centres[0]);
  // The axis is made to point the way the cone widens, which is where the outward normal leans
  // back from it. A normal at 120 degrees to the axis then means a half angle of 30; a cylinder
  // gives 0 and is refused.
  if (Dot(outwards, axis.direction) > 0) axis.direction = -axis.direction;
  const double halfAngle = AngleBetween(outwards, axis.direction) - kPi / 2;
  const Vec3 radial = axis.RadialTo(point);
  if (!IsUsableRadius(Length(radial)) || !(halfAngle > kAngleResolution)) return nullptr;
  return std::make_shared<Cone>(Frame::About(point - radial, axis.direction), Length(radial),
                                halfAngle);
}

// The centres of the tube's cross sections lie on a circle.
SurfacePtr TorusThrough(const std::vector<Probe>& probes, double tubeCurvature) {
  // The tube's curvature is the same all over a torus, so the middle's value serves for each
  // probe. If it is zero the radius is infinite and is refused.
  const double minorRadius = 1 / std::abs(tubeCurvature);
  if (!IsUsableRadius(minorRadius)) return nullptr;
  std::vector<Vec3> centres;
  for (const Probe& probe : probes) centres.push_back(probe.CentreAt(tubeCurvature));
  const auto spine = CircleThrough(Spread(centres));
  return spine ? std::make_shared<Torus>(spine->frame, spine->radius, minorRadius) : nullptr;
}

// The simplest first; some may be null.
std::vector<SurfacePtr> Candidates(const std::vector<Probe>& probes) {
  const Probe& middle = probes[0];
  const auto& [greater, lesser] = middle.shape.curvatures;
  std::vector<SurfacePtr> candidates{
      std::make_shared<Plane>(Frame::About(middle.point, middle.shape.normal))};
  const double radius = 1 / std::abs(greater);
  // Without a usable radius there is nothing round to try, and the plane stands alone.
  if (!IsUsableRadius(radius)) return candidates;
  // The second principal direction is the one in which a cylinder runs straight, so it serves as
  // its axis; for the sphere any axis would do.
  const Frame frame = Frame::About(middle.CentreAt(greater), middle.shape.directions[1]);
  candidates.insert(
      candidates.end(),
      {std::make_shared<Sphere>(frame, radius), std::make_shared<Cylinder>(frame, radius),
       ConeThrough(probes), TorusThrough(probes, greater), TorusThrough(probes, lesser)});
  return candidates;
}

// Sampling follows the surface's breaks, so a short span gets as many samples as a long one and a
// local bulge is less easily missed.
bool HoldsPart(const Surface& form, const Surface& surface, const UvBox& box) {
  const std::vector<double> vs = Subdivided(surface.Breaks(ParamDir::kV, box.v), kStepsPerSpan);
  for (const double u : Subdivided(surface.Breaks(ParamDir::kU, box.u), kStepsPerSpan)) {
    for (const double v : vs) {
      if (!(ClosestPoint(form, surface.Point({u, v})).distance <= kAllowedGap)) return false;
    }
  }
  return true;
}

}  // namespace

CurvePtr AnalyticFormOf(const Curve& curve, Interval interval) {
  std::vector<Vec3> points;
  for (const double t : Subdivided(curve.Breaks(interval), kStepsPerSpan))
    points.push_back(curve.Point(t));
  const Spread spread(points);
  // One bad point is enough to refuse, as the candidates would be built from the same points.
  if (spread.IsPoint() || !std::ranges::all_of(points, [](Vec3 point) { return IsFinite(point); }))
    return nullptr;
  const std::array<CurvePtr, 3> candidates{std::make_shared<Line>(spread.Chord()),
                                           CircleThrough(spread), EllipseThrough(points, spread)};
  // The order matters: a circle is also an ellipse, and should come back as a circle.
  for (const CurvePtr& candidate : candidates) {
    if (candidate && Holds(*candidate, points)) return candidate;
  }
  return nullptr;
}

SurfacePtr AnalyticFormOf(const Surface& surface, const UvBox& box) {
  const std::vector<Probe> probes = ProbesOf(surface, box);
  // The candidates are built on the middle probe, so without a normal there nothing can be tried.
  if (!(Length(probes[0].shape.normal) > 0)) return nullptr;
  for (const SurfacePtr& candidate : Candidates(probes)) {
    if (candidate && HoldsPart(*candidate, surface, box)) return candidate;
  }
  return nullptr;
}

}  // namespace standin
