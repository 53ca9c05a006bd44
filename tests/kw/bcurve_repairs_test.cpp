// Each repair of a B-curve on a curve that has its defect: the kernel sees the defect before and
// not after, and the curve keeps its shape.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

#include <gmock/gmock.h>

#include <vormel/bspline.h>
#include <vormel/curve.h>

#include "bcurve_fixtures.h"
#include "core/kw/bcurve/bcurve.h"
#include "kernel/values/vector.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"
#include "support/measures.h"

namespace mendrix {
namespace {

using namespace support;
using namespace testing_bcurves;
using BCurveRepairs = OperationTest;

constexpr double kTolerance = 1e-3;
constexpr double kAngleLimit = 0.1;

// The working curve once the wrapper's data is committed.
MX_BCURVE_t Committed(KW_BCurve& wrapper) {
  if (wrapper.Cache()) {
    EXPECT_TRUE(wrapper.Commit());
  }
  return wrapper.WorkingTag();
}

// The smooth loop with a corner at its seam.
Spline CorneredLoop() {
  Spline loop = SmoothLoop();
  loop.points[6] = {-1, -1, 0};
  return loop;
}

// How far apart two curves lie, both ways, measured densely: a fit's rounding is no wider than the
// spacing of its samples.
double DenselyApart(MX_CURVE_t curve, MX_CURVE_t other) {
  double largest = 0;
  for (const auto& [from, to] : {std::pair{curve, other}, {other, curve}}) {
    const MX_INTERVAL_t interval = CurveInterval(from);
    for (int i = 0; i <= 20000; ++i) {
      const double t = interval.low + (interval.high - interval.low) * i / 20000;
      largest = std::max(largest, DistanceTo(to, CurvePoint(from, t)));
    }
  }
  return largest;
}

TEST_F(BCurveRepairs, CutASmallCornerWithinTheTolerance) {
  const MX_BCURVE_t kinked = NewCorneredCubic({{0, 0, 0}, {1, 0, 0}, {2, 0.03, 0}});
  ASSERT_EQ(G1DiscontinuityCount(kinked), 1);
  KW_BCurve wrapper(kinked);
  EXPECT_EQ(wrapper.SmoothG1DiscontinuitiesWithin(kAngleLimit, kTolerance), StepResult::kChanged);
  const MX_BCURVE_t smoothed = Committed(wrapper);
  EXPECT_EQ(G1DiscontinuityCount(smoothed), 0);
  EXPECT_EQ(CheckFaultCount(smoothed), 0);
  EXPECT_LT(Deviation(smoothed, kinked), kTolerance);
  EXPECT_LT(Deviation(kinked, smoothed), kTolerance);
}

TEST_F(BCurveRepairs, KeepACornerSharperThanTheLimit) {
  const MX_BCURVE_t cornered = NewCorneredCubic({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  KW_BCurve wrapper(cornered);
  wrapper.SmoothG1DiscontinuitiesWithin(kAngleLimit, kTolerance);
  EXPECT_EQ(G1DiscontinuityCount(Committed(wrapper)), 1);

  KW_BCurve anyAngle(cornered);
  EXPECT_TRUE(anyAngle.SmoothG1Discontinuities(2 * std::numbers::pi));
  EXPECT_EQ(G1DiscontinuityCount(Committed(anyAngle)), 0);

  const ScopedGeomTag copy = SmoothG1DiscontinuitiesOfCopy(cornered);
  EXPECT_EQ(G1DiscontinuityCount(copy.Get()), 0);
  EXPECT_EQ(G1DiscontinuityCount(cornered), 1);

  // When the cut curve cannot be made, neither it nor the copy comes back, and nothing is left
  // over.
  const std::uint64_t before = Digest();
  Fail("MX_BCURVE_create", MX_ERROR_failed, {.times = kAlways});
  const ScopedGeomTag unmade = SmoothG1DiscontinuitiesOfCopy(cornered);
  EXPECT_GT(ClearFailures(), 0);
  EXPECT_FALSE(unmade);
  EXPECT_EQ(Digest(), before);
}

TEST_F(BCurveRepairs, RefitAPolylineWithACorner) {
  const MX_BCURVE_t polyline = NewSpline({.degree = 1,
                                          .points = {{0, 0, 0}, {1, 0, 0}, {2, 0.01, 0}},
                                          .knots = {{0, 2}, {1, 1}, {2, 2}}});
  ASSERT_EQ(G1DiscontinuityCount(polyline), 1);
  KW_BCurve wrapper(polyline);
  ASSERT_EQ(wrapper.SmoothG1DiscontinuitiesWithin(kAngleLimit, kTolerance), StepResult::kChanged);
  EXPECT_EQ(G1DiscontinuityCount(wrapper.WorkingTag()), 0);
  EXPECT_LT(Deviation(wrapper.WorkingTag(), polyline), kTolerance);
}

TEST_F(BCurveRepairs, RefitAPolylineOnlyWithinTheTolerance) {
  // A fit through even samples rounds a corner off between them, by more the longer the legs and
  // the sharper the corner: legs of 0.5 m turning by 0.5 rad were fitted 3.8e-5 off at 1e-6, and
  // legs of 2.5 and 1.4 m turning by 0.05 rad 2.5e-5 off, where the curve's two chords and the
  // fit's polyline passed the rounding by. The kernel's approximation is then taken instead; where
  // the fit keeps within the tolerance, it is the result and the kernel is not asked.
  constexpr double kTight = 1e-6;
  for (const auto& [first, second, angle, fitted] : {std::tuple{0.005, 0.005, 0.05, true},
                                                     {0.5, 0.5, 0.05, false},
                                                     {0.5, 0.5, 0.5, false},
                                                     {2.5078, 1.3823, 0.05, false}}) {
    SCOPED_TRACE(testing::Message() << first << " " << second << " " << angle);
    const MX_BCURVE_t polyline =
        NewSpline({.degree = 1,
                   .points = {{0, 0, 0},
                              {first, 0, 0},
                              {first + second * std::cos(angle), second * std::sin(angle), 0}},
                   .knots = {{0, 2}, {first, 1}, {first + second, 2}}});
    KW_BCurve wrapper(polyline);
    const int approximations = CallCount("MX_CURVE_make_approx");
    ASSERT_EQ(wrapper.SmoothG1DiscontinuitiesWithin(kAngleLimit, kTight), StepResult::kChanged);
    EXPECT_EQ(CallCount("MX_CURVE_make_approx") - approximations, fitted ? 0 : 1);
    EXPECT_EQ(G1DiscontinuityCount(wrapper.WorkingTag()), 0);
    EXPECT_EQ(CheckFaultCount(wrapper.WorkingTag()), 0);
    EXPECT_LE(DenselyApart(wrapper.WorkingTag(), polyline), kTight);
  }
}

TEST_F(BCurveRepairs, CloseAGapAtTheEnds) {
  // Closed all the same where the seam then needs nothing more, as at a corner.
  for (Spline gapped : {SmoothLoop(), CorneredLoop()}) {
    const bool smoothSeam = gapped.points[6].y == 0;
    SCOPED_TRACE(smoothSeam);
    gapped.points.back() = {0, 0.5 * kTolerance, 0};
    const MX_BCURVE_t open = NewSpline(gapped);
    ASSERT_GT(CheckFaultCount(open), 0);
    KW_BCurve wrapper(open);
    EXPECT_EQ(wrapper.RepairEnds(kAngleLimit, kTolerance, /*useCurveData=*/true),
              StepResult::kChanged);
    EXPECT_NE(wrapper.WorkingTag(), open);
    const MX_BCURVE_t closed = Committed(wrapper);
    EXPECT_EQ(CheckFaultCount(closed), 0);
    EXPECT_LT(Deviation(closed, open), kTolerance);
  }
}

TEST_F(BCurveRepairs, OpenACurveWhoseEndsAreFarApart) {
  Spline gapped = SmoothLoop();
  gapped.points.back() = {0, 1.5 * kTolerance, 0};
  const MX_BCURVE_t curve = NewSpline(gapped);
  ASSERT_GT(CheckFaultCount(curve), 0);
  KW_BCurve wrapper(curve);
  EXPECT_EQ(wrapper.RepairEnds(kAngleLimit, kTolerance, /*useCurveData=*/true),
            StepResult::kChanged);
  const MX_BCURVE_t opened = Committed(wrapper);
  EXPECT_EQ(CheckFaultCount(opened), 0);
  EXPECT_LT(Deviation(opened, curve), 1e-12);
}

TEST_F(BCurveRepairs, FlagACurveClosedWhoseEndsMeet) {
  for (Spline loop : {SmoothLoop(), CorneredLoop()}) {
    const bool smoothSeam = loop.points[6].y == 0;
    SCOPED_TRACE(smoothSeam);
    loop.closed = false;
    const MX_BCURVE_t curve = NewSpline(loop);
    ASSERT_GT(CheckFaultCount(curve), 0);
    KW_BCurve wrapper(curve);
    EXPECT_EQ(wrapper.RepairEnds(kAngleLimit, kTolerance, /*useCurveData=*/true),
              StepResult::kChanged);
    EXPECT_TRUE(wrapper.Cache()->closed);
    EXPECT_EQ(wrapper.Cache()->periodic, smoothSeam);
    EXPECT_EQ(CheckFaultCount(Committed(wrapper)), 0);
  }
}

TEST_F(BCurveRepairs, DropAPeriodicityThatTheSeamBelies) {
  Spline loop = CorneredLoop();
  loop.periodic = true;
  const MX_BCURVE_t curve = NewSpline(loop);
  ASSERT_GT(CheckFaultCount(curve), 0);
  KW_BCurve wrapper(curve);
  EXPECT_EQ(wrapper.RepairEnds(kAngleLimit, kTolerance, false), StepResult::kChanged);
  const MX_BCURVE_t repaired = Committed(wrapper);
  EXPECT_EQ(CheckFaultCount(repaired), 0);
  EXPECT_LT(Deviation(repaired, curve), 1e-12);
}

TEST_F(BCurveRepairs, MakeASmoothClosedCurvePeriodic) {
  const MX_BCURVE_t clamped = NewSpline(SmoothLoop());
  KW_BCurve wrapper(clamped);
  ASSERT_EQ(wrapper.InsertKnotsNearClosedEnds(kTolerance), StepResult::kChanged);
  EXPECT_TRUE(wrapper.Cache()->periodic);
  EXPECT_FALSE(wrapper.Cache()->knots.IsClamped());
  EXPECT_EQ(CheckFaultCount(wrapper.WorkingTag()), 0);
  EXPECT_LT(Deviation(wrapper.WorkingTag(), clamped), kTolerance);

  Spline open = SmoothLoop();
  open.closed = false;
  Spline unequalWeights = SmoothLoop();
  unequalWeights.weights = {1, 1, 1, 1, 1, 1, 1, 1 + 2e-8};
  // A curve in the plane brings no control points of its own into the cache.
  Spline planar = SmoothLoop();
  planar.planar = true;
  for (const Spline& spline : {open, unequalWeights, planar}) {
    KW_BCurve unsuitable(NewSpline(spline));
    EXPECT_EQ(unsuitable.InsertKnotsNearClosedEnds(kTolerance), StepResult::kNothingDone);
  }
}

// The periodic form moves a closed curve in its first and last spans only. Two loops whose first
// spans lie between the samples of one measure: one of high degree whose second control point lies
// on its first, between samples spread evenly over the whole curve; one that runs nearly straight
// through its seam, where the curve's polyline has long chords.
TEST_F(BCurveRepairs, TakeOnlyAPeriodicFormThatKeepsTheEndSpans) {
  constexpr int kDegree = 9, kSpans = 6;
  Spline highDegree{.degree = kDegree, .closed = true};
  const int count = kDegree + 1 + (kSpans - 1) * (kDegree - 1);
  for (int i = 0; i < count; ++i) {
    const double angle = 2 * std::numbers::pi * i / (count - 1);
    highDegree.points.push_back({2 * std::cos(angle), 2 * std::sin(angle), 0});
  }
  highDegree.points[1] = highDegree.points[0];
  highDegree.knots = {{0, kDegree + 1}};
  for (int k = 1; k < kSpans; ++k)
    highDegree.knots.push_back({static_cast<double>(k), kDegree - 1});
  highDegree.knots.push_back({static_cast<double>(kSpans), kDegree + 1});

  const Spline straightSeam{
      .degree = 3,
      .points = {{0, 0, 0}, {4, 0, 0}, {6, 1, 0}, {0, 3, 0}, {-6, 1, 0}, {-4, 0, 0}, {0, 0, 0}},
      .knots = {{0, 4}, {1, 1}, {2, 1}, {3, 1}, {4, 4}},
      .closed = true};

  for (const auto& [loop, tolerance] : {std::pair{highDegree, kTolerance}, {straightSeam, 5e-5}}) {
    SCOPED_TRACE(loop.degree);
    const MX_BCURVE_t clamped = NewSpline(loop);
    KW_BCurve wrapper(clamped);
    if (wrapper.InsertKnotsNearClosedEnds(tolerance) == StepResult::kChanged) {
      EXPECT_LT(Deviation(wrapper.WorkingTag(), clamped), tolerance);
      EXPECT_LT(Deviation(clamped, wrapper.WorkingTag()), tolerance);
    } else {
      EXPECT_EQ(wrapper.WorkingTag(), clamped);
    }
  }
}

// Two faults of a periodic form that the measure must see: on closed curves of high degree whose
// last span is much shorter than the first, the unclamping wraps the spacing of the knots of one
// end onto the other and throws the control points there far out, though every point of the curve
// still lies on the form; and on a loop that runs straight through its seam, the knots of the later
// attempts change a stretch so short that it falls between the samples of the whole curve.
TEST_F(BCurveRepairs, TakeNoPeriodicFormThatRunsOffTheCurveNearItsSeam) {
  // The distance from `from` of points of `curve` close to its ends, where the forms differ.
  const auto nearEnds = [](MX_CURVE_t curve, MX_CURVE_t from) {
    const MX_INTERVAL_t interval = CurveInterval(curve);
    const double stretch = 0.01 * (interval.high - interval.low);
    double largest = 0;
    for (int i = 0; i <= 400; ++i) {
      for (const double t : {interval.low + stretch * i / 400, interval.high - stretch * i / 400})
        largest = std::max(largest, DistanceTo(from, CurvePoint(curve, t)));
    }
    return largest;
  };
  struct Case {
    Spline loop;
    double tolerance;
    bool mustTake;
  };
  std::vector<Case> cases;
  for (const int degree : {4, 7, 10}) {
    constexpr int kSpans = 6;
    Spline loop{.degree = degree, .closed = true};
    const int count = degree + 1 + (kSpans - 1) * (degree - 1);
    for (int i = 0; i < count; ++i) {
      const double angle = 2 * std::numbers::pi * i / (count - 1);
      loop.points.push_back({2 * std::cos(angle), 2 * std::sin(angle), 0.3 * std::sin(angle / 2)});
    }
    loop.knots = {{0, degree + 1}};
    for (int k = 1; k < kSpans; ++k) loop.knots.push_back({static_cast<double>(k), degree - 1});
    loop.knots.push_back({kSpans - 1 + 0.02, degree + 1});
    cases.push_back({loop, kTolerance, false});
  }
  // Changed by 1.1e-4 in the first attempt, 7.7e-8 in the second and 1.1e-8 in the third.
  cases.push_back(
      {{.degree = 3,
        .points = {{0, 0, 0}, {4, 0, 0}, {6, 1, 0}, {0, 3, 0}, {-6, 1, 0}, {-4, 0, 0}, {0, 0, 0}},
        .knots = {{0, 4}, {1, 1}, {2, 1}, {3, 1}, {4, 4}},
        .closed = true},
       5e-8,
       true});

  for (const auto& [loop, tolerance, mustTake] : cases) {
    SCOPED_TRACE(loop.degree);
    const MX_BCURVE_t clamped = NewSpline(loop);
    KW_BCurve wrapper(clamped);
    const bool taken = wrapper.InsertKnotsNearClosedEnds(tolerance) == StepResult::kChanged;
    EXPECT_TRUE(taken || !mustTake);
    const MX_BCURVE_t result = wrapper.WorkingTag();
    if (!taken) {
      EXPECT_EQ(result, clamped);
      continue;
    }
    EXPECT_LT(std::max(Deviation(result, clamped), nearEnds(result, clamped)), tolerance);
    EXPECT_LT(std::max(Deviation(clamped, result), nearEnds(clamped, result)), tolerance);
  }
}

TEST_F(BCurveRepairs, MakeNegativeWeightsPositive) {
  Spline arc{.degree = 2,
             .points = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
             .knots = {{0, 3}, {1, 3}},
             .weights = {-1, -std::sqrt(0.5), -1}};
  const MX_BCURVE_t negative = NewSpline(arc);
  ASSERT_GT(CheckFaultCount(negative), 0);
  KW_BCurve wrapper(negative);
  ASSERT_EQ(wrapper.Repair(kTolerance), StepResult::kChanged);
  EXPECT_EQ(CheckFaultCount(wrapper.WorkingTag()), 0);
  EXPECT_LT(Deviation(wrapper.WorkingTag(), NewCircle({0, 0, 0}, {0, 0, 1}, 1)), 1e-12);

  UseBehaviour(Release(33, 0, 0));
  EXPECT_EQ(KW_BCurve(negative).Repair(kTolerance), StepResult::kNothingDone);
}

TEST_F(BCurveRepairs, RefineAroundAWeightOfZero) {
  const Spline spline{.points = {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}, {4, 0, 0}},
                      .knots = {{0, 4}, {0.5, 1}, {1, 4}},
                      .weights = {1, 1, 0, 1, 1}};
  const MX_BCURVE_t curve = NewSpline(spline);
  ASSERT_GT(CheckFaultCount(curve), 0);
  KW_BCurve wrapper(curve);
  ASSERT_EQ(wrapper.Repair(kTolerance), StepResult::kChanged);
  EXPECT_EQ(CheckFaultCount(wrapper.WorkingTag()), 0);
  EXPECT_LT(Deviation(wrapper.WorkingTag(), curve), 1e-10);
  for (const ControlPoint& point : wrapper.Cache()->points) EXPECT_GE(point.w, 1e-6);

  EXPECT_EQ(KW_BCurve(NewBCurve({{0, 0, 0}, {1, 0, 0}})).Repair(kTolerance),
            StepResult::kNothingDone);
}

TEST_F(BCurveRepairs, RebuildADegenerateCurve) {
  const MX_BCURVE_t stalled =
      NewBCurve({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}, {4, 0, 0}});
  ASSERT_GT(CheckFaultCount(stalled), 0);
  KW_BCurve wrapper(stalled);
  ASSERT_EQ(wrapper.Rebuild(kTolerance), StepResult::kChanged);
  EXPECT_EQ(CheckFaultCount(wrapper.WorkingTag()), 0);
  EXPECT_LT(Deviation(wrapper.WorkingTag(), stalled), kTolerance);
  EXPECT_EQ(KW_BCurve(NewBCurve({{0, 0, 0}, {1, 0, 0}})).Rebuild(kTolerance),
            StepResult::kNothingDone);
}

// Where the kernel cannot approximate a degenerate curve, the rebuild fits one itself through even
// samples. A circle whose first quarter has collapsed onto its chord meets the arc in a corner of
// 45 degrees there, which a smooth fit rounds off between its samples; a curve that only stands
// still at a point is fitted closely.
TEST_F(BCurveRepairs, RebuildOnlyWithAFitThatKeepsToTheCurve) {
  const double w = std::sqrt(0.5);
  Spline collapsedQuarter{.degree = 2,
                          .points = {{1, 0, 0},
                                     {1, 0, 0},
                                     {0, 1, 0},
                                     {-1, 1, 0},
                                     {-1, 0, 0},
                                     {-1, -1, 0},
                                     {0, -1, 0},
                                     {1, -1, 0},
                                     {1, 0, 0}},
                          .knots = {{0, 3}, {1, 2}, {2, 2}, {3, 2}, {4, 3}},
                          .weights = {1, w, 1, w, 1, w, 1, w, 1},
                          .closed = true};
  const Spline stalled{.points = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}, {4, 0, 0}},
                       .knots = {{0, 4}, {1, 1}, {2, 1}, {3, 4}}};
  for (const auto& [spline, fitted] : {std::pair{collapsedQuarter, false}, {stalled, true}}) {
    SCOPED_TRACE(spline.degree);
    const MX_BCURVE_t degenerate = NewSpline(spline);
    ASSERT_GT(CheckFaultCount(degenerate), 0);
    KW_BCurve wrapper(degenerate);
    Fail("MX_CURVE_make_approx", MX_ERROR_failed);
    const StepResult result = wrapper.Rebuild(1e-6);
    EXPECT_EQ(ClearFailures(), 1);
    EXPECT_EQ(result == StepResult::kChanged, fitted);
    if (result != StepResult::kChanged) {
      EXPECT_EQ(wrapper.WorkingTag(), degenerate);
      continue;
    }
    EXPECT_EQ(CheckFaultCount(wrapper.WorkingTag()), 0);
    EXPECT_LT(DenselyApart(wrapper.WorkingTag(), degenerate), 1e-6);
  }
}

TEST_F(BCurveRepairs, CutOutALoop) {
  const MX_BCURVE_t looped = NewBCurve(
      {{-4, 0, 0}, {-2, 0, 0}, {0, 0, 0}, {2, 1, 0}, {-1, 1, 0}, {1, 0, 0}, {3, 0, 0}, {5, 0, 0}});
  // Short spans, so that rounding the corner where the loop is cut off stays small.
  for (int i = 1; i < 400; ++i) ASSERT_OK(MX_BCURVE_add_knot(looped, i / 400.0));
  ASSERT_GT(CheckFaultCount(looped), 0);
  KW_BCurve wrapper(looped);
  EXPECT_EQ(wrapper.CureSelfIntersections(kTolerance), StepResult::kChanged);
  const MX_BCURVE_t cured = Committed(wrapper);
  EXPECT_EQ(CheckFaultCount(cured), 0);
  EXPECT_LT(Deviation(cured, looped), kTolerance);
}

TEST_F(BCurveRepairs, TrimASpikeAtAnEnd) {
  const MX_BCURVE_t spiked =
      NewBCurve({{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}, {1.0004, 0, 0}, {1.0002, 0, 0}});
  ASSERT_GT(CheckFaultCount(spiked), 0);
  KW_BCurve wrapper(spiked);
  EXPECT_EQ(wrapper.CureSelfIntersections(kTolerance), StepResult::kChanged);
  const MX_BCURVE_t cured = Committed(wrapper);
  EXPECT_EQ(CheckFaultCount(cured), 0);
  EXPECT_LT(Deviation(cured, spiked), kTolerance);
  EXPECT_EQ(KW_BCurve(NewBCurve({{0, 0, 0}, {1, 0, 0}})).CureSelfIntersections(kTolerance),
            StepResult::kNothingDone);
}

TEST_F(BCurveRepairs, NeverTakeAnUnmeasuredLengthForAShortOne) {
  // A hairpin in the middle, sharp enough to be a spike if either side of it were short.
  const MX_BCURVE_t hairpin = NewBCurve({{0, 0, 0}, {0.01, 0, 0}, {0.01, 1e-5, 0}, {0, 1e-5, 0}});
  KW_BCurve wrapper(hairpin);
  // The first measure of the search, and the one that would decide which end to cut.
  Fail("MX_CURVE_find_length", MX_ERROR_failed);
  Fail("MX_CURVE_find_length", MX_ERROR_failed, {.after = 2});
  EXPECT_FALSE(wrapper.TrimEndSpike(kTolerance));
  EXPECT_EQ(ClearFailures(), 1);
  EXPECT_EQ(wrapper.WorkingTag(), hairpin);
}

}  // namespace
}  // namespace mendrix

namespace mendrix {
namespace {

using namespace support;
using namespace testing_bcurves;
using OlderBCurveRepairs = OperationTest;

TEST_F(OlderBCurveRepairs, RefitPolylinesOnlyFromRelease36) {
  const Spline polyline{.degree = 1,
                        .points = {{0, 0, 0}, {1, 0, 0}, {2, 0.01, 0}},
                        .knots = {{0, 2}, {1, 1}, {2, 2}}};
  UseBehaviour(Release(35, 0, 0));
  KW_BCurve older(NewSpline(polyline));
  const MX_BCURVE_t original = older.WorkingTag();
  // The corner is cut as on a curve of higher degree, into smaller ones.
  EXPECT_EQ(older.SmoothG1DiscontinuitiesWithin(0.1, 1e-3), StepResult::kChanged);
  EXPECT_EQ(older.WorkingTag(), original);
  EXPECT_EQ(older.Cache()->Degree(), 1);
  EXPECT_LT(Deviation(Committed(older), original), 1e-3);
}

TEST_F(OlderBCurveRepairs, ApproximateOnlyWithTheKernelBeforeRelease27) {
  const MX_BCURVE_t kinked = NewCorneredCubic({{0, 0, 0}, {1, 0, 0}, {2, 0.01, 0}});
  for (const int version : {Release(26, 0, 0), kCurrentBehaviour}) {
    SCOPED_TRACE(version);
    UseBehaviour(version);
    KW_BCurve wrapper(kinked);
    const int approximations = CallCount("MX_CURVE_make_approx");
    ASSERT_TRUE(wrapper.ApproximateAndReplace(1e-3));
    EXPECT_EQ(CallCount("MX_CURVE_make_approx") - approximations,
              version == kCurrentBehaviour ? 0 : 1);
    EXPECT_EQ(CheckFaultCount(wrapper.WorkingTag()), 0);
    EXPECT_LT(Deviation(wrapper.WorkingTag(), kinked), 1e-3);
  }
}

TEST_F(OlderBCurveRepairs, SpareNoPeriodicCurveFromAnEndSpikeBeforeRelease37_1) {
  // A periodic loop with a spike: the spike search runs only under the older behaviour.
  for (const int version : {Release(37, 0, 0), kCurrentBehaviour}) {
    SCOPED_TRACE(version);
    UseBehaviour(version);
    KW_BCurve wrapper(NewCircle({0, 0, 0}, {0, 0, 1}, 1));
    const int searches = CallCount("MX_CURVE_find_min_radius");
    EXPECT_FALSE(wrapper.TrimEndSpike(1e-3));
    EXPECT_EQ(CallCount("MX_CURVE_find_min_radius") > searches, version != kCurrentBehaviour);
  }
}

}  // namespace
}  // namespace mendrix
