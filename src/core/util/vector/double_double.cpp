/*
 * Computes with numbers held as the sum of two doubles, where lo carries what hi had to round off.
 * TwoSum and TwoProduct recover rounding errors, the operators combine them, and QuickTwoSum
 * restores the split into a large and a small part. The functions on top either correct a plain
 * double estimate once or sum a series. All of it relies on strict evaluation order:
 * floating-point options that let the compiler regroup terms would cancel the errors to zero.
 */
#include "core/util/vector/double_double.h"

#include <array>
#include <cmath>

namespace mendrix {
namespace {

// Taylor coefficients in the square of the argument: (-1)^k / (2k)! and (-1)^k / (2k + 1)!.
using Series = std::array<DoubleDouble, 14>;
// Each pair is a coefficient rounded to double and the remainder. 1/24 has no finite binary form
// and needs both parts, while -1/2 is exact and has a zero remainder.
constexpr Series kCosineSeries = {{
    {1.0, 0.0},
    {-0.5, 0.0},
    {0.041666666666666664, 2.3129646346357427e-18},
    {-0.001388888888888889, 5.300543954373577e-20},
    {2.48015873015873e-05, 2.1511947866775882e-23},
    {-2.755731922398589e-07, -2.3767714622250297e-23},
    {2.08767569878681e-09, -1.20734505911326e-25},
    {-1.1470745597729725e-11, -2.0655512752830745e-28},
    {4.779477332387385e-14, 4.399205485834081e-31},
    {-1.5619206968586225e-16, -1.1910679660273754e-32},
    {4.110317623312165e-19, 1.4412973378659527e-36},
    {-8.896791392450574e-22, 7.911402614872376e-38},
    {1.6117375710961184e-24, -3.6846573564509766e-41},
    {-2.4795962632247976e-27, 1.2953730964765229e-43},
}};
constexpr Series kSineSeries = {{
    {1.0, 0.0},
    {-0.16666666666666666, -9.25185853854297e-18},
    {0.008333333333333333, 1.1564823173178714e-19},
    {-0.0001984126984126984, -1.7209558293420705e-22},
    {2.7557319223985893e-06, -1.858393274046472e-22},
    {-2.505210838544172e-08, 1.448814070935912e-24},
    {1.6059043836821613e-10, 1.2585294588752098e-26},
    {-7.647163731819816e-13, -7.03872877733453e-30},
    {2.8114572543455206e-15, 1.6508842730861433e-31},
    {-8.22063524662433e-18, -2.2141894119604265e-34},
    {1.9572941063391263e-20, -1.3643503830087908e-36},
    {-3.868170170630684e-23, 8.843177655482344e-40},
    {6.446950284384474e-26, -1.9330404233703465e-42},
    {-9.183689863795546e-29, -1.4303150396787322e-45},
}};

// Dekker's split into two halves whose products are exact.
DoubleDouble SplitMantissa(double a) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double scaled = kSplitter * a;
  // The large terms cancel and leave the upper bits of a, so each half is short enough for its
  // products to fit in a double. The scaling overflows for sizes beyond about 2^996.
  const double hi = scaled - (scaled - a);
  return {hi, a - hi};
}

DoubleDouble TwoSum(double a, double b) {
  const double sum = a + b;
  const double bShare = sum - a;
  // Works whichever operand is larger: 1 and 1e-20 give the sum 1 and the error 1e-20.
  return {sum, (a - (sum - bShare)) + (b - bShare)};
}

// Needs |a| >= |b|.
DoubleDouble QuickTwoSum(double a, double b) {
  const double sum = a + b;
  return {sum, b - (sum - a)};
}

// A first power of 1 gives the even powers for the cosine, and x the odd ones for the sine. The
// number of terms is fixed and the argument is not reduced, so accuracy falls as x grows: the
// first cosine term left out is about 3e-30 at x = 1 but 3e-16 at pi.
DoubleDouble SumSeries(const Series& series, const DoubleDouble& firstPower,
                       const DoubleDouble& x) {
  const DoubleDouble square = x * x;
  DoubleDouble power = firstPower;
  DoubleDouble sum;
  for (const DoubleDouble& coefficient : series) {
    sum = sum + coefficient * power;
    power = power * square;
  }
  return sum;
}

DoubleDouble ClampedToUnit(const DoubleDouble& x) {
  // Rounding can carry a sum just past 1, even in lo alone: {1, 1e-20} is above 1 although hi
  // equals it.
  if (x.hi > 1.0 || (x.hi == 1.0 && x.lo > 0.0)) return {1.0, 0.0};
  if (x.hi < -1.0 || (x.hi == -1.0 && x.lo < 0.0)) return {-1.0, 0.0};
  return x;
}

}  // namespace

DoubleDouble operator+(const DoubleDouble& a, const DoubleDouble& b) {
  const DoubleDouble high = TwoSum(a.hi, b.hi);
  const DoubleDouble low = TwoSum(a.lo, b.lo);
  // The two-stage renormalising keeps low digits when the high parts cancel: {1, 1e-20} minus {1,
  // 0} gives 1e-20, not 0.
  const DoubleDouble partial = QuickTwoSum(high.hi, high.lo + low.hi);
  return QuickTwoSum(partial.hi, partial.lo + low.lo);
}

DoubleDouble operator-(const DoubleDouble& a, const DoubleDouble& b) { return a + -b; }

DoubleDouble operator*(const DoubleDouble& a, const DoubleDouble& b) {
  const DoubleDouble product = TwoProduct(a.hi, b.hi);
  // The product of the two low parts is left out, being too small to matter at this precision.
  return QuickTwoSum(product.hi, product.lo + (a.hi * b.lo + a.lo * b.hi));
}

DoubleDouble TwoProduct(double a, double b) {
  const double product = a * b;
  const auto [aHi, aLo] = SplitMantissa(a);
  const auto [bHi, bLo] = SplitMantissa(b);
  // The partial products of the halves are exact, so taking the rounded product from them, largest
  // first, leaves its rounding error.
  return {product, ((aHi * bHi - product) + aHi * bLo + aLo * bHi) + aLo * bLo};
}

DoubleDouble DifferenceOfProducts(double a, double b, double c, double d) {
  // Keeps both rounding errors, which matter most when the products nearly cancel.
  return TwoProduct(a, b) - TwoProduct(c, d);
}

DoubleDouble PreciseReciprocal(const DoubleDouble& x) {
  const double estimate = 1.0 / x.hi;
  const DoubleDouble product = TwoProduct(x.hi, estimate);
  // One Newton step: the residual is how far x times the estimate falls short of 1. x.hi must not
  // be 0, which would make it a NaN.
  const double residual = 1.0 - product.hi - product.lo - x.lo * estimate;
  return QuickTwoSum(estimate, residual / x.hi);
}

DoubleDouble PreciseSqrt(const DoubleDouble& x) {
  constexpr double kSmallestCorrectedRoot = 1e-30;
  const double root = std::sqrt(x.hi);
  // Written as a negation so that a NaN root, as from a negative x, returns here too. For 0 it
  // also avoids dividing by the root below.
  if (!(root > kSmallestCorrectedRoot)) return {root, 0.0};
  const DoubleDouble square = TwoProduct(root, root);
  // Adds (x - root²) / (2 root), the first-order correction, with the square's rounding error
  // included.
  return QuickTwoSum(root, (x.hi - square.hi - square.lo + x.lo) * 0.5 / root);
}

DoubleDouble PreciseCos(const DoubleDouble& x) {
  return ClampedToUnit(SumSeries(kCosineSeries, {1.0, 0.0}, x));
}

DoubleDouble PreciseSin(const DoubleDouble& x) {
  return ClampedToUnit(SumSeries(kSineSeries, x, x));
}

}  // namespace mendrix
