// Changes of a spline's representation and extent. All are exact, but for rounding.
#pragma once

#include <optional>

#include "geometry/spline.h"

namespace standin {

// With the given knots of the range added; the caller keeps multiplicities within the degree.
Spline WithKnots(const Spline& spline, std::vector<double> knots);

// With one occurrence of an interior knot removed, unless that moves the spline by more than
// `tolerance` (measured on each run of `pointDimension` numbers; 0 for whole coefficients).
std::optional<Spline> WithoutKnot(const Spline& spline, double knot, double tolerance,
                                  int pointDimension = 0);

// The greatest distance between corresponding points of two splines on one basis, which bounds the
// distance between the splines.
double CoefficientDistance(const Spline& first, const Spline& second, int pointDimension);

// With up to `times` occurrences removed, as far as that changes nothing but rounding.
Spline WithoutNeedlessKnot(Spline spline, double knot, int times);

// The same function over the same range, with knots of full multiplicity at both ends.
Spline Clamped(const Spline& spline);

// Clamped, over `interval`. Beyond the range a periodic spline repeats, and any other continues
// its end polynomial.
Spline Segment(const Spline& spline, Interval interval, bool periodic = false);

// Clamped, with every interior knot at multiplicity `degree`: a chain of Bezier pieces.
Spline AsBezierChain(const Spline& spline);

// Clamped, of a degree that is at least the present one.
Spline WithDegree(const Spline& spline, int degree);

// Running the other way over the same range.
Spline Reversed(const Spline& spline);

// With the knots mapped linearly so that the range becomes `range`.
Spline WithRange(Spline spline, Interval range);

// `second`, shifted to start where `first` ends, after `first`. They meet in the mean of their end
// coefficients, at a knot whose multiplicity is the degree. The dimensions must agree.
Spline Concatenated(const Spline& first, const Spline& second);

// Gives all splines the range of the first, one degree and one clamped knot vector.
void MakeCompatible(std::span<Spline> splines);

// The unclamped form, with the first `degree` coefficients repeated, of a spline whose ends meet;
// the seam gets the least multiplicity that keeps it within `tolerance`.
Spline Unclamped(const Spline& closed, double tolerance, int pointDimension = 0);

// The spline on `basis` that takes `values` (`dimension` numbers each) at the ascending `sites`,
// one site for each basis function and inside its support.
Spline Interpolate(const SplineBasis& basis, std::span<const double> sites, int dimension,
                   std::vector<double> values);

}  // namespace standin
