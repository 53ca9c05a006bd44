// Double-double arithmetic: a number held as the unevaluated sum of two doubles (about 106 bits).
// The transformations are error-free only when compiled without contraction or reassociation.
#pragma once

namespace mendrix {

struct DoubleDouble {
  double hi = 0.0;
  double lo = 0.0;  // at most half an ulp of hi
};

DoubleDouble operator+(const DoubleDouble& a, const DoubleDouble& b);
DoubleDouble operator-(const DoubleDouble& a, const DoubleDouble& b);
DoubleDouble operator*(const DoubleDouble& a, const DoubleDouble& b);
constexpr DoubleDouble operator-(const DoubleDouble& a) { return {-a.hi, -a.lo}; }

// The exact product.
DoubleDouble TwoProduct(double a, double b);

// a * b - c * d, without cancellation.
DoubleDouble DifferenceOfProducts(double a, double b, double c, double d);

DoubleDouble PreciseReciprocal(const DoubleDouble& x);
DoubleDouble PreciseSqrt(const DoubleDouble& x);

// For |x| <= pi/4. The result never leaves [-1, 1].
DoubleDouble PreciseCos(const DoubleDouble& x);
DoubleDouble PreciseSin(const DoubleDouble& x);

}  // namespace mendrix
