#include "core/inspect/test_points.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <vormel/curve.h>
#include <vormel/errors.h>

#include "api/trace.h"
#include "core/inspect/edge_curve.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"
#include "kernel/curve/queries.h"
#include "kernel/parallel_arrays.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

// The counts taken when neither a bound nor the size of the topology is known, per unit of
// density.
constexpr double kEdgeCountPerDensity = 0.3;
constexpr double kFaceCountPerDensity = 0.008;
constexpr int kPolylinePoints = 15;
// The chord and angle controls of the kernel's curve output.
constexpr double kChordTolerance = 7.5e-6;
constexpr double kAngleTolerance = 0.2;
constexpr double kSmallestControl = 1e-8;
constexpr double kRetryRatioCloseness = 0.001;
// A face's estimate may exceed its upper bound by this many points.
constexpr int kFaceCountSlack = 10;

// A count in an int, however large the double.
int ClampedCount(double count) {
  constexpr double kLargest = std::numeric_limits<int>::max() - 1;
  return count >= kLargest ? static_cast<int>(kLargest) : static_cast<int>(count);
}

// A count of points that cannot be held ends the generation with the kernel's memory error at
// once, rather than after sampling towards it: their arrays are taken and given back first.
int HoldPointsAimedAt(const TestPointRequest& request) {
  constexpr std::size_t kBytesPerPoint = sizeof(MX_VECTOR_t) + 2 * sizeof(double);
  const std::size_t count = std::max({request.min_points, request.max_points, 0});
  if (count == 0) return MX_ERROR_none;
  void* memory = nullptr;
  if (const int code = ToMXApi::Common::AllocMemory(count * kBytesPerPoint, memory)) return code;
  return ToMXApi::Common::FreeMemory(memory);
}

// Completes bounds of which one or none is given; with neither, `fallback` is both.
void CompleteBounds(TestPointRequest& request, int fallback) {
  if (request.min_points == 0) request.min_points = request.max_points;
  if (request.max_points == 0) request.max_points = request.min_points;
  if (request.min_points == 0) request.min_points = request.max_points = fallback;
}

// The lower bound becomes the estimate, or the upper bound where that is lower.
void ChooseLowerBound(TestPointRequest& request, int estimate) {
  if (request.min_points != 0) return;
  const bool upperFirst = request.max_points != 0 && request.max_points <= estimate;
  request.min_points = upperFirst ? request.max_points : estimate;
}

int GenerateVertexPoint(TestPointRequest& request) {
  MX_VECTOR_t position{};
  if (const int code = ToMXApi::Vertex::AskPosition(request.topology, position)) return code;
  return ToMXApi::Common::AllocCopy(std::vector{position}, request.test_points);
}

int GenerateEdgePoints(TestPointRequest& request) {
  request.density *= kPointsPerLength;
  const MX_EDGE_t edge = request.topology;
  const MX_CURVE_t curve = AskEdgeCurve(edge);
  if (curve == MX_ENTITY_null) return MX_ERROR_edge_has_no_curve;
  request.curve_info = TestPointRequest::CurveInfo{.curve = curve};
  MX_INTERVAL_t interval{};
  if (AskEdgeInterval(edge, curve, interval) == MX_ERROR_none &&
      EstimateEdgeLength(edge, interval, request.measure) == MX_ERROR_none) {
    request.curve_info->interval = interval;
    const int estimate = ClampedCount(std::ceil(request.density * request.measure)) + 1;
    ChooseLowerBound(request, estimate);
    if (request.max_points == 0) request.max_points = ClampedCount(request.min_points + 1.0);
    if (estimate < request.min_points || estimate > request.max_points) {
      request.density = request.min_points / request.measure;
    }
    if (const int code = HoldPointsAimedAt(request)) return code;
    return SampleCurveTestPoints(request, 1.0);
  }
  CompleteBounds(request, ClampedCount(std::ceil(request.density * kEdgeCountPerDensity)));
  if (const int code = HoldPointsAimedAt(request)) return code;
  return SampleCurveUniform(request);
}

int GenerateFacePoints(TestPointRequest& request) {
  request.density *= kPointsPerArea;
  double area = request.face_area.value_or(0.0);
  if (request.face_area || EstimateFaceArea(request.topology, area) == MX_ERROR_none) {
    const double x = area * request.density;
    const int estimate = ClampedCount(std::ceil(2 * std::sqrt(x)) + std::ceil(x) + 1);
    request.measure = std::sqrt(area);
    ChooseLowerBound(request, estimate);
    if (request.max_points == 0) request.max_points = request.min_points;
    if (estimate < request.min_points ||
        estimate > static_cast<double>(request.max_points) + kFaceCountSlack) {
      // Faces aim at the upper bound, edges at the lower.
      request.density = request.max_points / area;
    }
    if (const int code = HoldPointsAimedAt(request)) return code;
    return SampleFaceTestPoints(request, 1.0);
  }
  CompleteBounds(request, ClampedCount(std::ceil(request.density * kFaceCountPerDensity)));
  if (const int code = HoldPointsAimedAt(request)) return code;
  return SampleFaceUVGrid(request);
}

}  // namespace

bool RetryClosesIn(double ratio, double lastRatio) {
  return std::abs(1 - ratio) < std::abs(1 - lastRatio) &&
         (lastRatio == 0 || 1 - std::abs(ratio / lastRatio) < kRetryRatioCloseness);
}

int GenerateTestPoints(TestPointRequest& request) {
  switch (ToMXApi::Common::AskEntityClass(request.topology)) {
    case MX_CLASS_vertex: return GenerateVertexPoint(request);
    case MX_CLASS_edge: return GenerateEdgePoints(request);
    case MX_CLASS_face: return GenerateFacePoints(request);
    default: return MX_ERROR_wrong_class;
  }
}

int EstimateEdgeLength(MX_EDGE_t edge, const MX_INTERVAL_t& interval, double& length) {
  const MX_CURVE_t curve = AskEdgeCurve(edge);
  if (curve == MX_ENTITY_null) return MX_ERROR_edge_has_no_curve;
  double found = 0.0;
  if (ToMXApi::Curve::FindLength(curve, interval, found) == MX_ERROR_none) {
    length = found;
    return MX_ERROR_none;
  }
  double sum = 0.0;
  MX_VECTOR_t previous{};
  for (int i = 0; i < kPolylinePoints; ++i) {
    const double t = interval.low + (interval.high - interval.low) * i / (kPolylinePoints - 1.0);
    MX_VECTOR_t position{};
    if (const int code = ToMXApi::Curve::Eval(curve, t, position)) return code;
    if (i > 0) sum += Distance(previous, position);
    previous = position;
  }
  length = sum;
  return MX_ERROR_none;
}

int SampleCurveTestPoints(TestPointRequest& request, double scale) {
  if (!request.curve_info || !request.curve_info->interval) return SampleCurveUniform(request);
  const MX_CURVE_t curve = request.curve_info->curve;
  const MX_INTERVAL_t interval = *request.curve_info->interval;
  const double chord = std::max(kChordTolerance / scale, kSmallestControl);
  const double spacing = std::max(1 / (scale * request.density), kSmallestControl);
  // The curve's points at the parameters come with them.
  std::vector<MX_VECTOR_t> positions;
  std::vector<double> parameters;
  {
    ParallelArrays<MX_VECTOR_t, double> found;
    if (MX_CURVE_output_vectors(curve, interval, MX_LOGICAL_true, chord, kAngleTolerance, spacing,
                                found.CountOut(), found.Out<0>(), found.Out<1>()) == MX_ERROR_none)
      found.AppendTo(&positions, &parameters);
  }
  if (parameters.empty() || positions.size() != parameters.size())
    return SampleCurveUniform(request);

  const int n = static_cast<int>(parameters.size());
  std::optional<double> ratio;
  const bool tooFew = n < request.min_points;
  if (tooFew) {
    ratio = static_cast<double>(request.min_points) / n;
  } else if (scale <= kLargestScaleToThin && request.max_points > 0 &&
             static_cast<double>(n - request.max_points) / request.max_points > kExcessToResample) {
    ratio = static_cast<double>(request.max_points) / n;
  }
  if (ratio) {
    if (RetryClosesIn(*ratio, request.last_retry_ratio)) {
      request.last_retry_scale = scale;
      request.last_retry_ratio = *ratio;
      return SampleCurveTestPoints(request, scale * *ratio);
    }
    if (!tooFew && std::abs(1 - *ratio) < std::abs(1 - request.last_retry_ratio)) {
      DebugTrace("Skipping points to prevent recuriosn\n ");
    }
  }

  // Every k-th parameter goes, and always the first.
  const int k = n > request.max_points
                    ? static_cast<int>(std::ceil(static_cast<double>(n) / (n - request.max_points)))
                    : 0;
  std::vector<MX_VECTOR_t> points;
  std::vector<double> kept;
  for (int i = 1; i < n; ++i) {
    if (k != 0 && i % k == 0) continue;
    points.push_back(positions[i]);
    kept.push_back(parameters[i]);
  }
  return SwapInTestPoints(request, points, kept);
}

int SampleCurveUniform(TestPointRequest& request) {
  const MX_CURVE_t curve = request.curve_info ? request.curve_info->curve : MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  if (request.curve_info && request.curve_info->interval) {
    interval = *request.curve_info->interval;
  } else if (const int code = ToMXApi::Curve::AskInterval(curve, interval)) {
    return code;
  }
  const int m = std::max(request.min_points, 0);
  std::vector<MX_VECTOR_t> points;
  std::vector<double> parameters;
  for (int i = 0; i <= m + 1; ++i) {
    const double t = interval.low + (interval.high - interval.low) * i / (m + 1.0);
    MX_VECTOR_t position{};
    if (const int code = ToMXApi::Curve::Eval(curve, t, position)) return code;
    points.push_back(position);
    parameters.push_back(t);
  }
  return SwapInTestPoints(request, points, parameters);
}

int SwapInTestPoints(TestPointRequest& request, const std::vector<MX_VECTOR_t>& points,
                     const std::vector<double>& parameters) {
  KernelArray<MX_VECTOR_t> newPoints;
  KernelArray<double> newParameters;
  if (const int code = ToMXApi::Common::AllocCopy(points, newPoints)) return code;
  if (const int code = ToMXApi::Common::AllocCopy(parameters, newParameters)) return code;
  request.test_points = std::move(newPoints);
  request.test_parameters = std::move(newParameters);
  return MX_ERROR_none;
}

}  // namespace mendrix
