/*
 * Builds enclosing spheres, exactly for a sphere with a point or with another sphere, and
 * approximately for many points. The approximate way fits an oriented box for the centre, with
 * balls represented by sample points on their surfaces, and then takes the radius from the balls
 * themselves, so the sampling affects only where the centre lands.
 */
#include "core/util/geometry/spheres.h"

#include <algorithm>
#include <array>
#include <numbers>

#include "core/util/bounds/non_aligned_box.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

// Three axes with six points each, as AppendSphereStencil adds them; used to reserve space.
constexpr std::size_t kStencilSize = 18;

bool OneHoldsTheOther(double distance, double radius1, double radius2) {
  // Touching from inside counts as holding: radii 5 and 2 at distance 3 give 2 + 3 = 5.
  return !(std::min(radius1, radius2) + distance > std::max(radius1, radius2));
}

}  // namespace

bool GrowSphereToPoint(MX_VECTOR_t& centre, double& radius, const MX_VECTOR_t& point) {
  const double distance = Distance(centre, point);
  if (radius > distance) return false;
  if (radius < distance) {
    // The new diameter runs from the point to the far side of the old sphere. Centre 0, radius 1
    // and a point at x = 3 have their far side at -1, giving centre 1 and radius 2.
    centre = Midpoint((radius / distance) * (centre - point) + centre, point);
    radius = (distance + radius) * 0.5;
  }
  return true;
}

bool EnclosingSphereOfTwo(const MX_VECTOR_t& centre1, double radius1, const MX_VECTOR_t& centre2,
                          double radius2, MX_VECTOR_t& centre, double& radius) {
  if (radius1 < 0.0 || radius2 < 0.0) {
    centre = {};
    radius = 0.0;
    return false;
  }
  const double distance = Distance(centre1, centre2);
  // The distance test also keeps nearly coincident centres away from the division below.
  if (distance < kNullLength || OneHoldsTheOther(distance, radius1, radius2)) {
    radius = std::max(radius1, radius2);
    centre = radius1 > radius2 ? centre1 : centre2;
  } else {
    // The radius comes first because the centre is derived from it. Radii 1 and 2 at distance 5
    // give radius 4 and a centre 3 along the way, spanning -1 to 7.
    radius = (distance + radius1 + radius2) * 0.5;
    centre = centre1 + (centre2 - centre1) * ((radius - radius1) / distance);
  }
  return true;
}

double EnclosingRadiusOfTwo(const MX_VECTOR_t& centre1, double radius1, const MX_VECTOR_t& centre2,
                            double radius2) {
  const double distance = Distance(centre1, centre2);
  // Nothing is divided by the distance here, so coincident centres need no case of their own.
  return OneHoldsTheOther(distance, radius1, radius2) ? std::max(radius1, radius2)
                                                      : (distance + radius1 + radius2) * 0.5;
}

void AppendSphereStencil(std::vector<MX_VECTOR_t>& points, const MX_VECTOR_t& centre,
                         double radius) {
  const MX_VECTOR_t c = centre;  // centre may be one of the points
  // Negative and NaN radii also end up as a single point.
  if (!(radius > kExactPrecision)) {
    points.push_back(c);
    return;
  }
  constexpr std::array<MX_VECTOR_t, 3> kAxes{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  // Two steps of this size at right angles add up to exactly one radius, which puts the diagonal
  // points on the sphere as well.
  const double diagonal = radius * (std::numbers::sqrt2 / 2);
  for (std::size_t k = 0; k < kAxes.size(); ++k) {
    const MX_VECTOR_t pole = kAxes[k] * radius;
    const MX_VECTOR_t a = kAxes[(k + 1) % 3] * diagonal;
    const MX_VECTOR_t b = kAxes[(k + 2) % 3] * diagonal;
    points.insert(points.end(), {c + pole, c - pole, c + a + b, c + a - b, c - a + b, c - a - b});
  }
}

bool BoundingSphereOfPoints(const std::vector<MX_VECTOR_t>& points, MX_VECTOR_t& centre,
                            double& radius, const std::vector<double>* radii) {
  std::vector<MX_VECTOR_t> stencils;
  if (radii) {
    stencils.reserve(points.size() * kStencilSize);
    // radii must have an entry for each point; the sizes are not compared.
    for (std::size_t i = 0; i < points.size(); ++i) {
      AppendSphereStencil(stencils, points[i], (*radii)[i]);
    }
  }
  VHL_NonAlignedBox box;
  const bool fitted = box.Fit(radii ? stencils : points);
  // Written even when the fit fails, whereas radius is then left as it was.
  centre = box.centre;
  if (!fitted) return false;

  radius = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    radius = std::max(radius, Distance(centre, points[i]) + (radii ? (*radii)[i] : 0.0));
  }
  return true;
}

}  // namespace mendrix
