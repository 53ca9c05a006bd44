// How much of one curve lies along another, and the joining of curve pieces that overlap.
#pragma once

#include <list>

#include <vormel/types.h>

namespace mendrix {

// What a measurement of a sampled curve against a reference found.
enum class OverlapStatus { kNoneWithin, kPartlyWithin, kAllWithin };

// The work record of MeasureCurveDeviation.
struct CurvePairRecord {
  CurvePairRecord(MX_CURVE_t referenceCurve, const MX_INTERVAL_t& referenceInterval,
                  MX_CURVE_t sampledCurve, const MX_INTERVAL_t& sampledInterval, double tol)
      : reference(referenceCurve),
        referenceRange(referenceInterval),
        sampled(sampledCurve),
        sampledRange(sampledInterval),
        tolerance(tol) {}

  // The stretches of the sampled curve, in its parameter, whose samples lie within the tolerance
  // of the reference, in sampling order.
  std::list<MX_INTERVAL_t> runs;
  OverlapStatus status = OverlapStatus::kNoneWithin;
  MX_CURVE_t reference;
  MX_INTERVAL_t referenceRange;
  MX_CURVE_t sampled;
  MX_INTERVAL_t sampledRange;
  double tolerance;
};

}  // namespace mendrix
