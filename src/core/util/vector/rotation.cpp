/*
 * Turns a vector by forming a quaternion from half the angle and multiplying it on both sides of
 * the vector. The plain path limits rounding with fused multiply-adds. The precise path first
 * wraps and folds the half angle into the range of the sine and cosine series, then stays in
 * double-double until the result is rounded.
 */
#include "core/util/vector/rotation.h"

#include <cmath>
#include <numbers>

#include "core/util/params/periodic.h"

namespace mendrix {
namespace {

// The second number carries the part of pi that a double can't hold, so an angle close to pi keeps
// its accuracy when subtracted from it.
constexpr DoubleDouble kHalfTurn{std::numbers::pi, 1.2246467991473532e-16};
constexpr DoubleDouble kQuarterTurn{kHalfTurn.hi / 2, kHalfTurn.lo / 2};
constexpr double kEighthTurn = kHalfTurn.hi / 4;

// a * b + c * d to about one rounding: the second term restores what rounding c * d lost.
double PairOfProducts(double a, double b, double c, double d) {
  const double rounded = c * d;
  // The second fma yields exactly what rounding c * d lost, barring underflow.
  return std::fma(a, b, rounded) + std::fma(c, d, -rounded);
}

// The next two fold an angle in [-pi, pi] into the range of the series.
DoubleDouble FoldedCos(double angle) {
  // Uses cos(pi - t) = -cos(t), then cos(t) = -sin(t - pi/2) from pi/4 up. An angle of 3 folds to
  // about 0.1416, whose cosine 0.98999 is negated.
  DoubleDouble folded{std::abs(angle)};
  const bool obtuse = folded.hi > kQuarterTurn.hi;
  if (obtuse) folded = kHalfTurn - folded;
  const DoubleDouble cosine =
      folded.hi < kEighthTurn ? PreciseCos(folded) : -PreciseSin(folded - kQuarterTurn);
  return obtuse ? -cosine : cosine;
}

// Sine is the same for t and pi - t, so only the sign of the angle matters at the end. For -2 the
// fold gives 1.1416, then the cosine of -0.4292, about 0.9093, which is negated.
DoubleDouble FoldedSin(double angle) {
  DoubleDouble folded{std::abs(angle)};
  if (folded.hi > kQuarterTurn.hi) folded = kHalfTurn - folded;
  const DoubleDouble sine =
      folded.hi > kEighthTurn ? PreciseCos(folded - kQuarterTurn) : PreciseSin(folded);
  return angle < 0.0 ? -sine : sine;
}

}  // namespace

Quaternion QuaternionProduct(const Quaternion& p, const Quaternion& q) {
  return {PairOfProducts(p.w, q.w, -p.x, q.x) - PairOfProducts(p.z, q.z, p.y, q.y),
          PairOfProducts(p.y, q.z, -p.z, q.y) + PairOfProducts(p.w, q.x, p.x, q.w),
          PairOfProducts(p.w, q.y, -p.x, q.z) + PairOfProducts(p.z, q.x, p.y, q.w),
          PairOfProducts(p.x, q.y, p.w, q.z) - PairOfProducts(p.y, q.x, -p.z, q.w)};
}

PreciseQuaternion PreciseQuaternionProduct(const PreciseQuaternion& p, const PreciseQuaternion& q) {
  return {
      p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z, p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
      p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x, p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w};
}

MX_VECTOR_t RotateAboutAxis(const MX_VECTOR_t& v, const MX_VECTOR_t& axis, double angle) {
  // The quaternion acts twice, once on each side of v, so each factor carries half the angle. The
  // product doesn't commute: swapping turn and its conjugate would reverse the rotation.
  const double halfAngle = angle * 0.5;
  const double sine = std::sin(halfAngle);
  const Quaternion turn{std::cos(halfAngle), sine * axis.x, sine * axis.y, sine * axis.z};
  const Quaternion turned =
      QuaternionProduct(QuaternionProduct(turn, {0.0, v.x, v.y, v.z}), turn.Conjugate());
  return {turned.x, turned.y, turned.z};
}

MX_VECTOR_t PreciseRotateAboutAxis(const MX_VECTOR_t& v, const MX_VECTOR_t& axis, double angle) {
  double halfAngle = angle * 0.5;
  // The folding functions subtract from pi only once, so the half angle must lie in [-pi, pi]
  // first. The period is a full turn of the half angle, which leaves its sine and cosine
  // unchanged.
  WrapParamNear(0.0, 2.0 * kHalfTurn.hi, halfAngle);
  const DoubleDouble sine = FoldedSin(halfAngle);
  const PreciseQuaternion turn{FoldedCos(halfAngle), sine * DoubleDouble{axis.x},
                               sine * DoubleDouble{axis.y}, sine * DoubleDouble{axis.z}};
  const PreciseQuaternion turned = PreciseQuaternionProduct(
      PreciseQuaternionProduct(turn, {{}, {v.x}, {v.y}, {v.z}}), turn.Conjugate());
  return {turned.x.hi, turned.y.hi, turned.z.hi};
}

}  // namespace mendrix
