// How much of one curve lies along another, and the joining of curve pieces that overlap.
#pragma once

#include <list>

#include <vormel/types.h>

namespace mendrix {

// What a measurement of a sampled curve against a reference found, with the values it is kept as.
enum class OverlapStatus { kNoneWithin = 0, kPartlyWithin = 2, kAllWithin = 4 };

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

namespace mendrix {

// Codes of the operations below, besides the kernel's.
inline constexpr int kKernelCallThrew = 9999;  // also: neither leg of a spike covers the other

// Samples the sampled curve and finds the runs of samples that lie within the tolerance of the
// reference curve. A curve with nothing to sample counts as lying within. Throws mnd_unexpected
// when the kernel fails.
void MeasureCurveDeviation(CurvePairRecord& record);

// The sharpest point strictly inside the interval, if its radius of curvature is below five times
// the tolerance. A point found only near an end is looked for again further in; the last one found
// is taken after ten tries if it lies within the interval. Codes: 1057 for an interval shorter than
// the resolution, 5134 when nothing sharp enough is found, 120 when the last point found lies
// outside; t is kHugeValue then.
int FindInteriorMinRadiusPoint(MX_BCURVE_t bcurve, const MX_INTERVAL_t& interval, double tolerance,
                               double& t);

// For a curve that runs out to its sharpest point and back: the B-curve of the leg that the other
// leg lies along, within the tolerance. 5134 when neither leg lies within the other's tolerance at
// all.
int DropOverlappingLeg(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double tolerance,
                       MX_BCURVE_t& result);

// One B-curve of two pieces that overlap: the part of each beyond their closest points, joined
// by a straight bridge where those points are apart. 984 when they do not lie along each other,
// 1043 when the overlap is not one run at an end of each. Lets mnd_unexpected through.
int JoinTwoPieces(MX_CURVE_t first, const MX_INTERVAL_t& firstInterval, MX_CURVE_t second,
                  const MX_INTERVAL_t& secondInterval, double tolerance, MX_BCURVE_t& result);

// The pieces joined in order, each first cleared of a leg that doubles back.
int JoinPiecesAsBCurve(int count, const MX_CURVE_t* curves, const MX_INTERVAL_t* intervals,
                       double tolerance, MX_BCURVE_t& result);

// Splits the curve at its sharpest interior point and joins the two sides again as one B-curve
// free of check faults. False when there is no such point or no clean join.
bool SplitAtSharpestPointAndRejoin(MX_BCURVE_t bcurve, const MX_INTERVAL_t& interval,
                                   double tolerance, MX_BCURVE_t& result);

}  // namespace mendrix
