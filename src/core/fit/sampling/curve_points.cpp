/*
 * Samples a curve at even parameter steps or along the polyline that the kernel makes for it.
 * SampleCurveEvenly stops at the first point that cannot be evaluated and can measure the
 * deviation of each step. SampleCurvePoints skips such points, provided that enough remain, and
 * turns to SampleCurveEvenly when a refined polyline has too few.
 */
#include "core/fit/sampling/curve_points.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <vormel/errors.h>

#include "kernel/curve/queries.h"
#include "kernel/values/parameters.h"

namespace mendrix {
namespace {

namespace Curve = ToMXApi::Curve;

using PointAndDerivative = std::array<MX_VECTOR_t, 2>;

// The loop counts parameters and does not compare with the end of the interval, so rounding in the
// running sum cannot add or lose one. From 0 with a step of 0.25, a count of 5 ends at 1.
std::vector<double> EvenParams(double first, double step, int count) {
  std::vector<double> params;
  for (double param = first; std::ssize(params) < count; param += step) params.push_back(param);
  return params;
}

// The distance from the chord of the farther inner control point of the cubic through the samples.
double ChordDeviation(const PointAndDerivative& start, const PointAndDerivative& end, double step) {
  const MX_VECTOR_t chord = UnitVector(end[0] - start[0]);
  // The chord has unit length, so each cross product is a distance from its line. A derivative of
  // 0.6 across the chord and a step of 0.5 give 0.1.
  return std::sqrt(std::max(LengthSquared(Cross(step / 3.0 * start[1], chord)),
                            LengthSquared(Cross(step / 3.0 * end[1], chord))));
}

bool SamplePositions(MX_CURVE_t curve, const std::vector<double>& params,
                     std::vector<MX_VECTOR_t>& points) {
  for (const double param : params) {
    MX_VECTOR_t point;
    if (Curve::Eval(curve, param, point) != MX_ERROR_none) return false;
    points.push_back(point);
  }
  return true;
}

bool SampleWithDeviations(MX_CURVE_t curve, const std::vector<double>& params, double step,
                          std::vector<MX_VECTOR_t>& points, double* largest,
                          std::vector<double>* deviations) {
  if (largest) *largest = 0.0;
  if (deviations) deviations->clear();
  PointAndDerivative previous{};
  for (const double param : params) {
    PointAndDerivative sample;
    if (Curve::EvalWithDerivative(curve, param, sample) != MX_ERROR_none) return false;
    // An empty list means that `previous` holds no sample yet, so the caller must clear `points`
    // first. There is one deviation fewer than there are points.
    if (!points.empty()) {
      const double deviation = ChordDeviation(previous, sample, step);
      if (largest) *largest = std::max(*largest, deviation);
      if (deviations) deviations->push_back(deviation);
    }
    points.push_back(sample[0]);
    previous = sample;
  }
  return true;
}

void AppendEvaluable(MX_CURVE_t curve, double first, double step, int count,
                     std::vector<MX_VECTOR_t>& points) {
  double param = first;
  // The parameter moves on even after a failure, so the points that remain keep their places.
  for (int i = 0; i < count; ++i, param += step) {
    MX_VECTOR_t point;
    if (Curve::Eval(curve, param, point) == MX_ERROR_none) points.push_back(point);
  }
}

bool KeepIfAThirdRemain(std::vector<MX_VECTOR_t>& points, std::ptrdiff_t expected) {
  // Multiplying avoids the rounding of an integer division: of 10 expected points, 4 are enough
  // and 3 are not.
  if (3 * std::ssize(points) >= expected) return true;
  points.clear();
  return false;
}

bool RefineKernelPolyline(MX_CURVE_t curve, const MX_INTERVAL_t& interval, int perSegment,
                          std::vector<MX_VECTOR_t>& points) {
  std::vector<MX_VECTOR_t> corners;
  std::vector<double> params;
  if (Curve::OutputVectorsParams(curve, interval, corners, params) != MX_ERROR_none) return false;
  if (corners.size() < 2) return false;
  for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
    // The added points divide the gap evenly and leave out both corners. With 3 corners and 4
    // points per segment, each step is a fifth of the gap and 11 points are expected in all.
    const double step = (params[i + 1] - params[i]) / (perSegment + 1.0);
    points.push_back(corners[i]);
    AppendEvaluable(curve, params[i] + step, step, perSegment, points);
  }
  points.push_back(corners.back());
  return KeepIfAThirdRemain(points, (perSegment + 1) * (std::ssize(corners) - 1) + 1);
}

}  // namespace

bool SampleCurveEvenly(MX_CURVE_t curve, const MX_INTERVAL_t& interval, int steps,
                       std::vector<MX_VECTOR_t>& points, double* largestDeviation,
                       std::vector<double>* deviations, std::vector<double>* params) {
  // Zero steps give the low end alone and avoid a division by zero.
  const double step = steps > 0 ? IntervalLength(interval) / steps : 0.0;
  std::vector<double> even = EvenParams(interval.low, step, steps + 1);
  points.clear();
  points.reserve(even.size());
  const bool sampled =
      largestDeviation || deviations
          ? SampleWithDeviations(curve, even, step, points, largestDeviation, deviations)
          : SamplePositions(curve, even, points);
  if (sampled && params) *params = std::move(even);
  return sampled;
}

bool SampleCurvePoints(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                       std::vector<MX_VECTOR_t>& points, int count, bool perSegment, int minCount) {
  points.clear();
  if (perSegment) {
    const bool refined = RefineKernelPolyline(curve, interval, count, points);
    // This also covers a failed refinement, which leaves no points, if `minCount` is above zero.
    // It passes `minCount` as steps, which gives one point more.
    if (std::ssize(points) < minCount) return SampleCurveEvenly(curve, interval, minCount, points);
    return refined;
  }
  if (count < 2) return Curve::OutputVectors(curve, interval, points) == MX_ERROR_none;
  AppendEvaluable(curve, interval.low, IntervalLength(interval) / (count - 1.0), count, points);
  return KeepIfAThirdRemain(points, count);
}

}  // namespace mendrix
