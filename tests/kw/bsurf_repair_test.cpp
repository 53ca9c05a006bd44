/*
 * Builds small spline surfaces, sound or with a chosen flaw, and checks how KW_BSurf repairs them,
 * leaves them or refuses them. The helpers make plain BSurfData, which a test may alter before
 * NewBSurfOf turns it into a kernel surface; a wrapper is then made on that surface and a repair
 * step is called. The step's StepResult tells what was done, and the outcome is read through
 * WorkingTag, in several tests only after Commit has turned the cached data into a surface. It is
 * then judged by its faults, its flags and its distance from the untouched input. Tests that
 * switch behaviour call UseBehaviour before they make the wrapper.
 */
#include <cmath>
#include <numbers>
#include <vector>

#include <gmock/gmock.h>

#include <vormel/bspline.h>
#include <vormel/faults.h>

#include "core/fit/surface_deviation.h"
#include "core/kw/bsurf/kw_bsurf.h"
#include "core/kw/heal_wrapped_geom.h"
#include "kernel/common/bsurf.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/library/fault_count.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using BSurfRepair = OperationTest;

// The flaws below are sized against this limit: ends 3e-6 apart or a side 4e-6 long fall under it
// and can be moved, while a gap of 0.3 radians in the tube leaves its ends about 3e-3 apart, far
// over it.
constexpr double kTolerance = 1e-5;

// Knots for a clamped direction: degree + 1 zeros, the interior knots, degree + 1 ones. A caller
// that gives interior knots must give vertexCount - degree - 1 of them in rising order, as neither
// is checked; given none, they are spaced evenly. Five vertices of degree 3 get the one interior
// knot 1/2, nine knots in all; four vertices get none, which is a single Bezier span.
std::vector<double> ClampedKnots(int vertexCount, int degree, std::vector<double> interior = {}) {
  std::vector<double> knots(degree + 1, 0.0);
  if (interior.empty()) {
    for (int k = 1; k < vertexCount - degree; ++k) {
      interior.push_back(static_cast<double>(k) / (vertexCount - degree));
    }
  }
  knots.insert(knots.end(), interior.begin(), interior.end());
  knots.insert(knots.end(), degree + 1, 1.0);
  return knots;
}

// A gently curved bicubic patch, 5 by 5 vertices, 4 cm across.
BSurfData Patch() {
  BSurfData data;
  for (int i = 0; i < 5; ++i) {
    data.vertices.emplace_back();
    for (int j = 0; j < 5; ++j) {
      data.vertices.back().push_back({0.01 * i, 0.01 * j, 0.002 * std::sin(i + 0.5 * j)});
    }
  }
  data.uKnots = ClampedKnots(5, 3);
  data.vKnots = ClampedKnots(5, 3);
  return data;
}

// A tube round the z axis, closed in u: its first and last rows are the same circle of vertices.
// With a gap, it turns that much less than a whole turn, and is still flagged closed.
BSurfData Tube(double gap = 0.0) {
  // The nine rows stand an eighth of a turn apart when there is no gap. The legs of the net on
  // either side of the seam then meet at 45 degrees, so the tube is closed there but not smooth. A
  // gap of 0.3 leaves the last row a chord of about 0.01 * 0.3 = 3e-3 from the first.
  BSurfData data;
  constexpr int kRows = 9;
  for (int i = 0; i < kRows; ++i) {
    const double angle = (2 * std::numbers::pi - gap) * i / (kRows - 1);
    data.vertices.emplace_back();
    for (int j = 0; j < 4; ++j) {
      data.vertices.back().push_back({0.01 * std::cos(angle), 0.01 * std::sin(angle), 0.01 * j});
    }
  }
  data.uKnots = ClampedKnots(kRows, 3);
  data.vKnots = ClampedKnots(4, 3);
  data.uClosed = true;
  return data;
}

// The same surface with u and v exchanged.
BSurfData Transposed(const BSurfData& data) {
  // The two degrees come first in the aggregate and are given crosswise. The net must have at
  // least one row, since the first row sets the number of new rows, and the data must be without
  // weights, as these are not carried over.
  BSurfData transposed{data.vDegree, data.uDegree};
  transposed.vertices.assign(data.vertices.front().size(), {});
  for (std::size_t j = 0; j < transposed.vertices.size(); ++j) {
    for (const auto& row : data.vertices) transposed.vertices[j].push_back(row[j]);
  }
  transposed.uKnots = data.vKnots;
  transposed.vKnots = data.uKnots;
  transposed.uClosed = data.vClosed;
  transposed.vClosed = data.uClosed;
  transposed.uPeriodic = data.vPeriodic;
  transposed.vPeriodic = data.uPeriodic;
  return transposed;
}

// Lets a test describe its surface along u only and run it in both directions, so that the u and v
// branches of a repair are held to the same result.
MX_SURF_t InDirection(const BSurfData& alongU, ParamDirection direction) {
  return NewBSurfOf(direction == ParamDirection::kU ? alongU : Transposed(alongU));
}

// A sheet folded along u = 0.5 by the angle, where a knot of full multiplicity lies.
BSurfData Folded(double angle) {
  BSurfData data;
  // Row 3 lies on the fold itself, at along = 0. With the knot 0.5 repeated three times at degree
  // 3, the surface passes through that row, and rows 0 to 3 and 3 to 6 each make a flat half of
  // their own.
  for (int i = 0; i < 7; ++i) {
    const double along = 0.01 * (i - 3);
    const MX_VECTOR_t base = along <= 0
                                 ? MX_VECTOR_t{along, 0, 0}
                                 : MX_VECTOR_t{along * std::cos(angle), 0, along * std::sin(angle)};
    data.vertices.emplace_back();
    for (int j = 0; j < 4; ++j) data.vertices.back().push_back({base.x, 0.01 * j, base.z});
  }
  data.uKnots = ClampedKnots(7, 3, {0.5, 0.5, 0.5});
  data.vKnots = ClampedKnots(4, 3);
  return data;
}

// A sheet folded along u = 0.5 by the angle, as above, whose span after the fold is a fifth of the
// one before it.
BSurfData FoldedBeforeShortSpan(double angle) {
  BSurfData data = Folded(angle);
  const std::vector<MX_VECTOR_t> last = data.vertices.back();
  std::vector<MX_VECTOR_t> beyond;
  for (const MX_VECTOR_t& point : last) {
    beyond.push_back({point.x + 0.01 * std::cos(angle), point.y, point.z + 0.01 * std::sin(angle)});
  }
  data.vertices.push_back(beyond);
  // The added row needs one more knot: 4 + 4 + 4 = 12 for eight rows of degree 3. The knot at 0.6
  // ends the short span, 0.1 long against the 0.5 before the fold.
  data.uKnots = ClampedKnots(8, 3, {0.5, 0.5, 0.5, 0.6});
  return data;
}

// Those in the direction; there must be none in the other.
std::vector<double> Creases(MX_BSURF_t bsurf, ParamDirection direction = ParamDirection::kU) {
  // Both lists come from one call. The checks are EXPECT and not ASSERT because the function
  // returns a value, so after a failure here the caller still gets its list and goes on.
  std::vector<double> u, v;
  EXPECT_EQ(ToMXApi::Common::FindBSurfG1Discontinuities(bsurf, u, v), 0);
  EXPECT_THAT(direction == ParamDirection::kU ? v : u, IsEmpty());
  return direction == ParamDirection::kU ? u : v;
}

// A tube whose seam is smooth though its knots are clamped there: the rows on either side of the
// seam lie on one straight line with it.
BSurfData SmoothSeamTube() {
  BSurfData data;
  constexpr int kRows = 9;
  constexpr double kRadius = 0.01;
  const double step = 2 * std::numbers::pi / (kRows - 1);
  for (int i = 0; i < kRows; ++i) {
    const double angle = step * i;
    MX_VECTOR_t point{kRadius * std::cos(angle), kRadius * std::sin(angle), 0};
    // Rows 1 and 7 are moved off the circle to (0.01, +0.00785) and (0.01, -0.00785), with the
    // seam at (0.01, 0) midway between them. As the first and last knot spans are equally long,
    // the tangents at the two ends agree in length as well as in direction.
    if (i == 1 || i == kRows - 2) point = {kRadius, (i == 1 ? 1 : -1) * kRadius * step, 0};
    data.vertices.emplace_back();
    for (int j = 0; j < 4; ++j) data.vertices.back().push_back({point.x, point.y, 0.01 * j});
  }
  data.uKnots = ClampedKnots(kRows, 3);
  data.vKnots = ClampedKnots(4, 3);
  data.uClosed = true;
  return data;
}

constexpr ParamDirection kDirections[] = {ParamDirection::kU, ParamDirection::kV};

TEST_F(BSurfRepair, RoundsOffACrease) {
  for (const ParamDirection direction : kDirections) {
    SCOPED_TRACE(static_cast<int>(direction));
    // The fold of 0.05 radians is under the limit of 0.1 passed below, so it counts as a crease
    // that may be rounded. The assertion that follows makes sure the kernel sees exactly that one
    // crease before the repair, or an empty list afterwards would prove nothing.
    const MX_SURF_t surf = InDirection(Folded(0.05), direction);
    ASSERT_THAT(Creases(surf, direction), ElementsAre(0.5));
    constexpr double kRounding = 1e-4;
    KW_BSurf wrapper(surf);
    ASSERT_EQ(wrapper.SmoothG1Discontinuities(0.1, kRounding), StepResult::kChanged);
    // The smoothed surface is looked at only after the commit; a step may leave its result in the
    // cache until then.
    ASSERT_TRUE(wrapper.Commit());
    EXPECT_THAT(Creases(wrapper.WorkingTag(), direction), IsEmpty());
    EXPECT_THAT(GeomFaultTokens(wrapper.WorkingTag()), IsEmpty());
    EXPECT_LT(GreatestGap(surf, wrapper.WorkingTag()), kRounding);
  }
}

// The rounding is measured on the crease itself as well as at the sides of the band about it, also
// where the spans on either side differ: it keeps within the tolerance there, or is not made.
TEST_F(BSurfRepair, KeepsTheRoundingOfACreaseBetweenUnequalSpansWithinTheTolerance) {
  for (const ParamDirection direction : kDirections) {
    SCOPED_TRACE(static_cast<int>(direction));
    const MX_SURF_t surf = InDirection(FoldedBeforeShortSpan(0.05), direction);
    ASSERT_THAT(Creases(surf, direction), ElementsAre(0.5));
    const bool inU = direction == ParamDirection::kU;
    // A box lists the low u and v, then the high u and v. It keeps the samples within 0.05 of the
    // crease at 0.5, where the rounding happens, so that a deviation in a narrow band is not
    // missed by a grid spread over the whole surface.
    const MX_UVBOX_t acrossCrease =
        inU ? MX_UVBOX_t{0.45, 0.0, 0.55, 1.0} : MX_UVBOX_t{0.0, 0.45, 1.0, 0.55};
    // The same crease is tried with a tolerance that a rounding can meet and with one that it
    // cannot. In the second case the step answers kDoneInPlace, the commit still succeeds, and the
    // crease must still be there.
    for (const auto& [tolerance, rounded] : {std::pair{1e-6, true}, std::pair{1e-7, false}}) {
      SCOPED_TRACE(tolerance);
      KW_BSurf wrapper(surf);
      ASSERT_EQ(wrapper.SmoothG1Discontinuities(0.1, tolerance),
                rounded ? StepResult::kChanged : StepResult::kDoneInPlace);
      ASSERT_TRUE(wrapper.Commit());
      EXPECT_EQ(Creases(wrapper.WorkingTag(), direction).empty(), rounded);
      EXPECT_LT(SurfGridDeviationFromGeom(wrapper.WorkingTag(), surf, inU ? 401 : 3, inU ? 3 : 401,
                                          &acrossCrease),
                tolerance);
    }
  }
}

TEST_F(BSurfRepair, HealsInTheFixedOrder) {
  // Three outcomes are told apart: a surface that was healed, one that needed nothing, and a
  // failure. The last two calls get the same sound patch and differ only in the third flag; with
  // it false, the answer is a heal failure instead of valid geometry.
  const MX_SURF_t creased = NewBSurfOf(Folded(0.05));
  KW_BSurf wrapper(creased);
  EXPECT_EQ(HealWrappedGeom(wrapper, true, true, true, 0.1, 1e-4), MND_ERROR_no_errors);
  EXPECT_THAT(Creases(wrapper.WorkingTag()), IsEmpty());
  EXPECT_LT(GreatestGap(creased, wrapper.WorkingTag()), 1e-4);

  KW_BSurf sound(NewBSurfOf(Patch()));
  EXPECT_EQ(HealWrappedGeom(sound, true, true, true, 0.1, 1e-4), MND_ERROR_valid_geom);
  KW_BSurf unclosed(NewBSurfOf(Patch()));
  EXPECT_EQ(HealWrappedGeom(unclosed, true, true, false, 0.1, 1e-4), MND_ERROR_geom_heal_failure);
}

TEST_F(BSurfRepair, LeavesACreaseSharperThanTheAngle) {
  const MX_SURF_t surf = NewBSurfOf(Folded(0.2));
  KW_BSurf wrapper(surf);
  // The fold of 0.2 is over the limit of 0.1. The result is kDoneInPlace even though the crease
  // stays, so a caller cannot take that value to mean that the surface is now smooth.
  EXPECT_EQ(wrapper.SmoothG1Discontinuities(0.1, 1e-4), StepResult::kDoneInPlace);
  ASSERT_TRUE(wrapper.Commit());
  EXPECT_THAT(Creases(wrapper.WorkingTag()), ElementsAre(0.5));
}

TEST_F(BSurfRepair, MakesASmoothSeamPeriodic) {
  for (const ParamDirection direction : kDirections) {
    SCOPED_TRACE(static_cast<int>(direction));
    const MX_SURF_t surf = InDirection(SmoothSeamTube(), direction);
    // Reads the flag from the kernel surface and not from the wrapper's cache, so the test sees
    // what was really built.
    const auto isPeriodic = [&](MX_SURF_t bsurf) {
      const BSurfData data = BSurfDataOf(bsurf);
      return direction == ParamDirection::kU ? data.uPeriodic : data.vPeriodic;
    };
    ASSERT_FALSE(isPeriodic(surf));
    ASSERT_THAT(GeomFaultTokens(surf), IsEmpty());
    KW_BSurf wrapper(surf);
    // The input has no faults, so it is the clamped seam alone that makes this step act. The new
    // surface can be read at once here, without a commit.
    ASSERT_EQ(wrapper.RepairWithIsoparams(kTolerance), StepResult::kChanged);
    EXPECT_TRUE(isPeriodic(wrapper.WorkingTag()));
    EXPECT_THAT(GeomFaultTokens(wrapper.WorkingTag()), IsEmpty());
    EXPECT_LT(GreatestGap(surf, wrapper.WorkingTag()), kTolerance);
  }
}

// The tube's seam is a crease: making it periodic rounds it off within a band that narrows with
// each try, and only a band close enough for the tolerance is accepted.
TEST_F(BSurfRepair, RoundsACreasedSeamOnlyWithinTheTolerance) {
  // The box straddles the seam and starts below the clamped range of 0 to 1. That has a meaning
  // once the surface is periodic: with a period of 1, u = -0.02 is the same place as u = 0.98.
  const MX_UVBOX_t nearSeam{-0.02, 0.0, 0.02, 1.0};
  for (const auto& [tolerance, rounded] : {std::pair{1e-5, true}, std::pair{1e-9, false}}) {
    SCOPED_TRACE(tolerance);
    const MX_SURF_t surf = NewBSurfOf(Tube());
    KW_BSurf wrapper(surf);
    if (!rounded) {
      // A failed try must leave no trace: the wrapper still holds the original surface, and the
      // periodic flag is not left set in the cache.
      EXPECT_EQ(wrapper.RepairWithIsoparams(tolerance), StepResult::kFailed);
      EXPECT_EQ(wrapper.WorkingTag(), surf);
      EXPECT_FALSE(wrapper.Cache()->uPeriodic);
      continue;
    }
    ASSERT_EQ(wrapper.RepairWithIsoparams(tolerance), StepResult::kChanged);
    EXPECT_TRUE(BSurfDataOf(wrapper.WorkingTag()).uPeriodic);
    EXPECT_LT(SurfGridDeviationFromGeom(wrapper.WorkingTag(), surf, 801, 3, &nearSeam), tolerance);
  }
}

TEST_F(BSurfRepair, LeavesASeamWhoseSidesAreApart) {
  const MX_SURF_t surf = NewBSurfOf(Tube(0.3));
  KW_BSurf wrapper(surf);
  // The sides are about 3e-3 apart, hundreds of times the tolerance. Unlike a seam that was tried
  // and could not be rounded closely enough, this is reported as kNothingDone and not as kFailed.
  EXPECT_EQ(wrapper.RepairWithIsoparams(kTolerance), StepResult::kNothingDone);
  EXPECT_EQ(wrapper.WorkingTag(), surf);
  EXPECT_FALSE(wrapper.Cache()->uPeriodic);
}

TEST_F(BSurfRepair, MarksAnUnclampedClosedDirectionPeriodic) {
  BSurfData data;
  {
    KW_BSurf periodic(NewBSurfOf(SmoothSeamTube()));
    ASSERT_EQ(periodic.RepairWithIsoparams(kTolerance), StepResult::kChanged);
    data = BSurfDataOf(periodic.WorkingTag());
  }
  // Only the flag is taken away; the vertices and the unclamped knots stay those of a periodic
  // surface. The repair therefore has nothing to move, which is why the deviation below is held to
  // 1e-12 and not to the tolerance.
  data.uPeriodic = false;
  const MX_SURF_t unmarked = NewBSurfOf(data);
  KW_BSurf wrapper(unmarked);
  ASSERT_EQ(wrapper.RepairWithIsoparams(kTolerance), StepResult::kChanged);
  // The periodic data are in the cache alone, until the commit makes the surface.
  EXPECT_EQ(wrapper.WorkingTag(), 0);
  ASSERT_TRUE(wrapper.Commit());
  EXPECT_TRUE(BSurfDataOf(wrapper.WorkingTag()).uPeriodic);
  EXPECT_THAT(GeomFaultTokens(wrapper.WorkingTag()), IsEmpty());
  EXPECT_LT(GreatestGap(unmarked, wrapper.WorkingTag()), 1e-12);
}

TEST_F(BSurfRepair, SkipsCreasesThatEndAtAPole) {
  BSurfData data = Patch();
  // Gives the side v = 0 a single point, so that each line of constant u ends there.
  for (auto& row : data.vertices) row.front() = {0.02, 0, 0};
  const MX_SURF_t pole = NewBSurfOf(data);
  const PeriodicUVBox box = SurfUVBoxWithPeriodicity(pole);
  // Of the two lines of constant u, the one at 0.02, near the end of the range, is refused and the
  // one at 0.5 is accepted, although both reach the pole. A line of constant v at 0.02 runs past
  // the pole and not into it, and is accepted as well.
  EXPECT_FALSE(KW_BSurf::IsDiscontinuityRepairable(pole, ParamDirection::kU, 0.02, box));
  EXPECT_TRUE(KW_BSurf::IsDiscontinuityRepairable(pole, ParamDirection::kU, 0.5, box));
  EXPECT_TRUE(KW_BSurf::IsDiscontinuityRepairable(pole, ParamDirection::kV, 0.02, box));
}

TEST_F(BSurfRepair, MakesPeriodicKnotsRepeat) {
  BSurfData data;
  {
    KW_BSurf periodic(NewBSurfOf(SmoothSeamTube()));
    ASSERT_EQ(periodic.RepairWithIsoparams(kTolerance), StepResult::kChanged);
    data = BSurfDataOf(periodic.WorkingTag());
  }
  // Built from the data before they are damaged, so that the repaired knots can be compared with
  // those the kernel gives back for a good surface. The comparison is exact.
  const MX_SURF_t sound = NewBSurfOf(data);
  // The last knot, of multiplicity 2 beyond the range, slips off its partner a period before it.
  ASSERT_EQ(data.uKnots.end()[-1], data.uKnots.end()[-2]);
  // Both copies move by the same amount, so the knots stay in order and the double knot stays
  // double. What breaks is only the rule that knots a period apart differ by exactly the period.
  data.uKnots.end()[-1] += 0.005;
  data.uKnots.end()[-2] += 0.005;
  const MX_SURF_t slipped = NewBSurfOf(data);
  ASSERT_THAT(GeomFaultTokens(slipped), Contains(MX_FAULT_corrupt));
  KW_BSurf wrapper(slipped);
  ASSERT_EQ(wrapper.Repair(kTolerance), StepResult::kChanged);
  ASSERT_TRUE(wrapper.Commit());
  EXPECT_THAT(GeomFaultTokens(wrapper.WorkingTag()), IsEmpty());
  EXPECT_EQ(BSurfDataOf(wrapper.WorkingTag()).uKnots, BSurfDataOf(sound).uKnots);
  EXPECT_LT(GreatestGap(slipped, wrapper.WorkingTag()), kTolerance);
}

TEST_F(BSurfRepair, ClearsClosureThatTheNetDoesNotBearOut) {
  const MX_SURF_t open = NewBSurfOf(Tube(0.3));
  ASSERT_THAT(GeomFaultTokens(open), Contains(MX_FAULT_corrupt));
  KW_BSurf wrapper(open);
  // The ends are too far apart to be joined, so the repair gives up the flag and does not pull the
  // rows together.
  ASSERT_EQ(wrapper.Repair(kTolerance), StepResult::kChanged);
  ASSERT_TRUE(wrapper.Commit());
  EXPECT_THAT(GeomFaultTokens(wrapper.WorkingTag()), IsEmpty());
  EXPECT_FALSE(BSurfDataOf(wrapper.WorkingTag()).uClosed);
}

TEST_F(BSurfRepair, RaisesWeightsThatAreNotPositive) {
  BSurfData zero = Patch();
  zero.weights.assign(5, std::vector<double>(5, 1.0));
  // One zero among ones still leaves a positive denominator over the patch. In the other case all
  // weights are -2, and turning every sign cancels between numerator and denominator.
  zero.weights[2][2] = 0.0;
  BSurfData negative = Patch();
  negative.weights.assign(5, std::vector<double>(5, -2.0));
  for (const auto& [name, data] : {std::pair{"zero", zero}, std::pair{"negative", negative}}) {
    SCOPED_TRACE(name);
    const MX_SURF_t surf = NewBSurfOf(data);
    ASSERT_THAT(GeomFaultTokens(surf), Contains(MX_FAULT_corrupt));
    // Before 33.1.8 the weights were left as they were.
    UseBehaviour(Release(33, 1, 0));
    KW_BSurf early(surf);
    EXPECT_EQ(early.Repair(kTolerance), StepResult::kNothingDone);
    UseBehaviour(kCurrentBehaviour);
    KW_BSurf wrapper(surf);
    ASSERT_EQ(wrapper.Repair(kTolerance), StepResult::kChanged);
    ASSERT_TRUE(wrapper.Commit());
    EXPECT_THAT(GeomFaultTokens(wrapper.WorkingTag()), IsEmpty());
    // Knot insertion and negation leave the shape exactly as it was.
    EXPECT_LT(GreatestGap(surf, wrapper.WorkingTag()), 1e-9);
    const BSurfData repaired = BSurfDataOf(wrapper.WorkingTag());
    for (const auto& row : repaired.weights) {
      for (const double weight : row) EXPECT_GT(weight, 0.0);
    }
  }
}

TEST_F(BSurfRepair, MovesNearlyMeetingEndsOntoTheSeam) {
  BSurfData data = Tube();
  for (auto& vertex : data.vertices.back()) vertex.y += 3e-6;
  const MX_SURF_t surf = NewBSurfOf(data);
  ASSERT_THAT(GeomFaultTokens(surf), Contains(MX_FAULT_corrupt));
  KW_BSurf wrapper(surf);
  // The last row was lifted by 3e-6, under the tolerance, so the ends are moved together and the
  // direction stays closed. The check at the end asks for equal y values and not just near ones,
  // as the two rows must be one and the same.
  ASSERT_EQ(wrapper.RepairEnds(0.0, kTolerance, false), StepResult::kChanged);
  EXPECT_THAT(GeomFaultTokens(wrapper.WorkingTag()), IsEmpty());
  EXPECT_LT(GreatestGap(surf, wrapper.WorkingTag()), kTolerance);
  const BSurfData repaired = BSurfDataOf(wrapper.WorkingTag());
  EXPECT_TRUE(repaired.uClosed);
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(repaired.vertices.front()[j].y, repaired.vertices.back()[j].y);
  }
}

TEST_F(BSurfRepair, MovedEndsOntoTheirMidpointsBefore30) {
  UseBehaviour(Release(29, 0, 0));
  BSurfData data = Tube();
  for (auto& vertex : data.vertices.back()) vertex.y += 3e-6;
  KW_BSurf wrapper(NewBSurfOf(data));
  ASSERT_EQ(wrapper.RepairEnds(0.0, kTolerance, false), StepResult::kChanged);
  const BSurfData repaired = BSurfDataOf(wrapper.WorkingTag());
  EXPECT_TRUE(repaired.uClosed);
  EXPECT_FALSE(repaired.uPeriodic);
  for (int j = 0; j < 4; ++j) {
    // The first row has y = 0 and the last 3e-6, so the midpoint is 1.5e-6. The margin of 1e-15
    // takes up the rounding in sin(2 pi), which is not exactly zero.
    EXPECT_NEAR(repaired.vertices.front()[j].y, 1.5e-6, 1e-15);
    EXPECT_EQ(repaired.vertices.back()[j].y, repaired.vertices.front()[j].y);
  }
}

TEST_F(BSurfRepair, ClearsTheClosureThatPeriodicityDoesNotBackFrom33_1_8) {
  for (const auto& [version, keepsU] :
       {std::pair{kCurrentBehaviour, true}, std::pair{Release(33, 1, 0), false}}) {
    SCOPED_TRACE(version);
    KW_BSurf wrapper(NewBSurfOf(Patch()));
    // The cache must be loaded before it is used. The reference is to the wrapper's own cache, so
    // the flags set through it are the ones the call sees, and its changes show here too.
    wrapper.LoadCache();
    BSurfCache& cache = *wrapper.Cache();
    // The patch is open both ways, so none of these flags is true of the net. In u the periodic
    // flag backs the closure and the current behaviour keeps both; in v the closed flag stands
    // alone and is cleared under either version.
    cache.uClosed = cache.uPeriodic = cache.vClosed = true;
    EXPECT_TRUE(wrapper.ClearUnsupportedClosure(version));
    EXPECT_EQ(cache.uClosed, keepsU);
    EXPECT_EQ(cache.uPeriodic, keepsU);
    EXPECT_FALSE(cache.vClosed);
    // The second call finds nothing more to clear, so the return value tells whether a flag was
    // changed.
    EXPECT_EQ(wrapper.ClearUnsupportedClosure(version), false);
  }
}

TEST_F(BSurfRepair, ExaminesAnUnflaggedDirectionOnlyWhenForced) {
  BSurfData data = Tube();
  // The ends still coincide and only the flag is missing. Without force the direction is passed
  // over; with force the meeting ends are found and the flag is set.
  data.uClosed = false;
  const MX_SURF_t surf = NewBSurfOf(data);
  KW_BSurf unforced(surf);
  EXPECT_EQ(unforced.RepairEnds(0.0, kTolerance, false), StepResult::kNothingDone);
  EXPECT_EQ(unforced.WorkingTag(), surf);
  KW_BSurf forced(surf);
  ASSERT_EQ(forced.RepairEnds(0.0, kTolerance, true), StepResult::kChanged);
  EXPECT_TRUE(BSurfDataOf(forced.WorkingTag()).uClosed);

  KW_BSurf closed(NewBSurfOf(Tube()));
  EXPECT_EQ(closed.RepairEnds(0.0, kTolerance, false), StepResult::kNothingDone);

  // A surface that is no B-surface gives no data, and nothing to examine even when forced.
  const MX_SURF_t plane = NewPlane({0, 0, 0}, {0, 0, 1});
  KW_BSurf unreadable(plane);
  EXPECT_EQ(unreadable.RepairEnds(0.0, kTolerance, true), StepResult::kNothingDone);
  EXPECT_EQ(unreadable.WorkingTag(), plane);
}

// Before 37.0.0 the verdict on v replaced that on u: a surface that only u newly closes, while v
// is closed already, was left as it was.
TEST_F(BSurfRepair, KeepsTheChangeOfUFrom37) {
  BSurfData data;
  for (int i = 0; i < 9; ++i) {
    const double around = std::numbers::pi * i / 4;
    data.vertices.emplace_back();
    for (int j = 0; j < 9; ++j) {
      const double across = std::numbers::pi * j / 4;
      const double radius = 0.03 + 0.01 * std::cos(across);
      data.vertices.back().push_back(
          {radius * std::cos(around), radius * std::sin(around), 0.01 * std::sin(across)});
    }
  }
  data.uKnots = ClampedKnots(9, 3);
  data.vKnots = ClampedKnots(9, 3);
  // A ring with radii 0.03 and 0.01 whose ends meet in both directions, with only v flagged. The
  // forced examination thus finds a change in u and none in v, the one order in which a verdict on
  // v can hide that on u.
  data.vClosed = true;
  for (const auto& [version, result] : {std::pair{Release(36, 0, 0), StepResult::kNothingDone},
                                        std::pair{kCurrentBehaviour, StepResult::kChanged}}) {
    SCOPED_TRACE(version);
    UseBehaviour(version);
    const MX_SURF_t surf = NewBSurfOf(data);
    KW_BSurf wrapper(surf);
    EXPECT_EQ(wrapper.RepairEnds(0.0, kTolerance, true), result);
    EXPECT_EQ(BSurfDataOf(wrapper.WorkingTag()).uClosed, result == StepResult::kChanged);
  }
}

TEST_F(BSurfRepair, OpensADirectionWhoseEndsAreApart) {
  const BSurfData data = Tube(0.3);
  const MX_SURF_t surf = NewBSurfOf(data);
  ASSERT_THAT(GeomFaultTokens(surf), Contains(MX_FAULT_corrupt));
  KW_BSurf wrapper(surf);
  // Only the flag goes and the net stays as it was, hence the limit of 1e-12 on the deviation.
  ASSERT_EQ(wrapper.RepairEnds(0.0, kTolerance, false), StepResult::kChanged);
  EXPECT_THAT(GeomFaultTokens(wrapper.WorkingTag()), IsEmpty());
  EXPECT_FALSE(BSurfDataOf(wrapper.WorkingTag()).uClosed);
  EXPECT_LT(GreatestGap(surf, wrapper.WorkingTag()), 1e-12);
}

TEST_F(BSurfRepair, CollapsesASideThatHasNearlyShrunkToAPoint) {
  BSurfData data = Patch();
  // The side u = 0 becomes a line of 4 * 1e-6 = 4e-6, shorter than the tolerance but not a point,
  // which the kernel reports as degenerate.
  for (int j = 0; j < 5; ++j) data.vertices[0][j] = {0, 1e-6 * j, 0};
  const MX_SURF_t surf = NewBSurfOf(data);
  ASSERT_THAT(GeomFaultTokens(surf), ElementsAre(MX_FAULT_degenerate));
  KW_BSurf wrapper(surf);
  ASSERT_EQ(wrapper.CureSelfIntersections(kTolerance), StepResult::kChanged);
  ASSERT_TRUE(wrapper.Commit());
  EXPECT_THAT(GeomFaultTokens(wrapper.WorkingTag()), IsEmpty());
  EXPECT_LT(GreatestGap(surf, wrapper.WorkingTag()), kTolerance);
  const BSurfData repaired = BSurfDataOf(wrapper.WorkingTag());
  // The side shrinks onto its first vertex, at y = 0, and not onto its centroid, which would be at
  // 2e-6.
  for (const MX_VECTOR_t& vertex : repaired.vertices.front()) EXPECT_EQ(vertex.y, 0.0);
}

TEST_F(BSurfRepair, CollapsesOnlyTheSidesOfOneDirection) {
  // The patch with sides 4e-10 long: its first row and last row, or its first row and column.
  BSurfData rows = Patch();
  BSurfData rowAndColumn = Patch();
  for (int k = 0; k < 5; ++k) {
    rows.vertices[0][k] = rowAndColumn.vertices[0][k] = {0, 1e-10 * k, 0};
    rows.vertices[4][k] = {0.04, 1e-10 * k, 0};
    rowAndColumn.vertices[k][0] = {1e-10 * k, 0, 0};
  }
  for (const auto& [data, rowsCollapse] : {std::pair{rows, true}, std::pair{rowAndColumn, false}}) {
    SCOPED_TRACE(rowsCollapse);
    KW_BSurf wrapper(NewBSurfOf(data));
    EXPECT_TRUE(wrapper.CollapseDegenerateSides(kTolerance));
    const BSurfCache& cache = *wrapper.Cache();
    // PointAt takes the row first. Two short rows are both collapsed. With one short row and one
    // short column neither is, as their ends still differ, yet the call returns true in both
    // cases, so its result alone does not say that a side was moved.
    EXPECT_EQ(cache.PointAt(0, 4) == cache.PointAt(0, 0), rowsCollapse);
    EXPECT_EQ(cache.PointAt(4, 4) == cache.PointAt(4, 0), rowsCollapse);
    EXPECT_NE(cache.PointAt(4, 0), cache.PointAt(0, 0));
  }

  // Coincident boundary curves close a direction that is not flagged closed.
  for (const ParamDirection direction : kDirections) {
    SCOPED_TRACE(static_cast<int>(direction));
    BSurfData open = Tube();
    open.uClosed = false;
    KW_BSurf wrapper(InDirection(open, direction));
    EXPECT_TRUE(wrapper.CollapseDegenerateSides(kTolerance));
    EXPECT_TRUE(wrapper.Cache()->IsClosed(direction));
  }
}

TEST_F(BSurfRepair, MergesTheControlPointsAtADegeneracy) {
  BSurfData polynomial = Patch();
  for (int j = 0; j < 5; ++j) polynomial.vertices[0][j] = {0, 1e-6 * j, 0};
  // A rational surface keeps its weights, and its points are merged where they lie.
  BSurfData rational = polynomial;
  rational.weights.assign(5, std::vector<double>(5, 1.0));
  // These weights are the same read from either end, so the weighted mean of the y values, (1.5 +
  // 2 + 4.5 + 8) * 1e-6 / 8, equals the plain mean of 2e-6, and one expected value serves both
  // surfaces.
  rational.weights[0] = {2.0, 1.5, 1.0, 1.5, 2.0};
  for (const auto& [name, data] :
       {std::pair{"polynomial", polynomial}, std::pair{"rational", rational}}) {
    SCOPED_TRACE(name);
    const MX_SURF_t surf = NewBSurfOf(data);
    ASSERT_THAT(GeomFaultTokens(surf), ElementsAre(MX_FAULT_degenerate));
    KW_BSurf wrapper(surf);
    ASSERT_EQ(wrapper.Rebuild(kTolerance), StepResult::kChanged);
    EXPECT_THAT(GeomFaultTokens(wrapper.WorkingTag()), IsEmpty());
    EXPECT_LT(GreatestGap(surf, wrapper.WorkingTag()), kTolerance);
    // Only the five points of the short side moved, onto their centroid.
    const BSurfData merged = BSurfDataOf(wrapper.WorkingTag());
    for (const MX_VECTOR_t& vertex : merged.vertices.front()) EXPECT_NEAR(vertex.y, 2e-6, 1e-15);
    EXPECT_EQ(merged.vertices[1][1].y, data.vertices[1][1].y);
    EXPECT_EQ(merged.weights, data.weights);
  }

  // An inner row moved onto its neighbour: the points at the degeneracy already coincide, so
  // merging them would move nothing, and the rebuild makes no surface.
  BSurfData collapsed = Patch();
  collapsed.vertices[2] = collapsed.vertices[1];
  const MX_SURF_t surf = NewBSurfOf(collapsed);
  ASSERT_THAT(GeomFaultTokens(surf), ElementsAre(MX_FAULT_degenerate));
  KW_BSurf wrapper(surf);
  EXPECT_EQ(wrapper.Rebuild(kTolerance), StepResult::kNothingDone);
  EXPECT_EQ(wrapper.WorkingTag(), surf);
}

}  // namespace
}  // namespace mendrix
