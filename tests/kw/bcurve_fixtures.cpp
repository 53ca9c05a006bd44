/*
 * Turns a plain description of a spline into a kernel B-curve, and measures curves before and
 * after a repair. A Spline keeps each knot once with its multiplicity; NewSpline writes the knots
 * out in full for the kernel, and NewCorneredCubic fills in a Spline and takes the same way.
 */
#include "bcurve_fixtures.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <vormel/bspline.h>
#include <vormel/check.h>
#include <vormel/curve.h>
#include <vormel/memory.h>
#include <vormel/range.h>

#include "core/healutil/queries/geom_queries.h"
#include "support/geometry.h"
#include "support/kernel_test.h"
#include "support/measures.h"

namespace mendrix::testing_bcurves {

MX_BCURVE_t NewSpline(const Spline& spline) {
  support::BCurveData data{.degree = spline.degree,
                           .vertices = spline.points,
                           .weights = spline.weights,
                           .periodic = spline.periodic,
                           .closed = spline.closed,
                           .planar = spline.planar};
  // Repeats each knot by its multiplicity: {0, 4}, {1, 1} becomes 0, 0, 0, 0, 1.
  for (const KnotRecord& knot : spline.knots)
    data.knots.insert(data.knots.end(), knot.multiplicity, knot.value);
  return support::NewBCurveOf(data);
}

Spline SmoothLoop() {
  return {.points = {{0, 0, 0},
                     {1, 0, 0},
                     {2, 1, 0},
                     {1, 2, 0},
                     {-1, 2, 0},
                     {-2, 1, 0},
                     {-1, 0, 0},
                     {0, 0, 0}},
          .knots = {{0, 4}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 4}},
          .closed = true};
}

// Needs at least two corners. Three give 7 points and 4 + 3 + 4 = 11 knots, as degree 3 asks.
MX_BCURVE_t NewCorneredCubic(const std::vector<MX_VECTOR_t>& corners) {
  Spline spline;
  spline.knots.push_back({0.0, 4});
  for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
    const MX_VECTOR_t &a = corners[i], &b = corners[i + 1];
    spline.points.push_back(a);
    spline.points.push_back({(2 * a.x + b.x) / 3, (2 * a.y + b.y) / 3, (2 * a.z + b.z) / 3});
    spline.points.push_back({(a.x + 2 * b.x) / 3, (a.y + 2 * b.y) / 3, (a.z + 2 * b.z) / 3});
    // The first corner gets no knot here: the start knot already stands at 0.
    if (i > 0) spline.knots.push_back({static_cast<double>(i), 3});
  }
  spline.points.push_back(corners.back());
  spline.knots.push_back({static_cast<double>(corners.size() - 1), 4});
  return NewSpline(spline);
}

// Measures one way only: a stretch of `from` that `curve` never comes near goes unnoticed, so swap
// the arguments to see it.
double Deviation(MX_CURVE_t curve, MX_CURVE_t from) {
  const MX_INTERVAL_t interval = support::CurveInterval(curve);
  double largest = 0;
  constexpr int kSamples = 200;
  for (int i = 0; i <= kSamples; ++i) {
    const double t = interval.low + (interval.high - interval.low) * i / kSamples;
    largest = std::max(largest, support::DistanceTo(from, support::CurvePoint(curve, t)));
  }
  return largest;
}

int CheckFaultCount(MX_GEOM_t geom) { return CountGeomFaults(geom); }

int G1DiscontinuityCount(MX_BCURVE_t bcurve) {
  int count = 0;
  double* breaks = nullptr;
  EXPECT_OK(MX_BCURVE_find_g1_discontinuity(bcurve, &count, &breaks));
  // Only the count is wanted, so the array of parameters is released here.
  EXPECT_OK(MX_MEMORY_free(breaks));
  return count;
}

}  // namespace mendrix::testing_bcurves
