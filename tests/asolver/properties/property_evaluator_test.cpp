// Reading, comparing and snapping directions, axis lines and radii.

#include "core/asolver/properties/property_evaluator.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "asolver/properties/analytic_surfaces.h"
#include "core/util/boxtree/box_tree.h"
#include "core/util/relations/comparators.h"
#include "kernel/common/analytic.h"
#include "support/kernel_test.h"

namespace mendrix {
namespace {

using namespace mendrix::testing;
// At the default tolerances: 1e-4 in length, angle and radius.
class PropertyEvaluatorTest : public support::KernelTest {
 protected:
  // The old tolerances are copied before the body resets them to the defaults, around which the
  // distances in these tests are chosen. The destructor restores them.
  PropertyEvaluatorTest() : saved_(ThreadRelationTolerances()) { ThreadRelationTolerances() = {}; }
  ~PropertyEvaluatorTest() override { ThreadRelationTolerances() = saved_; }

 private:
  RelationTolerances saved_;
};
constexpr double kPi = std::numbers::pi;

TEST_F(PropertyEvaluatorTest, GivesTheRadiiOfATorusVirtualIdsAboveEveryTag) {
  const MX_SURF_t cylinder = Cylinder({0, 0, 0}, {0, 0, 1}, 3);
  const MX_SURF_t torus = Torus({0, 0, 0}, {0, 0, 1}, 10, 2);
  const MX_SURF_t horn = Torus({1, 0, 0}, {0, 0, 1}, 2, 2);
  ScaleEvaluator evaluator(0);
  std::vector<int> ids;
  ASSERT_TRUE(evaluator.Extract({cylinder, torus, horn}, ids));
  // The horn torus is created last and has the highest tag, so virtual ids start one above it. The
  // cylinder keeps its tag, the first torus takes three ids for 2, 12 and 8, and the horn takes
  // two for 2 and 4, its inner radius 2 - 2 being zero.
  const int first = horn + 1;
  EXPECT_EQ(evaluator.MaxEntity(), horn);
  EXPECT_EQ(ids, (std::vector<int>{cylinder, first, first + 1, first + 2, first + 3, first + 4}));
  EXPECT_TRUE(evaluator.IsVirtualId(first));
  EXPECT_FALSE(evaluator.IsVirtualId(cylinder));
  EXPECT_FALSE(evaluator.IsValidId(first + 1));
  int entity = 0, subIndex = -1;
  ASSERT_TRUE(evaluator.ResolveId(first + 1, entity, subIndex));
  EXPECT_EQ(entity, torus);
  EXPECT_EQ(subIndex, 1);
  std::vector<int> expanded;
  evaluator.ExpandId(torus, expanded);
  EXPECT_EQ(expanded, (std::vector<int>{first, first + 1, first + 2}));
  // A horn torus has no inner radius.
  evaluator.ExpandId(horn, expanded);
  EXPECT_EQ(expanded, (std::vector<int>{first + 3, first + 4}));
  // The five virtual ids end at first + 4, so first + 10 belongs to no surface and throws.
  EXPECT_THROW(evaluator.ResolveId(first + 10, entity, subIndex), std::out_of_range);

  // The values: 3; 2, 12, 8; 2, 4.
  EXPECT_EQ(evaluator.Compare(first + 3, first), PropertyMatch::kExact);
  EXPECT_EQ(evaluator.Compare(first + 1, first + 2), PropertyMatch::kDifferent);
  // A torus tag is not itself an id here, since its radii go by virtual ids, so the comparison
  // reports it as missing.
  EXPECT_EQ(evaluator.Compare(first + 4, torus), PropertyMatch::kMissing);
  BoxTree tree(0);
  evaluator.InsertIntoTree(tree);
  std::vector<int> all;
  tree.CollectItemIds(all);
  EXPECT_EQ(all.size(), 6u);
  evaluator.Reset();
  EXPECT_EQ(evaluator.MaxEntity(), 0);
  EXPECT_EQ(evaluator.Compare(cylinder, cylinder), PropertyMatch::kMissing);
}

TEST_F(PropertyEvaluatorTest, ReadsConesAndSpunSurfacesOnlyWhereTheReleaseDoes) {
  const MX_SURF_t cone = Cone({0, 0, 0}, {0, 0, 1}, 1, 0.3);
  std::array<double, 2> radii{};
  // The cone's radius is read at 150000 but not at 160000 or 0, so the reading stops somewhere
  // between those two releases.
  EXPECT_TRUE(ExtractScaleProperty(150000, cone, radii));
  EXPECT_EQ(radii[0], 1.0);
  EXPECT_FALSE(ExtractScaleProperty(0, cone, radii));
  EXPECT_FALSE(ExtractScaleProperty(160000, cone, radii));
  MX_VECTOR_t direction{}, point{};
  EXPECT_FALSE(ExtractLocationProperty(0, Plane({0, 0, 0}, {0, 0, 1}), direction, point));
  EXPECT_TRUE(ExtractNormalProperty(0, Plane({0, 0, 0}, {0, 0, 1}), direction));
  EXPECT_EQ(direction.z, 1.0);
  EXPECT_FALSE(ExtractNormalProperty(0, Sphere({0, 0, 0}, 1), direction));
}

TEST_F(PropertyEvaluatorTest, TakesTheAxisOfASweepFitForASurfaceWithoutOne) {
  const MX_SURF_t plain = Sphere({0, 0, 0}, 1);
  const MX_SURF_t swept = Sphere({2, 0, 0}, 1);
  const MX_SURF_t empty = Sphere({4, 0, 0}, 1);
  SweepFitMap fits;
  // Three cases: swept has a usable axis, empty has a record without one, and plain has no record.
  // The map goes in by address and is declared ahead of the evaluators, so it outlives them.
  fits[swept].kind = SweepAxisRecord::kAxis;
  fits[swept].axisPoint = {2, 0, 0};
  fits[swept].axisDirection = {0, 1, 0};
  fits[empty].kind = SweepAxisRecord::kEmpty;
  LocationEvaluator location(0);
  location.SetSweepFits(&fits);
  std::vector<int> ids;
  location.Extract({plain, swept, empty}, ids);
  EXPECT_EQ(ids, std::vector<int>{swept});
  NormalEvaluator normal(0);
  // ids still holds swept from the call before, so the empty result also shows that Extract
  // replaces the list.
  normal.Extract({plain, swept, empty}, ids);
  EXPECT_TRUE(ids.empty());
  normal.SetSweepFits(&fits);
  normal.Extract({plain, swept, empty}, ids);
  EXPECT_EQ(ids, std::vector<int>{swept});
  EXPECT_EQ(normal.GetDirection(swept).y, 1.0);
}

TEST_F(PropertyEvaluatorTest, ComparesAxisLinesByDirectionThenDistance) {
  const MX_SURF_t a = Cylinder({0, 0, 0}, {0, 0, 1}, 1);
  const MX_SURF_t coaxial = Cylinder({0, 0, 5}, {0, 0, 1}, 2);
  const MX_SURF_t near = Cylinder({5e-5, 0, 0}, {0, 0, 1}, 1);
  const MX_SURF_t tilted = Cylinder({0, 0, 0}, {1e-9, 0, 1}, 1);
  LocationEvaluator evaluator(0);
  std::vector<int> ids;
  evaluator.Extract({a, coaxial, near, tilted}, ids);
  // Position along the axis and radius play no part: cylinders 5 apart with radii 1 and 2 still
  // match exactly.
  EXPECT_EQ(evaluator.Compare(a, coaxial), PropertyMatch::kExact);
  EXPECT_EQ(evaluator.Compare(a, near), PropertyMatch::kNear);
  // The factor shrinks the tolerance from 1e-4 to 1e-5, which the 5e-5 gap between the lines
  // exceeds.
  EXPECT_EQ(evaluator.CompareScaled(a, near, 0.1), PropertyMatch::kDifferent);
  // Directions are held far tighter than positions: a tilt of about 1e-9 already counts as
  // different.
  EXPECT_EQ(evaluator.Compare(a, tilted), PropertyMatch::kDifferent);

  int moved = 0;
  ASSERT_TRUE(evaluator.SnapSurface(near, a, moved, nullptr, false));
  MX_CYL_form_t form{};
  ASSERT_OK(ToMXApi::Common::AskCyl(moved, form));
  EXPECT_NEAR(form.placement.location.x, 0.0, 1e-15);
  EXPECT_EQ(form.radius, 1.0);
  // Already on the line, or not parallel: nothing is made.
  EXPECT_FALSE(evaluator.SnapSurface(coaxial, a, moved, nullptr, false));
  EXPECT_FALSE(evaluator.SnapSurface(tilted, a, moved, nullptr, false));
  // moved held the new cylinder before, so a refused snap also resets the output to 0.
  EXPECT_EQ(moved, 0);
}

TEST_F(PropertyEvaluatorTest, KeysAxisLinesByTheirAnglesWithCopiesNearPi) {
  struct Case {
    MX_VECTOR_t direction;
    int keys;
  };
  const double s = 1 / std::sqrt(2.0);
  // Angles of pi and -pi mean the same direction but lie far apart in a box tree. A second key on
  // the other side lets a near search reach such an axis from both ends of the range.
  for (const auto& [direction, count] :
       {Case{{-1, 0, 0}, 2}, Case{{0, 0, -1}, 2}, Case{{-s, 0, -s}, 2}, Case{{0, 0, 1}, 1}}) {
    std::array<MX_VECTOR_t, 4> keys{};
    ASSERT_EQ(LocationEvaluator::AxisAngleKey({0, 0, 0}, direction, keys), count);
    for (int k = 1; k < count; ++k) EXPECT_EQ(keys[k].z, keys[0].z);
  }
  std::array<MX_VECTOR_t, 4> keys{};
  LocationEvaluator::AxisAngleKey({0, 0, 0}, {-1, 0, 0}, keys);
  EXPECT_DOUBLE_EQ(keys[0].x, kPi);
  EXPECT_DOUBLE_EQ(keys[1].x, -kPi);
  EXPECT_DOUBLE_EQ(keys[0].y, kPi / 2);

  // Two keys for the axis along -x, one for its reverse.
  const MX_SURF_t cylinder = Cylinder({0, 0, 0}, {-1, 0, 0}, 1);
  // Version 0 stores the reverse as well, 2 + 1 = 3 items, where 370000 gives two.
  for (const auto& [version, items] : {std::pair{370000, 2u}, std::pair{0, 3u}}) {
    LocationEvaluator evaluator(version);
    std::vector<int> ids;
    evaluator.Extract({cylinder}, ids);
    BoxTree tree(version);
    evaluator.InsertIntoTree(tree);
    std::vector<int> all;
    tree.CollectItemIds(all);
    EXPECT_EQ(all.size(), items) << version;
  }
}

TEST_F(PropertyEvaluatorTest, ComparesDirectionsAsLinesAndAtTheTargetAngle) {
  NormalEvaluator evaluator(0);
  int x = 0, minusX = 0, y = 0, nearX = 0;
  evaluator.AddDirection({1, 0, 0}, x);
  evaluator.AddDirection({-1, 0, 0}, minusX);
  evaluator.AddDirection({0, 1, 0}, y);
  evaluator.AddDirection({1, 1e-6, 0}, nearX);
  // With no surface extracted the highest tag is 0, so ids count up from 1.
  EXPECT_EQ(x, 1);
  EXPECT_EQ(nearX, 4);
  EXPECT_EQ(evaluator.Compare(x, minusX), PropertyMatch::kExact);
  EXPECT_EQ(evaluator.Compare(x, y), PropertyMatch::kDifferent);
  EXPECT_EQ(evaluator.Compare(x, nearX), PropertyMatch::kNear);
  EXPECT_EQ(evaluator.Compare(x, 9), PropertyMatch::kMissing);
  evaluator.SetTargetAngle(kPi / 2);
  // With a target of pi / 2 the comparison judges the deviation from a right angle, so x and y now
  // match exactly.
  EXPECT_EQ(evaluator.Compare(x, y), PropertyMatch::kExact);
  evaluator.Reset();
  EXPECT_EQ(evaluator.TargetAngle(), 0.0);
  EXPECT_EQ(evaluator.GetDirection(x).x, 0.0);
}

TEST_F(PropertyEvaluatorTest, SnapsAnExactDirectionOnlyWhenAskedAndNotTheSameBits) {
  const MX_SURF_t plane = Plane({0, 0, 1}, {0, 0, 1});
  const MX_SURF_t tilted = Plane({0, 0, 1}, {1e-5, 0, 1});
  NormalEvaluator evaluator(0);
  std::vector<int> ids;
  evaluator.Extract({plane, tilted}, ids);
  int same = 0, opposite = 0, almost = 0;
  // Added after Extract, so the new ids lie above the tags of both planes.
  evaluator.AddDirection({0, 0, 1}, same);
  evaluator.AddDirection({0, 0, -1}, opposite);
  evaluator.AddDirection({1e-13, 0, 1}, almost);
  int made = 0;
  // The last argument asks for exact matches to be snapped too. Identical components and a plain
  // reversal are refused even then, while the 1e-13 difference goes through once it is set.
  EXPECT_FALSE(evaluator.SnapSurface(plane, same, made, nullptr, true));
  EXPECT_FALSE(evaluator.SnapSurface(plane, opposite, made, nullptr, true));
  EXPECT_FALSE(evaluator.SnapSurface(plane, almost, made, nullptr, false));
  EXPECT_TRUE(evaluator.SnapSurface(plane, almost, made, nullptr, true));

  // The box's centre is ((-1 + 1) / 2, (-1 + 1) / 2, (0 + 2) / 2) = (0, 0, 1), which lies on the
  // tilted plane, so the turn leaves the height at 1.
  const MX_BOX_t box{-1, -1, 0, 1, 1, 2};
  ASSERT_TRUE(evaluator.SnapSurface(tilted, plane, made, &box, false));
  MX_PLANE_form_t form{};
  ASSERT_OK(ToMXApi::Common::AskPlane(made, form));
  EXPECT_EQ(form.placement.axis.z, 1.0);
  EXPECT_EQ(form.placement.axis.x, 0.0);
  // Turned about the box's centre, which the plane passes through.
  EXPECT_NEAR(form.placement.location.z, 1.0, 1e-12);
}

TEST_F(PropertyEvaluatorTest, SnapsTorusRadiiToTheirGroups) {
  const MX_SURF_t torus = Torus({0, 0, 0}, {0, 0, 1}, 10, 2);
  const MX_SURF_t outer = Cylinder({0, 0, 0}, {0, 0, 1}, 12.00005);
  const MX_SURF_t inner = Cylinder({0, 0, 0}, {0, 0, 1}, 8.00005);
  const MX_SURF_t cylinder = Cylinder({0, 0, 0}, {0, 0, 1}, 3.0001);
  const MX_SURF_t reference = Cylinder({0, 0, 0}, {0, 0, 1}, 3.00012);
  ScaleEvaluator evaluator(0);
  std::vector<int> ids;
  evaluator.Extract({torus, outer, inner, cylinder, reference}, ids);
  int made = 0;
  // Slots run minor, outer, inner, and the 0 leaves the minor radius at 2. The major radius
  // becomes the mean of the other two: (12.00005 + 8.00005) / 2 = 10.00005.
  ASSERT_TRUE(evaluator.SnapRadius(torus, {0, outer, inner}, made, nullptr));
  MX_TORUS_form_t form{};
  ASSERT_OK(ToMXApi::Common::AskTorus(made, form));
  EXPECT_EQ(form.minor_radius, 2.0);
  EXPECT_NEAR(form.major_radius, 10.00005, 1e-12);

  ASSERT_TRUE(evaluator.SnapRadius(cylinder, {reference}, made, nullptr));
  MX_CYL_form_t cyl{};
  ASSERT_OK(ToMXApi::Common::AskCyl(made, cyl));
  EXPECT_EQ(cyl.radius, 3.00012);
  // A virtual id, or two references: refused.
  EXPECT_FALSE(evaluator.SnapRadius(ids[0], {reference}, made, nullptr));
  EXPECT_FALSE(evaluator.SnapRadius(cylinder, {reference, outer}, made, nullptr));
  EXPECT_EQ(made, 0);
}

}  // namespace
}  // namespace mendrix
