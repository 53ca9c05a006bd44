/*
 * Tests the helpers for periodic knots and repair levels by themselves, then the cache of a
 * B-surface's knots and control points, and last the wrapper that owns such a cache. The surface
 * tests start from Sheet or a variation of it, edit the cache, and compare its net, or a surface
 * created from it, with the original. Edits stay in the cache until a surface is created or
 * committed from it.
 */
#include <cmath>
#include <vector>

#include <gmock/gmock.h>

#include "core/kw/bsurf/kw_bsurf.h"
#include "core/kw/bsurf/periodic_knots.h"
#include "core/kw/bsurf/repair_level.h"
#include "support/geometry.h"
#include "support/kernel_test.h"
#include "support/library/operation_test.h"
#include "support/space.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using BSurfWrapper = OperationTest;

TEST(PeriodicKnots, FollowTheirPartnersAPeriodAway) {
  // An end knot that is off by 0.02 is moved into place, one off by 1e-12 is accepted as it
  // stands, and one off by 0.06 is refused with the knots untouched.
  const struct {
    std::vector<double> knots;
    bool consistent;
    bool changed;
    std::vector<double> after;
  } cases[] = {
      {{0, 1, 2, 3.02}, true, true, {0, 1, 2, 3}},
      {{0.02, 1, 2, 3}, true, true, {0, 1, 2, 3}},
      {{0, 1, 2, 3 + 1e-12}, true, false, {0, 1, 2, 3 + 1e-12}},
      {{0, 1, 2, 3.06}, false, false, {0, 1, 2, 3.06}},
  };
  // Taken by value, because the call changes the knots in place and the table is const.
  for (auto [knots, consistent, changed, after] : cases) {
    SCOPED_TRACE(knots.back());
    const std::vector<int> multiplicities(knots.size(), 1);
    // Starts as the opposite of the expected answer, so a call that leaves the flag unset fails
    // the test.
    bool moved = !changed;
    EXPECT_EQ(MakePeriodicKnotsConsistent(1, 4, knots.data(), multiplicities.data(), moved),
              consistent);
    EXPECT_EQ(moved, changed);
    EXPECT_THAT(knots, ElementsAreArray(after));
  }
}

TEST(RepairLevels, TendToTheLowestLevelThatPasses) {
  // Plays a repair that succeeds from `lowestPassing` upwards and records each level tried,
  // including a level that is tried again.
  const auto tried = [](int lowestPassing) {
    std::vector<int> levels;
    RepairLevelSearch search;
    do {
      levels.push_back(search.level);
      search.accepted = search.level >= lowestPassing;
    } while (NextRepairLevel(search));
    EXPECT_TRUE(search.accepted);
    return levels;
  };
  EXPECT_THAT(tried(1), ElementsAre(1));
  // A pass at 34 narrows to 12, which passes too and ends the search.
  EXPECT_THAT(tried(10), ElementsAre(1, 34, 12));
  // A failure after a pass goes back to the level that passed.
  EXPECT_THAT(tried(20), ElementsAre(1, 34, 12, 34));
  // The steps shrink from 33 to 22 to 15: 34 fails, 56 passes, and 41 still passes.
  EXPECT_THAT(tried(40), ElementsAre(1, 34, 56, 41));

  RepairLevelSearch never;
  int count = 0;
  do {
    never.accepted = false;
    // The cap on the count keeps a search that never ends from hanging the test; one without any
    // success must stop at level 100.
    ++count;
  } while (NextRepairLevel(never) && count < 200);
  EXPECT_LT(count, 200);
  EXPECT_EQ(never.level, 100);
}

// A gently waved bicubic sheet with points 0.01 apart. Both counts must be at least 4, the fewest
// a cubic can have.
BSurfData Sheet(int rows, int columns) {
  BSurfData data{3, 3};
  for (int i = 0; i < rows; ++i) {
    data.vertices.emplace_back();
    for (int j = 0; j < columns; ++j) {
      data.vertices.back().push_back({0.01 * i, 0.01 * j, 0.003 * std::cos(i + 0.7 * j)});
    }
  }
  const auto knots = [](int count) {
    std::vector<double> values(4, 0.0);
    // Spaces the inner knots evenly between the clamped ends: a count of 5 gives the single inner
    // knot 1/2, and 4 gives none.
    for (int k = 1; k < count - 3; ++k) values.push_back(static_cast<double>(k) / (count - 3));
    values.insert(values.end(), 4, 1.0);
    return values;
  };
  data.uKnots = knots(rows);
  data.vKnots = knots(columns);
  return data;
}

TEST_F(BSurfWrapper, InsertsKnotsWithoutChangingTheShape) {
  const MX_SURF_t surf = NewBSurfOf(Sheet(5, 6));
  BSurfCache cache(surf);
  cache.InsertUKnot(0.3, 2);
  cache.InsertVKnot(0.7, 1);
  // Each added multiplicity brings one row or column: 5 + 2 rows and 6 + 1 columns.
  EXPECT_EQ(cache.RowCount(), 7);
  EXPECT_EQ(cache.ColumnCount(), 7);
  const MX_SURF_t refined = cache.CreateBSurf();
  ASSERT_NE(refined, 0);
  EXPECT_LT(GreatestGap(surf, refined), 1e-12);

  // The crease row of the knot of full multiplicity goes, and one multiplicity with it.
  cache.InsertUKnot(0.3, 3);
  const ControlPointArray crease = cache.net[4];
  EXPECT_TRUE(cache.RemoveUKnotRow(0.3));
  EXPECT_EQ(cache.RowCount(), 7);
  EXPECT_NE(cache.net[4], crease);
  // Refused now that 0.3 is down to multiplicity 2; 0.55 is refused as it is no knot at all.
  EXPECT_FALSE(cache.RemoveUKnotRow(0.3));
  EXPECT_FALSE(cache.RemoveVKnotColumn(0.55));
}

// A crease at u = 2/15 is rounded off between new knots at a share of the neighbouring spans that
// falls with the level: about a tenth at level 1, about 0.3% at level 34.
TEST_F(BSurfWrapper, RoundsACreaseOffWithinABandSetByTheLevel) {
  BSurfData data = Sheet(7, 4);
  for (int i = 4; i < 7; ++i) {
    // Rows past the crease climb evenly instead of following the wave, so the surface turns at the
    // crease.
    for (auto& vertex : data.vertices[i]) vertex.z = 0.003 * std::cos(3) + 0.001 * (i - 3);
  }
  constexpr double kCrease = 2.0 / 15;
  // Multiplicity 3 on a cubic lets the tangent break there. The 11 knots match 7 rows plus 4.
  data.uKnots = {0, 0, 0, 0, kCrease, kCrease, kCrease, 1, 1, 1, 1};
  const MX_SURF_t surf = NewBSurfOf(data);
  for (const int level : {1, 34}) {
    SCOPED_TRACE(level);
    BSurfCache cache(surf);
    ASSERT_EQ(cache.SmoothKinkAtKnot(ParamDirection::kU, kCrease, 1.0, level),
              KinkSmoothing::kSmoothed);
    // At level 1 the share is 0.1, which puts the new knots at 0.12 and 0.22 around 2/15. The
    // knots are compared exactly, and 1.0 - 0.9 is not quite 0.1 in doubles, so keep the
    // expression in this form.
    const double share = (1.0 / level) * (1.0 - 0.9);
    ASSERT_EQ(cache.uKnots.DistinctCount(), 5);
    EXPECT_EQ(cache.uKnots.knots[1].value, kCrease - share * kCrease);
    EXPECT_EQ(cache.uKnots.knots[2].multiplicity, 2);
    EXPECT_EQ(cache.uKnots.knots[3].value, kCrease + share * (1 - kCrease));
    // Multiplicities 4, 1, 2, 1 and 4 make 12 knots, hence 8 rows.
    EXPECT_EQ(cache.RowCount(), 8);
  }
}

TEST_F(BSurfWrapper, MeasureAndCollapseTheSidesOfTheNet) {
  BSurfData flat = Sheet(4, 5);
  for (auto& row : flat.vertices) {
    // Flattened so that the lengths are plain sums of 0.01 steps: 3 along a column, 4 along a row.
    for (auto& vertex : row) vertex.z = 0;
  }
  BSurfCache cache(NewBSurfOf(flat));
  EXPECT_NEAR(cache.SideLength(static_cast<int>(NetSide::kFirstColumn)), 0.03, 1e-15);
  EXPECT_NEAR(cache.SideLength(static_cast<int>(NetSide::kLastRow)), 0.04, 1e-15);
  // A number that names no side gives a huge length, which cannot pass for a collapsed side.
  EXPECT_EQ(cache.SideLength(7), 1e6);
  cache.CollapseSide(static_cast<int>(NetSide::kLastColumn));
  for (int i = 0; i < cache.RowCount(); ++i) EXPECT_EQ(cache.PointAt(i, 4), cache.PointAt(0, 4));
  EXPECT_EQ(cache.SideLength(static_cast<int>(NetSide::kLastColumn)), 0.0);
  // The column next to the collapsed one keeps its separate points.
  EXPECT_NE(cache.PointAt(1, 3), cache.PointAt(0, 3));
}

// A rational side that is already a pole, with weights that differ along it, stays as it was: the
// weights shape the surface beside the side, and each point keeps its own.
TEST_F(BSurfWrapper, CollapsesARationalSideKeepingItsWeights) {
  BSurfData pole = Sheet(4, 5);
  pole.vertices.front().assign(5, pole.vertices.front().front());
  pole.weights.assign(4, std::vector<double>(5, 1.0));
  pole.weights.front() = {1.0, 0.6, 1.4, 0.8, 1.0};
  const MX_SURF_t surf = NewBSurfOf(pole);
  BSurfCache cache(surf);
  cache.CollapseSide(static_cast<int>(NetSide::kFirstRow));
  for (int j = 0; j < cache.ColumnCount(); ++j) {
    EXPECT_EQ(cache.PointAt(0, j).w, pole.weights[0][j]);
    EXPECT_NEAR(space::Distance(cache.PointAt(0, j).Cartesian(true), pole.vertices[0][0]), 0,
                1e-15);
  }
  EXPECT_LT(GreatestGap(surf, cache.CreateBSurf()), 1e-12);
}

TEST_F(BSurfWrapper, LoadsItsCacheOnceAndCreatesFromAnyCache) {
  BSurfData data = Sheet(4, 4);
  const MX_SURF_t surf = NewBSurfOf(data);
  KW_BSurf wrapper(surf);
  ASSERT_TRUE(wrapper.LoadCache());
  wrapper.Cache()->PointAt(1, 1).z += 0.001;
  // A second load does nothing and returns false, so the edit above survives it.
  EXPECT_FALSE(wrapper.LoadCache());
  EXPECT_EQ(wrapper.Cache()->PointAt(1, 1).z, data.vertices[1][1].z + 0.001);

  BSurfCache weighted = *wrapper.Cache();
  weighted.PointAt(2, 2).w = 3.0;  // dropped: the cache is not rational
  const MX_SURF_t made = wrapper.CreateEntity(&weighted);
  ASSERT_NE(made, 0);
  EXPECT_TRUE(BSurfDataOf(made).weights.empty());
  // Creating a surface from a cache does not make it the wrapper's working surface.
  EXPECT_EQ(wrapper.WorkingTag(), surf);

  // Unlike LoadCache, this reads the surface again and discards the edit.
  EXPECT_TRUE(wrapper.RefreshData());
  EXPECT_EQ(wrapper.Cache()->PointAt(1, 1).z, data.vertices[1][1].z);

  KW_BSurf refused(0);
  // Without a surface the load still reports true, but leaves an empty cache; only the refresh
  // reports failure.
  EXPECT_TRUE(refused.LoadCache());
  EXPECT_EQ(refused.Cache()->RowCount(), 0);
  EXPECT_EQ(refused.Cache()->uKnots.degree, 0u);
  EXPECT_FALSE(refused.RefreshData());
  KW_BSurf empty(surf);
  // Nothing was loaded into this wrapper, so there is no cache to create from.
  EXPECT_EQ(empty.CreateEntity(), 0);
}

TEST_F(BSurfWrapper, KeepsARebuiltSurfaceOnlyWhenAsked) {
  const MX_SURF_t surf = NewBSurfOf(Sheet(4, 4));
  MX_SURF_t kept = 0;
  MX_SURF_t dropped = 0;
  for (const bool keep : {true, false}) {
    // The wrapper must end with each pass: its destruction decides whether the committed surface
    // stays, and the checks come after the loop.
    KW_BSurf wrapper(surf);
    wrapper.LoadCache();
    ASSERT_TRUE(wrapper.Commit());
    wrapper.SetKeep(keep);
    (keep ? kept : dropped) = wrapper.WorkingTag();
  }
  EXPECT_TRUE(Exists(kept));
  EXPECT_FALSE(Exists(dropped));
  EXPECT_TRUE(Exists(surf));
}

}  // namespace
}  // namespace mendrix
