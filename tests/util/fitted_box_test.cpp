// What rests on boxes fitted to points.
#include <cmath>
#include <set>

#include "core/util/bounds/non_aligned_box.h"
#include "core/util/geometry/segments.h"
#include "core/util/geometry/spheres.h"
#include "core/util/polyline/point_cloud.h"
#include "core/util/polyline/polyline.h"
#include "core/util/polyline/polyline_clash.h"
#include "support/library/operation_test.h"
#include "support/library/samples.h"

namespace mendrix {
namespace {

using FittedBox = support::OperationTest;

// The walk starts at the origin, so it has one point even for a count of 0; each later point is a
// small step from the one before, which keeps its segments short.
Points RandomWalk(Random& random, std::size_t count) {
  Points walk{kOrigin};
  while (walk.size() < count) walk.push_back(walk.back() + random.Point(0.2));
  return walk;
}

TEST_F(FittedBox, SplitsPointsIntoBoxesThatHoldThem) {
  Random random;
  const Points points = RandomWalk(random, 50);
  const VHL_NonAlignedBox box(points);
  VHL_NonAlignedBox lower;
  VHL_NonAlignedBox upper;
  Points below;
  Points above;
  ASSERT_TRUE(box.SplitPoints(0, points, 0, 0.5, lower, upper, &below, &above));
  EXPECT_EQ(below.size() + above.size(), points.size());
  EXPECT_TRUE(lower.ContainsPoints(0, below, 1e-12));
  EXPECT_TRUE(upper.ContainsPoints(0, above, 1e-12));
  // The points in below already lie on one side of this cut, so splitting them again fails, and
  // lower ends with zero extents instead of those of the first split.
  EXPECT_FALSE(box.SplitPoints(0, below, 0, 0.5, lower, upper));
  EXPECT_THAT(lower.halfExtents, testing::Each(0.0));
}

TEST_F(FittedBox, CentresASphereAroundBalls) {
  const Points points{kOrigin, 4.0 * kX};
  const std::vector radii{1.0, 3.0};
  MX_VECTOR_t centre{};
  double radius = 0;
  ASSERT_TRUE(BoundingSphereOfPoints(points, centre, radius, &radii));
  // Along x the balls span -1 to 1 and 1 to 7, so the sphere spans -1 to 7: centre 3, radius 4.
  EXPECT_THAT(centre, IsAt(3.0 * kX, 1e-9));
  EXPECT_NEAR(radius, 4, 1e-9);
  EXPECT_FALSE(BoundingSphereOfPoints({}, centre, radius));
}

TEST_F(FittedBox, FindsEveryCloseSegmentPairAndFewOthers) {
  Random random;
  const Points a = RandomWalk(random, 40);
  const Points b = RandomWalk(random, 27);
  bool mayClash = false;
  Ids onA;
  Ids onB;
  ASSERT_TRUE(CompareBoxedPointSets(a, b, 0.1, mayClash, &onA, &onB));
  EXPECT_TRUE(mayClash);
  std::set<std::pair<int, int>> found;
  for (std::size_t i = 0; i < onA.size(); ++i) found.emplace(onA[i], onB.at(i));
  for (int i = 0; i < 39; ++i) {
    for (int j = 0; j < 26; ++j) {
      const double distance =
          SegmentSegmentDistance(BoxFromCorners(a[i], a[i + 1]), BoxFromCorners(b[j], b[j + 1]));
      // Pairs between 0.1 and 0.2 apart may be reported or not, since comparing boxes can let
      // through pairs slightly beyond the limit.
      if (distance < 0.1 || distance > 0.2) {
        EXPECT_EQ(found.contains({i, j}), distance < 0.1);
      }
    }
  }
  // A single point forms no segment, so there is nothing to compare.
  EXPECT_FALSE(CompareBoxedPointSets(a, {kX}, 0.1, mayClash));
}

TEST_F(FittedBox, OrdersAShuffledArc) {
  Points cloud;
  for (int i = 0; i < 200; ++i) {
    // 77 and 200 share no factor, so i * 77 % 200 takes each value from 0 to 199 once, in shuffled
    // order.
    const double angle = 0.015 * (i * 77 % 200);
    cloud.push_back({std::cos(angle), std::sin(angle), 0});
  }
  Points polyline;
  PointGroups groups;
  ASSERT_TRUE(FitPolylineToPoints(cloud, &polyline, &groups, 0.05));
  EXPECT_LT(PolylineDeviation(polyline, cloud), 0.02);
  Points ordered;
  for (const Points& group : groups) ordered.insert(ordered.end(), group.begin(), group.end());
  // The 199 chords fall short of the arc by about 3e-5 in total, while one misplaced point would
  // add far more than the tolerance.
  EXPECT_NEAR(PolylineLength(ordered), 0.015 * 199, 1e-4);
  EXPECT_FALSE(FitPolylineToPoints({}, &polyline, nullptr, 0.05));
}

}  // namespace
}  // namespace mendrix
