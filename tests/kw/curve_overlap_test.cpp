/*
 * Checks the functions that find where one curve runs along another and use this to clean up or
 * join curves. MeasureCurveDeviation fills a record with a status and the runs that lie within the
 * tolerance. FindInteriorMinRadiusPoint looks for the tip of a spike, and the remaining functions
 * drop a leg that doubles back, join two overlapping pieces, or split a curve at its tip and
 * rejoin it. New curves come back through an output argument and are held by a ScopedGeomTag for
 * the rest of the test.
 */
#include "core/kw/curve_overlap.h"

#include <gmock/gmock.h>

#include <vormel/curve.h>

#include "bcurve_fixtures.h"
#include "kernel/scoped_geom.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using namespace support;
using namespace testing_bcurves;
using CurveOverlap = OperationTest;

constexpr double kTolerance = 1e-3;

// Runs along the x axis to x = 1, turns tightly and comes back 2e-5 above it: a spike.
MX_BCURVE_t Spike() {
  // The interior knots crowd round 0.5, so the turn takes up a short stretch of the parameter. The
  // legs are 2e-5 apart, well within the tolerance of 1e-3, and the way back stops at x = 0.3, so
  // the outward leg covers all of it.
  return NewSpline({.points = {{0, 0, 0},
                               {0.5, 0, 0},
                               {1, 0, 0},
                               {1 + 1e-5, 1e-5, 0},
                               {1, 2e-5, 0},
                               {0.6, 2e-5, 0},
                               {0.3, 2e-5, 0}},
                    .knots = {{0, 4}, {0.45, 1}, {0.5, 1}, {0.55, 1}, {1, 4}}});
}

TEST_F(CurveOverlap, MeasuresTheRunsOfACurveAlongAnother) {
  const MX_CURVE_t axis = NewBCurve({{0, 0, 0}, {1, 0, 0}});
  const struct {
    const char* name;
    MX_CURVE_t sampled;
    OverlapStatus status;
    // The plain numbers pin the values of the enumerators, so renumbering them fails the test even
    // if the names still match.
    int runs, stored;  // the status as the record holds it
  } cases[] = {
      {"along", NewBCurve({{0.2, 0, 0}, {0.8, 1e-4, 0}}), OverlapStatus::kAllWithin, 1, 4},
      {"leaving",
       NewSpline({.degree = 1,
                  .points = {{0.2, 0, 0}, {0.5, 0, 0}, {0.5, 0.5, 0}},
                  .knots = {{0, 2}, {1, 1}, {2, 2}}}),
       OverlapStatus::kPartlyWithin, 1, 2},
      {"apart", NewBCurve({{0, 1, 0}, {1, 1, 0}}), OverlapStatus::kNoneWithin, 0, 0},
  };
  for (const auto& [name, sampled, status, runs, stored] : cases) {
    SCOPED_TRACE(name);
    CurvePairRecord record(axis, {0, 1}, sampled, CurveInterval(sampled), kTolerance);
    MeasureCurveDeviation(record);
    EXPECT_EQ(record.status, status);
    EXPECT_EQ(static_cast<int>(record.status), stored);
    ASSERT_EQ(static_cast<int>(record.runs.size()), runs);
    if (status == OverlapStatus::kPartlyWithin) {
      EXPECT_EQ(record.runs.front().low, 0.0);
      // The curve turns off the axis at parameter 1 and is 1e-3 away from it by about 1.002; the
      // margin of 0.1 leaves room for the spacing of the samples.
      EXPECT_NEAR(record.runs.front().high, 1.0, 0.1);
    }
  }

  // A curve with nothing to sample lies within.
  CurvePairRecord record(axis, {0, 1}, cases[2].sampled, {0.5, 0.5}, kTolerance);
  // The sampled curve is a whole unit from the axis, yet with no samples the status is kAllWithin.
  // The empty list of runs is what sets this apart from a curve that was really measured.
  Fail("MX_CURVE_output_vectors", MX_ERROR_interval_too_short);
  MeasureCurveDeviation(record);
  EXPECT_EQ(record.status, OverlapStatus::kAllWithin);
  EXPECT_TRUE(record.runs.empty());
}

TEST_F(CurveOverlap, FindsTheSharpestInteriorPoint) {
  const MX_BCURVE_t spike = NewSpline(
      {.points = {{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}, {1, 1e-4, 0}, {0.5, 2e-4, 0}, {0, 2e-4, 0}},
       .knots = {{0, 4}, {0.3, 1}, {0.6, 1}, {1, 4}}});
  double t = 0;
  ASSERT_EQ(FindInteriorMinRadiusPoint(spike, {0, 1}, kTolerance, t), 0);
  EXPECT_GT(t, 0.3);
  EXPECT_LT(t, 0.7);
  EXPECT_EQ(FindInteriorMinRadiusPoint(spike, {0.5, 0.5 + 1e-9}, kTolerance, t),
            MX_ERROR_interval_too_short);
  // On this failure the output is overwritten with a huge value, so the parameter found by the
  // call before does not survive.
  EXPECT_EQ(t, kHugeValue);

  const MX_BCURVE_t gentle = NewBCurve({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
  EXPECT_EQ(FindInteriorMinRadiusPoint(gentle, {0, 1}, kTolerance, t), MX_ERROR_nothing_found);
  EXPECT_EQ(FindInteriorMinRadiusPoint(NewLine({0, 0, 0}, {1, 0, 0}), {0, 1}, kTolerance, t),
            kKernelCallThrew);
}

TEST_F(CurveOverlap, DropsTheLegThatDoublesBack) {
  const MX_BCURVE_t spike = Spike();
  MX_BCURVE_t leg = 0;
  ASSERT_EQ(DropOverlappingLeg(spike, CurveInterval(spike), kTolerance, leg), 0);
  const ScopedGeomTag held(leg);
  EXPECT_EQ(CheckFaultCount(leg), 0);
  const MX_INTERVAL_t kept = CurveInterval(leg);
  EXPECT_LT(Distance(CurvePoint(leg, kept.low), {0, 0, 0}), 1e-9);
  EXPECT_GT(CurvePoint(leg, kept.high).x, 0.99);
  EXPECT_LT(Deviation(leg, spike), kTolerance);

  // Closer than the legs are apart, only the samples round the tip lie within.
  MX_BCURVE_t none = 0;
  // At 1e-6 the legs, 2e-5 apart, no longer count as overlapping. The call fails and leaves the
  // output at 0, so there is nothing to release.
  EXPECT_EQ(DropOverlappingLeg(spike, CurveInterval(spike), 1e-6, none), kKernelCallThrew);
  EXPECT_EQ(none, 0);
}

TEST_F(CurveOverlap, JoinsPiecesThatOverlapAtTheirEnds) {
  const MX_CURVE_t first = NewBCurve({{0, 0, 0}, {1, 0, 0}});
  // Starts at x = 0.8, before the first piece ends at x = 1, and 1e-5 above it. The joined curve
  // must run from 0 to 2 and pass over the shared stretch once, within the tolerance of both
  // pieces.
  const MX_CURVE_t second = NewBCurve({{0.8, 1e-5, 0}, {2, 0, 0}});
  MX_BCURVE_t joined = 0;
  ASSERT_EQ(JoinTwoPieces(first, {0, 1}, second, {0, 1}, kTolerance, joined), 0);
  const ScopedGeomTag held(joined);
  const MX_INTERVAL_t range = CurveInterval(joined);
  EXPECT_LT(Distance(CurvePoint(joined, range.low), {0, 0, 0}), 1e-9);
  EXPECT_LT(Distance(CurvePoint(joined, range.high), {2, 0, 0}), 1e-9);
  EXPECT_LT(Deviation(first, joined), kTolerance);
  EXPECT_LT(Deviation(second, joined), kTolerance);

  const MX_CURVE_t apart = NewBCurve({{0, 1, 0}, {1, 1, 0}});
  MX_BCURVE_t none = 0;
  EXPECT_EQ(JoinTwoPieces(first, {0, 1}, apart, {0, 1}, kTolerance, none),
            MX_ERROR_curves_do_not_meet);

  MX_BCURVE_t whole = 0;
  const MX_CURVE_t inside = NewBCurve({{0.2, 0, 0}, {0.5, 0, 0}});
  ASSERT_EQ(JoinTwoPieces(inside, {0, 1}, first, {0, 1}, kTolerance, whole), 0);
  const ScopedGeomTag heldWhole(whole);
  // Measured both ways, because a result cut short would still lie on the longer curve, while the
  // longer curve would not lie on it.
  EXPECT_LT(Deviation(whole, first), 1e-9);
  EXPECT_LT(Deviation(first, whole), 1e-9);
}

TEST_F(CurveOverlap, RejoinsACurveSplitAtItsSharpestPoint) {
  const MX_BCURVE_t spike = Spike();
  MX_BCURVE_t rejoined = 0;
  ASSERT_TRUE(SplitAtSharpestPointAndRejoin(spike, CurveInterval(spike), kTolerance, rejoined));
  const ScopedGeomTag held(rejoined);
  EXPECT_EQ(CheckFaultCount(rejoined), 0);
  EXPECT_LT(Deviation(rejoined, spike), kTolerance);

  MX_BCURVE_t none = 0;
  // The same gentle arch in which the search for a sharpest point finds nothing, so there is no
  // place to split.
  EXPECT_FALSE(SplitAtSharpestPointAndRejoin(NewBCurve({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}), {0, 1},
                                             kTolerance, none));
}

}  // namespace
}  // namespace mendrix
