/*
 * Fits one B-curve through points that may be noisy or out of order. A working copy of the points
 * is ordered, given parameters and cleared of spikes and repeats, and the spline is made from that
 * copy. The result is then measured against the points as they were given, so that the cleaning
 * cannot hide a bad fit. The behaviour number decides which cleaning steps run and in what order.
 */
#include "core/healutil/spline_through_points.h"

#include <algorithm>
#include <numbers>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/fit/sampling/sample_order.h"
#include "core/util/polyline/polyline.h"
#include "kernel/curve/creation.h"
#include "kernel/geom/range_many.h"
#include "kernel/scoped_geom.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

constexpr double kMinTolerance = 2e-8;
constexpr double kSplineToleranceShare = 0.1;
constexpr double kSpikeAngle = std::numbers::pi / 4.0;

// Relative to the length of the polyline.
constexpr double kMaxThickness = 0.05;
constexpr double kMaxParamRange = 1.6;
constexpr double kClosingGap = 0.01;

bool ReordersAndMerges(int behaviour) { return IsVersionAtLeast(behaviour, Release(27, 1, 0)); }
bool LimitsThickness(int behaviour) { return IsVersionAtLeast(behaviour, Release(28, 0, 0)); }
bool ClosesSmallGaps(int behaviour) { return IsVersionAtLeast(behaviour, Release(28, 1, 0)); }
bool MergesFirst(int behaviour) { return IsVersionAtLeast(behaviour, Release(29, 0, 0)); }

bool PrepareSamples(std::vector<MX_VECTOR_t>& samples, std::vector<double>& params,
                    double tolerance, int behaviour) {
  const double length = PolylineLength(samples);
  if (length < kLinearResolution) return false;
  // From 28.0 the thickness is held to a twentieth of the length: with a tolerance of 1e-3 and a
  // length of 0.01 it is 5e-4.
  const double thickness =
      LimitsThickness(behaviour)
          ? std::min(tolerance, std::max(kMinTolerance, kMaxThickness * length))
          : tolerance;
  if (!FitBCurveToSamples(samples, params, behaviour, thickness)) return false;
  // A parameter range far longer than the polyline is refused: for length 10, anything above 16.
  if (params.back() > kMaxParamRange * length) return false;

  if (MergesFirst(behaviour)) MergeCoincidentSamples(samples, params);
  const bool smoothed = SmoothSampleSpikes(samples, kSpikeAngle);
  if (!ReordersAndMerges(behaviour)) return true;
  // Smoothing changes the samples, so the parameters found before no longer match them and are
  // computed again.
  if (smoothed && !FitBCurveToSamples(samples, params, behaviour, thickness)) return false;
  if (!MergesFirst(behaviour)) MergeCoincidentSamples(samples, params);
  return true;
}

}  // namespace

bool FitSplineThroughPoints(const std::vector<MX_VECTOR_t>& points, bool closed, double tolerance,
                            MX_CURVE_t& curve, int behaviour, double* largestDistance,
                            const EndDerivatives* ends) {
  curve = MX_ENTITY_null;
  std::vector<MX_VECTOR_t> samples = points;
  std::vector<double> params;
  if (!PrepareSamples(samples, params, tolerance, behaviour)) return false;
  // Ends count as meeting when their gap is below a hundredth of the length, such as 0.05 for
  // length 10.
  const bool endsMeet =
      Distance(samples.front(), samples.back()) < kClosingGap * PolylineLength(samples);
  const bool periodic = closed || (endsMeet && ClosesSmallGaps(behaviour));

  ScopedSingleGeomTag spline;
  // A tolerance of 1e-5 aims at 1e-6; one of 1e-7 would aim at 1e-8 and is raised to 2e-8.
  const double aim = std::max(kSplineToleranceShare * tolerance, kMinTolerance);
  if (Curve::CreateSplineFromVector(samples, params, periodic, aim, tolerance, spline.Out(),
                                    ends ? ends->data() : nullptr) != MX_ERROR_none) {
    return false;
  }
  double distance = 0.0;
  if (Geom::RangeVectorMany(spline.Get(), points, distance) != MX_ERROR_none ||
      distance > tolerance) {
    return false;
  }
  // Both outputs are written only after the last check, so a failure leaves curve null and
  // largestDistance untouched.
  if (largestDistance) *largestDistance = distance;
  curve = spline.Release();
  return true;
}

}  // namespace mendrix
