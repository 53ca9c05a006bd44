// Cubic splines with continuous curvature through ordered points.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "geometry/function_fit.h"

namespace standin {

// Parameters from 0 whose steps are the distances between the points.
std::vector<double> ChordalParams(std::span<const Vec3> points);

struct SplineEnds {
  std::optional<Vec3> startDerivative = {}, endDerivative = {};  // else the points suggest them
  bool periodic = false;                                         // the last point repeats the first
};

// The clamped spline with `dimension` numbers of `values` at each of two or more strictly ascending
// parameters, which are its knots.
Spline InterpolateCubic(std::span<const double> params, std::span<const double> values,
                        int dimension, bool periodic = false);

// The spline through the points at strictly ascending parameters. With a tolerance it passes
// through only as many as it takes to come that near to the others; the ends are always met.
CurveFit SplineThrough(std::span<const Vec3> points, std::span<const double> params,
                       const SplineEnds& ends = {}, double tolerance = 0);

}  // namespace standin
