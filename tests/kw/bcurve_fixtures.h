// B-curves with chosen knots, weights and flags, and measures of what a repair did to them.
#pragma once

#include <vector>

#include <vormel/types.h>

#include "core/kw/spline/knot_vector.h"

namespace mendrix::testing_bcurves {

struct Spline {
  int degree = 3;
  std::vector<MX_VECTOR_t> points;
  std::vector<KnotRecord> knots;
  std::vector<double> weights;  // none for a polynomial curve; points are then weighted by them
  bool closed = false;
  bool periodic = false;
  bool planar = false;  // stored without z, as the curve of an SP-curve is
};

MX_BCURVE_t NewSpline(const Spline& spline);

// A closed cubic loop, clamped at its seam, where it runs on smoothly.
Spline SmoothLoop();

// A clamped cubic through the corners of a polygon, with a corner knot of multiplicity 3 at each
// interior polygon vertex: a curve that runs along the polygon's legs and turns at its vertices.
MX_BCURVE_t NewCorneredCubic(const std::vector<MX_VECTOR_t>& corners);

// The largest distance of the curve's points, sampled over its interval, from the other curve.
double Deviation(MX_CURVE_t curve, MX_CURVE_t from);

int CheckFaultCount(MX_GEOM_t geom);
int G1DiscontinuityCount(MX_BCURVE_t bcurve);

}  // namespace mendrix::testing_bcurves
