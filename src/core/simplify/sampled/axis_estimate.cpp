// The rotation axis of a sample grid, from circles fitted to its rows and columns.

#include <algorithm>
#include <cmath>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/fit/shapes/circle_fit.h"
#include "core/healutil/queries/point_set.h"
#include "core/simplify/sampled/candidates.h"
#include "core/util/geometry/lines_and_planes.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

// Finds the axis of a surface of revolution from a square grid of samples. The columns and the
// rows are each tried as the family of circles around the axis: circles are fitted to a subset of
// the curves, their normals are checked against one another and summed into a direction, and their
// centres give a point on the axis. The family whose normals agree better wins. EnsureAxisEstimate
// stores the outcome in the sample record, where the cone and torus fits read it, so it has to run
// before them.
constexpr double kCollapsedCurve = 2e-8;

int GridStep(int version) { return IsVersionAtLeast(version, Release(16, 1, 0)) ? 3 : 2; }
double CentreSpreadFactor(int version) {
  return IsVersionAtLeast(version, Release(16, 0, 0)) ? 100.0 : 25.0;
}

struct FamilyAxis {
  MX_VECTOR_t point{};
  MX_VECTOR_t direction{};
  double spread = 0.0;  // the largest angle between two of its circles' normals
};

// Circles through every step-th curve of one family, sampled at every step-th point.
bool FitFamilyAxis(const VHL_SurfSimplifier& simplifier, std::span<const MX_VECTOR_t> points, int n,
                   bool rows, const MX_VECTOR_t& middle, FamilyAxis& result) {
  const int step = GridStep(simplifier.version);
  const double tolerance = simplifier.tolerance;
  struct Circle {
    MX_VECTOR_t centre;
    MX_VECTOR_t normal;
    double angleTolerance;
  };
  std::vector<Circle> circles;
  std::vector<MX_VECTOR_t> curve;
  result.spread = 0.0;
  for (int line = 0; line < n; line += step) {
    curve.clear();
    for (int k = 0; k < n; k += step) curve.push_back(points[rows ? line * n + k : k * n + line]);
    MX_VECTOR_t centre{};
    double spread = 0.0;
    if (!PointSetCentroidAxis(curve, centre, spread)) return false;
    // Samples that nearly coincide define no circle, so the curve is left out instead of failing
    // the whole family.
    if (spread < kCollapsedCurve) continue;  // a curve through a pole
    SpaceCircle circle{};
    double largest = 0.0;
    if (!FitCircle3DVersioned(curve, simplifier.version, circle, largest) ||
        largest > 2.0 * tolerance) {
      return false;
    }
    // Small circles may tilt more than large ones: a tolerance of 0.01 allows acos(0.99), about
    // 0.14 rad, at radius 1 but 0.014 rad at radius 100. A radius at or below the tolerance gives
    // a quarter turn.
    const double angleTolerance = std::acos(std::max(0.0, 1.0 - tolerance / circle.radius));
    for (const Circle& earlier : circles) {
      const double angle = AngleBetween(earlier.normal, circle.normal);
      result.spread = std::max(result.spread, angle);
      if (!(angle <= angleTolerance + earlier.angleTolerance)) return false;
    }
    circles.push_back({circle.centre, circle.normal, angleTolerance});
  }
  if (circles.empty()) return false;
  MX_VECTOR_t sum = circles.front().normal;
  for (std::size_t i = 1; i < circles.size(); ++i) {
    // A normal that points against the running sum is flipped, since opposite normals would cancel
    // out.
    sum += Dot(circles[i].normal, sum) >= 0.0 ? circles[i].normal : -circles[i].normal;
  }
  MakeUnit(sum);
  MX_VECTOR_t centres{};
  // The centres sit at different heights along the axis, so they are slid into one plane through
  // the middle of the samples before averaging.
  for (const Circle& circle : circles) centres += ProjectPointOnPlane(circle.centre, middle, sum);
  const MX_VECTOR_t point = centres / static_cast<double>(circles.size());
  // A squared distance: the factor 100 allows centres 10 tolerances off the axis, the factor 25
  // allows 5.
  const double spreadLimit = CentreSpreadFactor(simplifier.version) * tolerance * tolerance;
  for (const Circle& circle : circles) {
    if (DistanceSquared(circle.centre, ProjectPointOnLine(circle.centre, point, sum)) >
        spreadLimit) {
      return false;
    }
  }
  result.point = point;
  result.direction = sum;
  return true;
}

}  // namespace

bool EstimateAxisFromGrid(const VHL_SurfSimplifier& simplifier, std::span<const MX_VECTOR_t> points,
                          int n, MX_VECTOR_t& axisPoint, MX_VECTOR_t& axisDir, bool& secondFamily) {
  if (n <= 0 || points.size() < static_cast<std::size_t>(n) * n) return false;
  MX_VECTOR_t middle{};
  for (const MX_VECTOR_t& p : points) middle += p;
  middle /= static_cast<double>(points.size());
  FamilyAxis columns, rows;
  const bool fromColumns = FitFamilyAxis(simplifier, points, n, false, middle, columns);
  const bool fromRows = FitFamilyAxis(simplifier, points, n, true, middle, rows);
  // A tie goes to the columns. A family with a single circle has no pair to compare and enters
  // with spread 0.
  if (fromColumns && (!fromRows || columns.spread <= rows.spread)) {
    axisPoint = columns.point;
    axisDir = columns.direction;
    secondFamily = false;
  } else if (fromRows) {
    axisPoint = rows.point;
    axisDir = rows.direction;
    secondFamily = true;
  } else {
    return false;
  }
  return true;
}

bool EnsureAxisEstimate(const VHL_SurfSimplifier& simplifier, SurfSampleSet& samples, int n) {
  // True here means tried, not found; callers must read axisValid. A record that arrives with
  // axisTried set keeps its axis and its axisExact flag.
  if (samples.axisTried) return true;
  samples.axisTried = true;
  samples.axisValid = false;
  samples.axisExact = false;
  if (!EstimateAxisFromGrid(simplifier, samples.finePoints, n, samples.axisPoint, samples.axisDir,
                            samples.axisFromSecondFamily)) {
    return false;
  }
  samples.axisValid = true;
  return true;
}

}  // namespace mendrix
