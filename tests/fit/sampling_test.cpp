/*
 * Exercises the sampling behind curve and surface fitting: chordal sampling of single curves and
 * chains, lines and cells in a surface's parameter space, the ordering of loose points, and a few
 * surface queries. Expected counts come from simple shapes whose answers can be worked out by
 * hand, such as unit circles, straight lines and a cylinder. The samplers write into lists passed
 * by reference, and the ChordalSampling fixture keeps these as members that successive calls in a
 * test reuse. Failures of the kernel's evaluator are injected with Fail and must be removed with
 * ClearFailures before the next step.
 */
#include <algorithm>
#include <numbers>

#include "core/fit/curve_alignment.h"
#include "core/fit/sampling/chordal_sampling.h"
#include "core/fit/sampling/sample_order.h"
#include "core/fit/sampling/uv_cells.h"
#include "core/fit/sampling/uv_line.h"
#include "core/fit/surface_queries.h"
#include "kernel/values/vector.h"
#include "support/builders.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"
#include "support/library/samples.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using testing::DoubleNear;
using testing::Each;
using testing::ElementsAre;
using testing::Le;
using testing::SizeIs;

constexpr double kPi = std::numbers::pi;
constexpr int kOldBehaviour = Release(28, 0, 0);

// Gives one length fewer than there are points. Starting at index 1 means that an empty list or a
// single point gives an empty result.
std::vector<double> Chords(const Points& points) {
  std::vector<double> chords;
  for (std::size_t i = 1; i < points.size(); ++i) {
    chords.push_back(mendrix::Distance(points[i - 1], points[i]));
  }
  return chords;
}

class ChordalSampling : public OperationTest {
 protected:
  const MX_CURVE_t line_ = NewLine(kOrigin, kX);
  const MX_CURVE_t circle_ = NewCircle(kOrigin, kZ, 1.0);
  Points points_;
  std::vector<double> deviations_, params_;
};

// On a half circle of radius 1, 32 equal chords stray from the arc by 1 - cos(pi/64), about
// 1.2e-3, which is over the tolerance. 64 chords stray by about 3.0e-4, hence 65 points and 64
// deviations. A budget of 0 must give the same answer as one that is too large to matter.
TEST_F(ChordalSampling, ListsStayInStepAndWithinTolerance) {
  for (const int budget : {0, 1000}) {
    // Only the parameters are emptied by hand; the size checks on the second pass also require the
    // call to restart the points and deviations instead of appending to them.
    params_.clear();
    ASSERT_TRUE(SampleCurveChordal(circle_, {0, kPi}, {1e-3}, {points_, &deviations_, &params_},
                                   {.thin = true, .maxSegments = budget}));
    EXPECT_THAT(points_, SizeIs(65));
    EXPECT_THAT(params_, SizeIs(65));
    EXPECT_TRUE(std::ranges::is_sorted(params_));
    EXPECT_THAT(deviations_, testing::AllOf(SizeIs(64), Each(Le(1e-3))));
    EXPECT_THAT(Chords(points_), Each(DoubleNear(2 * std::sin(kPi / 128), 1e-12)));
  }
  // An interval of no length is refused.
  EXPECT_FALSE(SampleCurveChordalPart(circle_, {1, 1}, {1e-3}, {points_}));
}

TEST_F(ChordalSampling, StraightPiecesIgnoreTheChordLimitAndThinAway) {
  // A chord limit of 0.01 would need 100 pieces on this unit length, yet a straight curve keeps
  // its 4 pieces. With thinning they collapse to the two ends, leaving one chord with no
  // deviation.
  ASSERT_TRUE(SampleCurveChordalPart(line_, {0, 1}, {1e-3, 0.01}, {points_}));
  EXPECT_THAT(points_, SizeIs(5));
  ASSERT_TRUE(SampleCurveChordalPart(line_, {0, 1}, {1e-3}, {points_, &deviations_}, true));
  EXPECT_THAT(Chords(points_), ElementsAre(1.0));
  EXPECT_THAT(deviations_, ElementsAre(0.0));
}

TEST_F(ChordalSampling, ClosedAndPointLikeCurvesDependOnTheBehaviour) {
  // A failed call gives -1, which keeps it apart from a call that succeeds but lists no points.
  const auto count = [&](MX_INTERVAL_t interval, int budget) {
    const bool sampled =
        SampleCurveChordal(circle_, interval, {1e-6}, {points_}, {.maxSegments = budget});
    return sampled ? std::ssize(points_) : -1;
  };
  // Ten segments round a closed curve have ten distinct points. The old behaviour lists eleven, as
  // for an open run.
  EXPECT_EQ(count({0, 2 * kPi}, 10), 10);
  EXPECT_EQ(count({0, 1e-9}, 10), 2);
  EXPECT_EQ(count({0, 1e-9}, 0), -1);
  // Holds for the calls that follow, so the checks of the current behaviour have to come first.
  UseBehaviour(kOldBehaviour);
  EXPECT_EQ(count({0, 2 * kPi}, 10), 11);
  EXPECT_EQ(count({0, 1e-9}, 10), 0);
  EXPECT_EQ(count({0, 1e-9}, 0), 1);
}

TEST_F(ChordalSampling, ChainsRunThroughBackwardCurvesAndEqualise) {
  const MX_CURVE_t back = NewLine({9, 0, 0}, kOrigin);
  // The second link has an empty interval and adds nothing. The third is run against its
  // direction, from parameter 8 at x = 1 to parameter 0 at x = 9, so it starts where the first
  // link ends.
  const ChainedCurve chain[] = {{line_, {0, 1}}, {circle_, {2, 2}}, {back, {0, 8}, false}};
  for (const int behaviour : {kOldBehaviour, kCurrentBehaviour}) {
    ASSERT_TRUE(SampleCurvesChordalForCompare(chain, {1e-3}, points_, behaviour));
    EXPECT_THAT(Chords(points_), ElementsAre(0.25, 0.25, 0.25, 0.25, 2, 2, 2, 2));
  }
  ASSERT_TRUE(SampleCurvesChordalForCompare(chain, {1e-3}, points_, kCurrentBehaviour, 0, true));
  // The chain is 9 long. Without equalising, its chords are four of 0.25 and four of 2; equalised,
  // they may not exceed 0.5, and a budget of 10 then limits them to 10 chords.
  EXPECT_THAT(Chords(points_), testing::AllOf(SizeIs(20), Each(Le(0.5))));
  ASSERT_TRUE(SampleCurvesChordalForCompare(chain, {1e-3}, points_, kCurrentBehaviour, 10, true));
  EXPECT_THAT(points_, SizeIs(11));
}

// The sense means something only for aligned curves: a reversed line is aligned with the opposite
// sense, while a perpendicular one gives false for both.
TEST_F(ChordalSampling, TangentsTellAlignmentAndSense) {
  const auto compare = [&](MX_CURVE_t other) {
    bool aligned = false, same = false;
    EXPECT_TRUE(CurveSamplesDeviation(line_, other, {-0.5, 0.5}, aligned, same));
    return std::pair(aligned, same);
  };
  EXPECT_EQ(compare(line_), std::pair(true, true));
  EXPECT_EQ(compare(NewLine(kX, kOrigin)), std::pair(true, false));
  EXPECT_EQ(compare(NewLine(kOrigin, kZ)), std::pair(false, false));
}

TEST_F(ChordalSampling, UVLinesAreRefinedByEachLimit) {
  const MX_SURF_t cylinder = NewCylinder(kOrigin, kZ, 1.0);
  const struct {
    UVLineLimits limits;
    int points;
  } cases[] = {{{1, 1, 10}, 6}, {{1e-3, 1, 10}, 81}, {{1, 0.1, 10}, 21}, {{1, 1, 0.5}, 11}};
  // The line starts as 5 divisions, and each limit that bites doubles them: 80, 20 and 10
  // segments. For the last row, five chords of 0.618 exceed 0.5 while ten of 0.313 do not.
  // Counting must agree with sampling, and its final argument of 0 sets no cap.
  for (const auto& [limits, expected] : cases) {
    std::vector<MX_UV_t> uvs;
    ASSERT_TRUE(SampleSurfUVLine(cylinder, {0, 0}, {kPi, 0}, limits, points_, 5, &uvs));
    EXPECT_THAT(points_, SizeIs(expected));
    EXPECT_TRUE(std::ranges::is_sorted(uvs, {}, &MX_UV_t::u));
    int count = 0;
    ASSERT_TRUE(CountSurfUVLineSamples(cylinder, {0, 0}, {kPi, 0}, limits, count, 0));
    EXPECT_EQ(count, expected);
  }
  int count = 0;
  // The cap counts segments, so 30 of them give 31 points, and reaching it still counts as
  // success.
  EXPECT_TRUE(CountSurfUVLineSamples(cylinder, {0, 0}, {kPi, 0}, {1e-6, 1, 10}, count, 30));
  EXPECT_EQ(count, 31);
  EXPECT_FALSE(SampleSurfUVLine(cylinder, {1, 1}, {1, 1}, {1, 1, 1}, points_, 4));

  // An evaluation that fails while dividing or while refining loses the line, never a part of it.
  for (const int passing : {2, 7}) {
    Fail("MX_SURF_eval", MX_ERROR_parameter_out_of_range, {.after = passing});
    EXPECT_FALSE(SampleSurfUVLine(cylinder, {0, 0}, {kPi, 0}, {1e-3, 1, 10}, points_, 5));
    EXPECT_THAT(points_, SizeIs(0));
    ClearFailures();
  }
}

// A region whose corner cell has its centre outside, so that the cell's point is found and
// evaluated only after the budget is reached: an evaluation failing there fails the sampling.
TEST_F(ChordalSampling, CellsPendingAtTheBudgetMustAllEvaluate) {
  // Of the centres of the unit square's four quarters, only (0.75, 0.75) lies outside this region,
  // whose edge is at height 0.375 where x is 0.75.
  const std::vector<MX_UV_t> corners{{0, 0}, {1, 0}, {0.6, 0.6}, {0, 1}};
  CellSampling sampling{.surf = NewPlane(kOrigin, kZ), .spacing = 1, .smallest = 10, .largest = 20};
  ASSERT_TRUE(Kdop2D::FromPoints(corners, sampling.region));
  ASSERT_TRUE(SampleUVCellsForFit(sampling, 1, points_));
  EXPECT_THAT(points_, SizeIs(4));
  // Emptied so that the three points counted below can only come from the failing call. Unlike the
  // line sampler, this one leaves the points it had found, so a caller must go by the return
  // value.
  points_.clear();
  Fail("MX_SURF_eval", MX_ERROR_parameter_out_of_range, {.after = 20, .times = kAlways});
  EXPECT_FALSE(SampleUVCellsForFit(sampling, 1, points_));
  EXPECT_THAT(points_, SizeIs(3));
  ClearFailures();
}

TEST(SampleOrder, ShuffledArcsComeBackInOrder) {
  constexpr int kCount = 101;
  const struct {
    double sweep;
    int behaviour, stride;
  } cases[] = {{kPi, kCurrentBehaviour, 37}, {6.2, kCurrentBehaviour, 37}, {2, kOldBehaviour, 1}};
  for (const auto& [sweep, behaviour, stride] : cases) {
    Points points;
    for (int i = 0; i < kCount; ++i) {
      // 37 shares no factor with 101, so the steps 0, 37, 74, 10 and so on visit each angle once.
      // A stride of 1 leaves the points in order.
      const double angle = sweep * (i * stride % kCount) / (kCount - 1);
      points.push_back({10 * std::cos(angle), 10 * std::sin(angle), 0});
    }
    std::vector<double> params;
    ASSERT_TRUE(FitBCurveToSamples(points, params, behaviour, 0.01));
    // Neighbours lie about 0.1 * sweep apart on the radius of 10, so an order that skips points
    // within the arc breaks this bound. The last parameter is close to the arc length, 10 * sweep.
    EXPECT_THAT(Chords(points), testing::AllOf(SizeIs(kCount - 1), Each(Le(0.14 * sweep))));
    EXPECT_TRUE(std::ranges::is_sorted(params));
    EXPECT_EQ(params.front(), 0.0);
    EXPECT_NEAR(params.back(), 10 * sweep, 0.4 * sweep);
    // Only the old behaviour is held to starting at the first point given; otherwise the order may
    // begin elsewhere.
    EXPECT_TRUE(behaviour != kOldBehaviour || points.front().x == 10.0);
  }
}

TEST(SampleOrder, RunsMergeAndSpikesArePulledIn) {
  Points points{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {5, 0, 0}};
  // Coincidence is judged by parameter, not by distance: the first three points are a unit apart
  // but their parameters lie within 3e-9. They merge into their means, (1, 0, 0) and 1e-9, which
  // is 4 away from the last point.
  std::vector<double> params{0, 0, 3e-9, 0.5};
  MergeCoincidentSamples(points, params);
  EXPECT_THAT(Chords(points), ElementsAre(DoubleNear(4, 1e-12)));
  EXPECT_THAT(params, ElementsAre(DoubleNear(1e-9, 1e-20), 0.5));

  // Averaging the spike with its two neighbours takes y from 3 to 1, 1/3 and 1/9. The angle at the
  // point is then 2 * atan(0.45), about 48 degrees and the first above the 45 asked for, so a
  // second call has nothing to move.
  points = {{0, 0, 0}, {0.05, 3, 0}, {0.1, 0, 0}};
  EXPECT_TRUE(SmoothSampleSpikes(points, kPi / 4));
  EXPECT_NEAR(points[1].y, 1.0 / 9, 1e-12);
  EXPECT_FALSE(SmoothSampleSpikes(points, kPi / 4));
}

using SurfaceQueries = OperationTest;

// A narrow strip along an arc, whose cross direction leans along the arc by `lean` radians.
MX_SURF_t LeaningStrip(double sweep, double lean) {
  std::vector<Points> rows(2);
  for (int i = 0; i <= 12; ++i) {
    const double angle = sweep * i / 12;
    rows[0].push_back({std::cos(angle), std::sin(angle), 0});
    // A lean of 0.1 shifts this row ten times as far along the arc as the 0.01 it rises, so the
    // cross lines meet the arc at roughly 6 degrees.
    rows[1].push_back({std::cos(angle + lean), std::sin(angle + lean), 0.01});
  }
  return NewBSurface(rows);
}

TEST_F(SurfaceQueries, TwistNeedsNarrowAnglesAndWideTurning) {
  const std::pair<MX_SURF_t, bool> cases[] = {{LeaningStrip(3, 0.1), true},
                                              {LeaningStrip(3, 0), false},
                                              {LeaningStrip(1, 0.1), false},
                                              {NewSphere(kOrigin, 1), false}};
  for (const auto& [surf, expected] : cases) {
    for (const bool byChords : {false, true}) {
      // Starts as the wrong answer, so a call that succeeds without setting it is caught.
      bool twisted = !expected;
      ASSERT_TRUE(SurfIsoAngleClass(surf, twisted, nullptr, byChords));
      EXPECT_EQ(twisted, expected);
    }
  }
}

TEST_F(SurfaceQueries, OnlyFlaggedSidesLeaveThePoles) {
  MX_UVBOX_t box{0, -kPi / 2, 1, kPi / 2};
  // The same box is both input and output. Only the high v bound may move, by between 1e-3 and
  // 2e-3.
  ASSERT_TRUE(ShrinkBoxAtDegenerateBounds(NewSphere(kOrigin, 1), box, 1e-3, {.vHigh = true}, box));
  EXPECT_THAT(box, testing::FieldsAre(0, -kPi / 2, 1, DoubleNear(kPi / 2 - 1.5e-3, 5e-4)));
}

TEST_F(SurfaceQueries, SenseOwnersAndFaceBoxes) {
  const MX_SURF_t floor = NewPlane(kOrigin, kZ);
  bool same = false;
  EXPECT_TRUE(SurfPointDeviationPair(NewPlane(kZ, kZ), floor, same) && same);
  // Opposed normals are not a failure: the call succeeds and reports them through the flag.
  EXPECT_TRUE(SurfPointDeviationPair(NewPlane(kZ, {0, 0, -1}), floor, same, &kX) && !same);

  const MX_SURF_t base = LeaningStrip(1, 0);
  const MX_SURF_t offset = NewOffset(base, 0.01);
  const MX_SURF_t top = SurfOf(Faces(Block(2, 4, 6))[1]);
  std::set<MX_SURF_t> offsets;
  // Both calls add to one set. The block's face has no offsets, which is still a success and
  // leaves the set with the single one made here.
  EXPECT_TRUE(OffsetSurfOwners(base, offsets) && OffsetSurfOwners(top, offsets));
  EXPECT_THAT(offsets, ElementsAre(offset));

  MX_VECTOR_t centre{};
  // A surface that carries no face has no box to measure.
  EXPECT_FALSE(SurfFacesBoxSize(floor, centre));
  ASSERT_TRUE(SurfFacesBoxSize(top, centre));
  EXPECT_LT(mendrix::Distance(centre, {1, 2, 6}), 1e-6);
}

}  // namespace
}  // namespace mendrix
