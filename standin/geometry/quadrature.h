// Gauss-Legendre quadrature.
#pragma once

#include <functional>
#include <span>

#include "geometry/box.h"

namespace standin {

struct GaussNode {
  double fraction;  // of the interval
  double weight;    // the weights of a rule add up to 1
};

inline constexpr int kMaxGaussNodes = 32;

// The rule of `count` nodes, ascending; exact for polynomials up to degree 2 count - 1.
std::span<const GaussNode> GaussRule(int count);

// One application of the rule, to a function with values of any type that adds and scales.
template <class Function>
auto IntegrateByRule(Function&& function, Interval interval, int count) {
  decltype(function(0.0)) sum{};
  for (const GaussNode& node : GaussRule(count)) {
    sum += (node.weight * interval.Length()) * function(interval.At(node.fraction));
  }
  return sum;
}

// Halves the interval, to a limited depth, until the error is below the absolute `tolerance` or is
// only rounding.
double Integrate(const std::function<double(double)>& function, Interval interval,
                 double tolerance);

}  // namespace standin
