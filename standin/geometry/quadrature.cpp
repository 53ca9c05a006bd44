/*
 * Integrates functions over an interval with Gauss-Legendre rules. The rules of all sizes up to
 * kMaxGaussNodes are computed together on first use and then shared, so the spans handed out stay
 * valid. The adaptive integral estimates the whole interval once, then compares each estimate with
 * the sum over its two halves and descends where they disagree.
 */
#include "geometry/quadrature.h"

#include <array>
#include <vector>

namespace standin {
namespace {

constexpr int kAdaptiveNodes = 8;
constexpr int kMaxHalvings = 16;
constexpr double kRelativeRounding = 1e-13;

struct Legendre {
  double value, slope;
};

Legendre LegendreAt(int degree, double x) {
  double value = 1, previous = 0;
  for (int k = 1; k <= degree; ++k) {
    const double next = ((2 * k - 1) * x * value - (k - 1) * previous) / k;
    previous = value;
    value = next;
  }
  // Divides by zero at x = ±1; the roots lie strictly between.
  return {value, degree * (x * value - previous) / (x * x - 1)};
}

std::vector<GaussNode> ComputeRule(int count) {
  std::vector<GaussNode> rule;
  for (int index = 0; index < count; ++index) {
    double root = -std::cos(kPi * (index + 0.75) / (count + 0.5));
    for (int iteration = 0; iteration < 8; ++iteration) {
      const Legendre at = LegendreAt(count, root);
      root -= at.value / at.slope;
    }
    const double slope = LegendreAt(count, root).slope;
    // Maps the root from [-1, 1] to [0, 1] and halves the usual weight to match. One node gives
    // fraction 0.5 and weight 1, the midpoint rule.
    rule.push_back({0.5 * (root + 1), 1 / ((1 - root * root) * slope * slope)});
  }
  return rule;
}

double Refine(const std::function<double(double)>& function, Interval interval, double whole,
              double tolerance, int halvingsLeft) {
  const Interval lower{interval.low, interval.Middle()}, upper{interval.Middle(), interval.high};
  const double first = IntegrateByRule(function, lower, kAdaptiveNodes);
  const double second = IntegrateByRule(function, upper, kAdaptiveNodes);
  const double allowed = tolerance + kRelativeRounding * (std::abs(first) + std::abs(second));
  // A difference that is not a number also stops the descent.
  if (halvingsLeft == 0 || !(std::abs(first + second - whole) > allowed)) return first + second;
  // Each half gets half the tolerance, so the parts' allowances add up to the caller's, and its
  // estimate is passed on rather than computed again.
  return Refine(function, lower, first, 0.5 * tolerance, halvingsLeft - 1) +
         Refine(function, upper, second, 0.5 * tolerance, halvingsLeft - 1);
}

}  // namespace

std::span<const GaussNode> GaussRule(int count) {
  static const auto kRules = [] {
    std::array<std::vector<GaussNode>, kMaxGaussNodes + 1> rules;
    for (int size = 1; size <= kMaxGaussNodes; ++size) rules[size] = ComputeRule(size);
    return rules;
  }();
  return kRules[std::clamp(count, 1, kMaxGaussNodes)];
}

double Integrate(const std::function<double(double)>& function, Interval interval,
                 double tolerance) {
  const double whole = IntegrateByRule(function, interval, kAdaptiveNodes);
  return Refine(function, interval, whole, tolerance, kMaxHalvings);
}

}  // namespace standin
