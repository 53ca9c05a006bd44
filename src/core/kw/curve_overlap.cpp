/*
 * Measures where curves run along each other and uses that to merge overlapping or doubled-back
 * pieces into one B-curve. SplitAtSharpestPointAndRejoin cuts a copy at its sharpest point and
 * hands both sides to JoinPiecesAsBCurve, which drops a doubled leg from a piece where it can and
 * folds the pieces together through JoinTwoPieces. Both the dropping and the joining are decided
 * by the status and runs that MeasureCurveDeviation leaves in its record. Intermediate curves sit
 * in scoped tags, and a result is handed over, with its ownership, on success alone. Kernel
 * failures travel as mnd_unexpected until CodeOf turns them into a code.
 */
#include "core/kw/curve_overlap.h"

#include <algorithm>
#include <array>

#include <vormel/curve.h>
#include <vormel/errors.h>

#include "api/recovery.h"
#include "core/healutil/queries/geom_queries.h"
#include "core/util/spline/bcurves.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/entity.h"
#include "kernel/geom/range.h"
#include "kernel/parallel_arrays.h"
#include "kernel/throwing/geometry.h"
#include "kernel/unexpected.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// Half of this comes off each end at the first probe and the amount doubles after each near-end
// find, so the ends move in by 200, 600, 1400 resolutions and so on, up to 204600 at the tenth
// probe.
constexpr double kFirstProbeInset = 400 * kLinearResolution;
constexpr int kMostProbes = 10;
constexpr double kSharpRadiusPerTolerance = 5.0;
// The pieces' own B-curves are made this much inside the tolerance of the whole.
constexpr double kLegShare = 1.0 / 3;
constexpr double kPieceShare = 1.0 / 5;
// Adds up with kPieceShare to the whole tolerance: samples of the first piece within 0.8 of the
// second stay within 1.0 of a B-curve that strays 0.2 from the second.
constexpr double kPieceOverlapShare = 0.8;

double Length(const MX_INTERVAL_t& interval) { return interval.high - interval.low; }

// These two codes mean an interval without usable length, which the measurement takes as an answer
// and not as a failure.
bool IsNothingToSample(int code) {
  return code == MX_ERROR_interval_too_short || code == MX_ERROR_bad_interval;
}

// The answer of a function that turns a kernel failure into kKernelCallThrew.
template <class Work>
int CodeOf(Work&& work) {
  // The bare rethrow needs an exception in flight, so this fallback has to run inside a handler.
  // Anything but mnd_unexpected passes on to the caller.
  return TryOrElse(work, []() -> int {
    try {
      throw;
    } catch (const mnd_unexpected&) {
      return kKernelCallThrew;
    }
  });
}

// The floor keeps repeated sharing from asking for a precision finer than the kernel's resolution.
double LegTolerance(double tolerance) { return std::max(tolerance * kLegShare, kLinearResolution); }

struct Piece {
  MX_CURVE_t curve;
  MX_INTERVAL_t interval;
};

// The two sides of t, the longer in parameter first.
std::array<Piece, 2> SidesLongerFirst(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double t) {
  // Both pieces name the same curve tag and differ in interval alone, so the curve must outlive
  // them. With [0, 10] and t = 3 the answer is [3, 10], then [0, 3]; equal sides keep their order.
  const Piece before{curve, {interval.low, t}}, after{curve, {t, interval.high}};
  if (Length(after.interval) > Length(before.interval)) return {after, before};
  return {before, after};
}

MX_VECTOR_t EndOf(MX_CURVE_t curve, bool atStart) {
  const MX_INTERVAL_t interval = MXCall::CurveAskInterval(curve);
  return MXCall::CurveEval(curve, atStart ? interval.low : interval.high);
}

}  // namespace

// Walks the samples in order and opens, extends or closes a run by whether each lies within the
// tolerance. With samples at 0, 1, 2, 3, 4 of which 1, 2 and 4 are within, the runs are [1, 2] and
// [4, 4] and the status is kPartlyWithin.
void MeasureCurveDeviation(CurvePairRecord& record) {
  ParallelArrays<MX_VECTOR_t, double> found;
  const int code =
      MX_CURVE_output_vectors(record.sampled, record.sampledRange, MX_LOGICAL_true, 0.0, 0.0, 0.0,
                              found.CountOut(), found.Out<0>(), found.Out<1>());
  std::vector<MX_VECTOR_t> positions;
  std::vector<double> params;
  if (code == MX_ERROR_none) found.AppendTo(&positions, &params);
  record.runs.clear();
  // Must come before ThrowIfFailed, which would otherwise treat these codes as failures.
  if (IsNothingToSample(code)) {
    record.status = OverlapStatus::kAllWithin;
    return;
  }
  ThrowIfFailed(code);
  // Trimming keeps the distance search to the reference range, so a sample near the rest of the
  // reference curve does not count as within.
  const ScopedSingleGeomTag reference =
      MXCall::CurveMakeTrimmed(record.reference, record.referenceRange);

  bool allWithin = true, someWithin = false, inRun = false;
  MX_INTERVAL_t run{};
  for (std::size_t i = 0; i < positions.size(); ++i) {
    MX_RANGE_result_t result = MX_RANGE_not_found;
    MX_RANGE_record_t nearest{};
    // Lower and upper bound are both the tolerance, which sorts a sample as within or beyond.
    // Another result changes neither the flags nor an open run.
    ThrowIfFailed(Geom::RangeVectorBounded(reference.Get(), positions[i], record.tolerance,
                                           record.tolerance, result, nearest));
    if (result == MX_RANGE_under_lower) {
      someWithin = true;
      if (!inRun) run.low = params[i];
      inRun = true;
      run.high = params[i];
    } else if (result == MX_RANGE_over_upper) {
      allWithin = false;
      if (inRun) record.runs.push_back(run);
      inRun = false;
    }
  }
  // A run that reaches the last sample has no sample beyond it to close it.
  if (inRun) record.runs.push_back(run);
  record.status = allWithin    ? OverlapStatus::kAllWithin
                  : someWithin ? OverlapStatus::kPartlyWithin
                               : OverlapStatus::kNoneWithin;
}

// Narrows the interval step by step until the point of smallest radius is no longer stuck at an
// end, where the minimum may come from the cut and not from a real bend.
int FindInteriorMinRadiusPoint(MX_BCURVE_t bcurve, const MX_INTERVAL_t& interval, double tolerance,
                               double& t) {
  // Set before the first return, and overwritten on success alone, so a failure never leaves a
  // usable parameter behind.
  t = kHugeValue;
  if (Length(interval) < kLinearResolution) return MX_ERROR_interval_too_short;
  return CodeOf([&]() -> int {
    double inset = kFirstProbeInset;
    MX_INTERVAL_t probed = interval;
    bool found = false;
    double candidate = kHugeValue;
    for (int probe = 0; probe < kMostProbes; ++probe) {
      probed.low += inset / 2;
      probed.high -= inset / 2;
      if (Length(probed) < kLinearResolution) break;
      double at = kHugeValue;
      const double radius = MXCall::BCurveFindMinRadius(bcurve, probed, &at);
      // A narrower interval cannot hold a smaller minimum radius, so further probes are pointless.
      // A candidate from an earlier probe still counts.
      if (radius - kSharpRadiusPerTolerance * tolerance > kLinearResolution) break;
      // More than a resolution away from both probed ends, the point is a true interior minimum
      // and is taken at once.
      if (at - probed.low > kLinearResolution && probed.high - at > kLinearResolution) {
        t = at;
        return MX_ERROR_none;
      }
      candidate = at;
      found = true;
      inset *= 2;
    }
    if (!found) return MX_ERROR_nothing_found;
    // Checked against the full interval, not the narrowed one, with a resolution of slack at both
    // ends.
    if (candidate < interval.low - kLinearResolution ||
        candidate > interval.high + kLinearResolution)
      return MX_ERROR_parameter_out_of_range;
    t = candidate;
    return MX_ERROR_none;
  });
}

// Splits at the sharpest point and measures the short leg against the long one, then the other way
// round. If a leg of length 3 lies wholly along one of length 7, the first pass succeeds and the
// leg of 7 is the result.
int DropOverlappingLeg(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double tolerance,
                       MX_BCURVE_t& result) {
  double t = interval.low;
  if (const int code = FindInteriorMinRadiusPoint(curve, interval, tolerance, t)) return code;
  return CodeOf([&]() -> int {
    const auto [longLeg, shortLeg] = SidesLongerFirst(curve, interval, t);
    for (const auto& [reference, sampled] : {std::pair{longLeg, shortLeg}, {shortLeg, longLeg}}) {
      CurvePairRecord record(curve, reference.interval, curve, sampled.interval, tolerance);
      MeasureCurveDeviation(record);
      // One direction without any contact settles it; the legs do not double back.
      if (record.status == OverlapStatus::kNoneWithin) return MX_ERROR_nothing_found;
      if (record.status == OverlapStatus::kAllWithin) {
        result =
            MXCall::CurveMakeBCurve(curve, reference.interval, LegTolerance(tolerance)).Release();
        return MX_ERROR_none;
      }
    }
    // Reached when both directions give only partial cover, so dropping either leg would lose
    // shape.
    return kKernelCallThrew;
  });
}

namespace {

// The part of a piece that its overlap run does not cover, from the closest point t to the far end,
// made a B-curve; `keepsEnd` tells whether that is the piece's end.
ScopedGeomTag PartBeyondOverlap(MX_CURVE_t piece, const MX_INTERVAL_t& interval,
                                const MX_INTERVAL_t& run, double t, double tolerance,
                                bool& keepsEnd) {
  // A run at the low end that stops short of the high end leaves the high side free. For a piece
  // [0, 10] with run [0, 3] and t = 2.5 the part is [2.5, 10]; with run [7, 10] and t = 7.5 it is
  // [0, 7.5].
  keepsEnd = std::abs(interval.low - run.low) < kLinearResolution &&
             interval.high - run.high > kLinearResolution;
  return MXCall::CurveMakeBCurve(
      piece, keepsEnd ? MX_INTERVAL_t{t, interval.high} : MX_INTERVAL_t{interval.low, t},
      tolerance);
}

// One B-curve of the two, with a straight bridge where the first does not end where the second
// starts.
int JoinEndToStart(MX_BCURVE_t first, MX_BCURVE_t second, MX_BCURVE_t& joined) {
  const MX_VECTOR_t from = EndOf(first, /*atStart=*/false);
  const MX_VECTOR_t to = EndOf(second, /*atStart=*/true);
  std::vector<MX_BCURVE_t> chain{first};
  ScopedGeomTag bridge;
  // A gap within the resolution needs no bridge; a line that short would be degenerate.
  if (DistanceSquared(from, to) > kLinearResolutionSquared) {
    bridge.Reset(CreateLinearBCurve(from, to));
    chain.push_back(bridge.Get());
  }
  chain.push_back(second);
  // The inputs stay with their scoped owners, which would otherwise free them a second time.
  return Common::JoinBCurves(chain, joined, /*deleteInputs=*/false);
}

}  // namespace

// Tries the cheap outcomes first: no contact fails, and a piece covered by the other is dropped.
// Otherwise both are cut at their closest points and the uncovered parts are turned to run in one
// direction and chained.
int JoinTwoPieces(MX_CURVE_t first, const MX_INTERVAL_t& firstInterval, MX_CURVE_t second,
                  const MX_INTERVAL_t& secondInterval, double tolerance, MX_BCURVE_t& result) {
  const double pieceTolerance = tolerance * kPieceShare;
  CurvePairRecord onFirst(second, secondInterval, first, firstInterval,
                          kPieceOverlapShare * tolerance);
  MeasureCurveDeviation(onFirst);
  if (onFirst.status == OverlapStatus::kNoneWithin) return MX_ERROR_curves_do_not_meet;
  if (onFirst.status == OverlapStatus::kAllWithin) {
    result = MXCall::CurveMakeBCurve(second, secondInterval, pieceTolerance).Release();
    return MX_ERROR_none;
  }
  CurvePairRecord onSecond(first, firstInterval, second, secondInterval, tolerance);
  MeasureCurveDeviation(onSecond);
  if (onSecond.status == OverlapStatus::kNoneWithin) return MX_ERROR_curves_do_not_meet;
  if (onSecond.status == OverlapStatus::kAllWithin) {
    result = MXCall::CurveMakeBCurve(first, firstInterval, pieceTolerance).Release();
    return MX_ERROR_none;
  }
  // Several runs mean that the pieces part and meet again, so a single cut could not separate
  // overlap from remainder.
  const auto isOneRunWithin = [](const CurvePairRecord& record, const MX_INTERVAL_t& interval) {
    if (record.runs.size() != 1) return false;
    const MX_INTERVAL_t& run = record.runs.front();
    return run.low > interval.low - kLinearResolution &&
           run.high < interval.high + kLinearResolution;
  };
  if (!isOneRunWithin(onFirst, firstInterval) || !isOneRunWithin(onSecond, secondInterval))
    return MX_ERROR_bad_tolerance;

  MX_RANGE_pair_record_t nearest{};
  // Entry 0 of the result belongs to the first piece and entry 1 to the second, in argument order.
  MXCall::CurveRangeOnIntervals(first, firstInterval, second, secondInterval, nearest);
  bool firstKeepsEnd = false, secondKeepsEnd = false;
  ScopedGeomTag firstPart =
      PartBeyondOverlap(first, firstInterval, onFirst.runs.front(), nearest.ends[0].parameters[0],
                        pieceTolerance, firstKeepsEnd);
  ScopedGeomTag secondPart =
      PartBeyondOverlap(second, secondInterval, onSecond.runs.front(),
                        nearest.ends[1].parameters[0], pieceTolerance, secondKeepsEnd);

  // Ordered so that the first ends where the second starts.
  if (firstKeepsEnd && secondKeepsEnd) {
    // Both parts start at their cut, so the first is turned round to end there.
    firstPart = MXCall::CurveMakeReversed(firstPart.Get());
  } else if (!firstKeepsEnd && !secondKeepsEnd) {
    // Both parts end at their cut, so the second is turned round to start there.
    secondPart = MXCall::CurveMakeReversed(secondPart.Get());
  } else if (firstKeepsEnd) {
    // The second ends at its cut and the first starts there, so swapping is enough. The remaining
    // case is already in order.
    std::swap(firstPart, secondPart);
  }
  MX_BCURVE_t joined = MX_ENTITY_null;
  if (const int code = JoinEndToStart(firstPart.Get(), secondPart.Get(), joined)) return code;
  result = joined;
  return MX_ERROR_none;
}

// Needs at least one piece, since the first is read before the loop. The given curves are not
// consumed, and a failed join returns its code while the scoped tags free what was built so far.
int JoinPiecesAsBCurve(int count, const MX_CURVE_t* curves, const MX_INTERVAL_t* intervals,
                       double tolerance, MX_BCURVE_t& result) {
  return CodeOf([&]() -> int {
    const double pieceTolerance = tolerance * kLegShare;
    const auto cleared = [&](MX_CURVE_t curve, const MX_INTERVAL_t& interval) {
      MX_BCURVE_t leg = MX_ENTITY_null;
      // Any failure here just means that no leg is dropped and the piece is used whole.
      if (DropOverlappingLeg(curve, interval, pieceTolerance, leg) == MX_ERROR_none)
        return ScopedGeomTag(leg);
      return ScopedGeomTag();
    };
    ScopedGeomTag current = MXCall::CurveMakeBCurve(curves[0], intervals[0], pieceTolerance);
    if (ScopedGeomTag leg = cleared(current.Get(), MXCall::CurveAskInterval(current.Get())))
      current = std::move(leg);
    for (int k = 1; k < count; ++k) {
      ScopedGeomTag piece = cleared(curves[k], intervals[k]);
      if (!piece) piece = MXCall::CurveMakeBCurve(curves[k], intervals[k], pieceTolerance);
      MX_BCURVE_t joined = MX_ENTITY_null;
      // The intervals are asked afresh because a joined curve has its own parameter range.
      if (const int code =
              JoinTwoPieces(current.Get(), MXCall::CurveAskInterval(current.Get()), piece.Get(),
                            MXCall::CurveAskInterval(piece.Get()), tolerance, joined))
        return code;
      current.Reset(joined);
    }
    result = current.Release();
    return MX_ERROR_none;
  });
}

bool SplitAtSharpestPointAndRejoin(MX_BCURVE_t bcurve, const MX_INTERVAL_t& interval,
                                   double tolerance, MX_BCURVE_t& result) {
  double t = interval.low;
  if (FindInteriorMinRadiusPoint(bcurve, interval, tolerance, t) != MX_ERROR_none) return false;
  // The sides refer to this copy, so it has to live until the join is done, and the caller's curve
  // stays untouched.
  ScopedGeomTag copy;
  if (Common::CopyEntity(bcurve, copy.Out()) != MX_ERROR_none) return false;
  const auto sides = SidesLongerFirst(copy.Get(), interval, t);
  const std::array curves{sides[0].curve, sides[1].curve};
  const std::array intervals{sides[0].interval, sides[1].interval};
  MX_BCURVE_t joined = MX_ENTITY_null;
  if (JoinPiecesAsBCurve(2, curves.data(), intervals.data(), tolerance, joined) != MX_ERROR_none)
    return false;
  // Held before the fault count so that a rejected join is freed.
  ScopedGeomTag held(joined);
  if (CountGeomFaults(joined) != 0) return false;
  result = held.Release();
  return true;
}

}  // namespace mendrix
