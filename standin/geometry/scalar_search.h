// Roots and minima of functions of one variable, without derivatives.
#pragma once

#include <functional>

#include "geometry/box.h"

namespace standin {

using ScalarFunction = std::function<double(double)>;

// A root, to rounding, of a function whose signs differ at the ends of `bracket`; without a change
// of sign, the end with the smaller magnitude.
double FindRoot(const ScalarFunction& function, Interval bracket);

struct Minimum {
  double at = 0;
  double value = kInfinity;
};

// A local minimum in the interval, its ends included, located to `resolution` times its length.
Minimum FindMinimum(const ScalarFunction& function, Interval interval, double resolution = 1e-9);

// The least of `steps` + 1 even samples, refined between its neighbours.
Minimum FindSampledMinimum(const ScalarFunction& function, Interval interval, int steps,
                           double resolution = 1e-9);

}  // namespace standin
