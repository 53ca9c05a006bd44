// Polynomial B-splines with coefficients of any dimension: the arithmetic under B-curves (rational
// ones in homogeneous form) and B-surfaces (splines whose coefficients are whole rows).
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "geometry/param_range.h"

namespace standin {

inline constexpr int kMaxDegree = 31;
// Distinct knots this close or closer are a fault of the spline that holds them.
inline constexpr double kLeastKnotGap = 1e-10;

struct Knot {
  double value = 0;
  int multiplicity = 1;
};

// Values of the basis functions that are not zero on one span: [order of derivative][function].
using BasisValues = double[4][kMaxDegree + 1];

// Two numbers that add and scale together, each lane with the arithmetic of one number alone, so
// that the results are those of the numbers taken one by one.
using Pair = double __attribute__((vector_size(2 * sizeof(double))));

struct SplineBasis {
  int degree = 1;
  std::vector<double> knots;  // each repeated by its multiplicity

  static SplineBasis FromDistinct(int degree, std::span<const Knot> distinct);
  // Full multiplicity at the first and last of `breaks`, `interiorMultiplicity` at the others.
  static SplineBasis Clamped(int degree, std::span<const double> breaks,
                             int interiorMultiplicity = 1);

  // The number of basis functions.
  int Count() const { return static_cast<int>(knots.size()) - degree - 1; }
  Interval Range() const { return {knots[degree], knots[Count()]}; }
  bool IsClamped() const { return knots.front() == Range().low && knots.back() == Range().high; }
  std::vector<Knot> Distinct() const;
  int MultiplicityOf(double t) const;
  // The distinct knots of the range, both ends included.
  std::vector<double> Breaks() const;
  // The parameter to which a coefficient belongs: the mean of its knots.
  double Greville(int index) const;

  // The index s of the span [knots[s], knots[s + 1]] that holds t, or of the nearer end span.
  int FindSpan(double t, Side side = Side::kAbove) const;
  // The same, found at once if it is `near`, as when t is near the last parameter. Only for knots
  // that ascend, as the search assumes: for others it would not give what FindSpan gives.
  int FindSpanNear(double t, Side side, int near) const;
  // The functions span - degree to span, with derivatives up to `order` (at most 3).
  void Evaluate(int span, double t, int order, BasisValues& values) const;
  // The same from the inverses of the knot differences of the span, which do not depend on t:
  // those that Inverses gives, in its order.
  void Evaluate(int span, double t, int order, BasisValues& values, const double* inverses) const;
  // 1 / (knots[span + 1 + r] - knots[span + 1 + r - level]) for each level from 1 to the degree
  // and each r below the level, level by level: degree (degree + 1) / 2 numbers.
  void Inverses(int span, double* inverses) const;

  friend bool operator==(const SplineBasis&, const SplineBasis&) = default;
};

// The basis functions at the parameter last asked for, kept for one basis that does not change:
// callers that walk a grid over a surface ask for those of one parameter again and again, and those
// that walk along a curve mostly stay in one span, whose inverse knot differences are kept too.
class LastBasisValues {
 public:
  // Knots that do not ascend, or that are not numbers, take the whole search each time.
  explicit LastBasisValues(const SplineBasis& basis)
      : ascends_(std::ranges::adjacent_find(basis.knots, [](double a, double b) {
                   return !(a <= b);
                 }) == basis.knots.end()) {}

  // Those at t, with derivatives up to `order`, and the span that holds t. They are evaluated anew
  // unless t (to the bit: 0 and -0 differ) and the side are those of the last call and its order
  // was at least as high; the values of each order do not depend on the highest order asked for.
  const BasisValues& At(const SplineBasis& basis, double t, int order, Side side, int& span) {
    const auto bits = std::bit_cast<std::uint64_t>(t);
    if (!(bits == bits_ && side == side_ && order <= order_)) {
      bits_ = bits;
      side_ = side;
      order_ = order;
      Refresh(basis, t, order, side);
    }
    span = span_;
    return values_;
  }

 private:
  static constexpr int kKeptDegree = 15;

  // Finds the span and evaluates the functions anew, with the span search and the evaluator of
  // the degree at hand inlined.
  void Refresh(const SplineBasis& basis, double t, int order, Side side);

  std::uint64_t bits_ = 0;
  Side side_ = Side::kAbove;
  int order_ = -1;
  int span_ = 0;
  bool ascends_;
  int inverseSpan_ = -1;
  // The knots at either end of the last span, where the knots ascend and it lies within the
  // range, so that a parameter in it is known to be there without the search; else not numbers.
  double spanLow_ = std::numeric_limits<double>::quiet_NaN();
  double spanHigh_ = std::numeric_limits<double>::quiet_NaN();
  BasisValues values_;
  double inverses_[kKeptDegree * (kKeptDegree + 1) / 2];
};

struct Spline {
  SplineBasis basis;
  int dimension = 3;
  std::vector<double> coefficients;  // basis.Count() times `dimension` numbers

  double* At(int index) { return coefficients.data() + std::size_t{1} * index * dimension; }
  const double* At(int index) const {
    return coefficients.data() + std::size_t{1} * index * dimension;
  }
  // The derivative of the given order, 0 for the value.
  std::vector<double> Evaluate(double t, int order = 0, Side side = Side::kAbove) const;
  // As Evaluate(), into `value`, whose storage is kept for the next call.
  void EvaluateInto(double t, std::vector<double>& value, int order = 0,
                    Side side = Side::kAbove) const;
};

// Breaks() for any interval; with `periodic` the knots repeat beyond the range.
std::vector<double> BreaksIn(const SplineBasis& basis, bool periodic, Interval interval);

}  // namespace standin
