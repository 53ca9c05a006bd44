/*
 * Samples one curve at even parameters, finds the closest points on the other and lets each pair
 * of tangents vote for agreeing, opposing or crossing. The return value tells only whether enough
 * samples could be compared. The verdict is in the two flags, which stay false after a failure.
 */
#include "core/fit/curve_alignment.h"

#include <vector>

#include <vormel/errors.h>

#include "kernel/curve/closest_point.h"
#include "kernel/curve/queries.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

constexpr int kSteps = 10;
constexpr int kMaxStrays = 2;  // samples that may fail, or run across
constexpr int kMinVotes = 2;
constexpr double kAcrossCosine = 0.1;

}  // namespace

bool CurveSamplesDeviation(MX_CURVE_t curve, MX_CURVE_t other, const MX_INTERVAL_t& interval,
                           bool& aligned, bool& sameSense) {
  using namespace ToMXApi;
  aligned = sameSense = false;
  std::vector<MX_VECTOR_t> positions, tangents;
  MX_VECTOR_t position{}, tangent{};
  const double step = (interval.high - interval.low) / kSteps;
  double param = interval.low;
  for (int i = 0; i <= kSteps; ++i, param += step) {
    if (Curve::EvalWithTangent(curve, param, position, tangent) != MX_ERROR_none) continue;
    positions.push_back(position);
    tangents.push_back(tangent);
  }
  if (positions.size() < kSteps + 1 - kMaxStrays) return false;
  std::vector<double> params;
  if (Curve::RangeVectorMany(other, positions, params) != MX_ERROR_none) return false;
  if (params.size() != positions.size()) return false;

  int failed = 0, same = 0, opposite = 0, across = 0;
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (Curve::EvalWithTangent(other, params[i], position, tangent) != MX_ERROR_none) {
      ++failed;
      continue;
    }
    const double cosine = Dot(tangents[i], tangent);
    ++(cosine > kAcrossCosine ? same : (cosine < -kAcrossCosine ? opposite : across));
  }
  if (failed > kMaxStrays) return false;
  // Of at least 9 samples up to 2 fail and up to 2 run across, so 5 or more votes remain and one
  // side has at least kMinVotes. Aligned without sameSense therefore means opposite.
  aligned = across <= kMaxStrays && (same < kMinVotes || opposite < kMinVotes);
  sameSense = aligned && same >= kMinVotes;
  return true;
}

}  // namespace mendrix
