// Whether two surfaces of one class are the same surface, by their data or over a box.

#include "core/asolver/relations/neighbours/neighbour_passes.h"

#include <optional>

#include <gtest/gtest.h>

#include "asolver/relations/relation_cases.h"
#include "kernel/values/vector.h"
#include "support/geometry.h"
#include "support/kernel_test.h"

namespace mendrix {
namespace {

using namespace relation_cases;
using support::NewCone, support::NewCylinder, support::NewPlane, support::NewSphere,
    support::NewTorus;
using Vector = MX_VECTOR_t;

using NeighbourPasses = RelationTest;

constexpr Vector kZ{0, 0, 1};

struct Outcome {
  bool related;
  bool exact;
  std::optional<bool> opposed = std::nullopt;  // only where the case shows it
};

struct PairCase {
  const char* name;
  MX_SURF_t first, second;
  Outcome expected;
  const MX_BOX_t* box = nullptr;
  int version = 0;
};

TEST_F(NeighbourPasses, SurfacesOfOneClassAreTheSameWithinTheTolerances) {
  // Around the line where two cylinders of radii 1 and 1.001 touch inside.
  constexpr MX_BOX_t kAtTouch{0.995, -0.005, -0.005, 1.005, 0.005, 0.005};
  constexpr MX_BOX_t kBlock{-1, -1, -1, 1, 1, 1};
  const MX_SURF_t inner = NewCylinder({}, kZ, 1), outer = NewCylinder({-1e-3, 0, 0}, kZ, 1.001);
  const PairCase cases[] = {
      {"planes facing each other",
       NewPlane({1, 2, 0}, kZ),
       NewPlane({}, {0, 0, -1}),
       {true, true, true}},
      {"planes 5e-5 apart", NewPlane({0, 0, 5e-5}, kZ), NewPlane({}, kZ), {true, false, false}},
      {"planes 5e-5 apart over a box",
       NewPlane({0, 0, 5e-5}, kZ),
       NewPlane({}, kZ),
       {true, false, false},
       &kBlock},
      {"planes that meet at an angle",
       NewPlane({}, Tilted(kZ, 1e-3)),
       NewPlane({}, kZ),
       {false, false}},
      {"coaxial cylinders nearly alike",
       NewCylinder({}, kZ, 10),
       NewCylinder({}, kZ, 10 + 5e-4),
       {true, false}},
      {"coaxial cylinders unlike",
       NewCylinder({}, kZ, 10),
       NewCylinder({}, kZ, 11),
       {false, false}},
      {"the same cylinder over a box",
       NewCylinder({}, kZ, 1),
       NewCylinder({0, 0, 3}, kZ, 1),
       {true, true},
       &kBlock},
      {"the same cylinder over a box, as in 360000",
       NewCylinder({}, kZ, 1),
       NewCylinder({0, 0, 3}, kZ, 1),
       {true, false},
       &kBlock,
       360000},
      {"cylinders that touch inside, sampled in the box", inner, outer, {true, false}, &kAtTouch},
      {"cylinders that touch inside, as before sampling",
       inner,
       outer,
       {false, false},
       &kAtTouch,
       150000},
      {"cones alike",
       NewCone({}, kZ, 1, 0.3),
       NewCone({0, 0, 1}, kZ, 1 + std::tan(0.3), 0.3),
       {true, true}},
      {"cones alike over a box",
       NewCone({}, kZ, 1, 0.3),
       NewCone({0, 0, 1}, kZ, 1 + std::tan(0.3), 0.3),
       {true, true},
       &kBlock},
      {"cones whose axes point apart",
       NewCone({}, kZ, 1, 0.3),
       NewCone({}, {0, 0, -1}, 1, 0.3),
       {false, false}},
      {"spheres nearly alike", NewSphere({}, 2), NewSphere({5e-5, 0, 0}, 2), {true, false}},
      {"tori alike", NewTorus({}, kZ, 5, 1), NewTorus({}, {0, 0, -1}, 5, 1), {true, true}},
      {"tori alike over a box",
       NewTorus({}, kZ, 5, 1),
       NewTorus({}, kZ, 5, 1 + 5e-5),
       {true, false},
       &kBlock},
      {"tori of other tubes", NewTorus({}, kZ, 5, 1), NewTorus({}, kZ, 5, 2), {false, false}},
  };
  for (const PairCase& pair : cases) {
    SCOPED_TRACE(pair.name);
    bool opposed = false, exact = true;
    EXPECT_EQ(RelateByClass(pair.version, pair.first, pair.second, opposed, exact, MX_CLASS_none,
                            pair.box),
              pair.expected.related);
    EXPECT_EQ(exact, pair.expected.exact);
    if (pair.expected.opposed) {
      EXPECT_EQ(opposed, *pair.expected.opposed);
    }
  }
}

TEST_F(NeighbourPasses, OnlySurfacesOfOneAnalyticClassArePassed) {
  bool opposed = false, exact = true;
  const MX_SURF_t plane = NewPlane({}, kZ), cylinder = NewCylinder({}, kZ, 1);
  EXPECT_FALSE(RelateByClass(0, plane, cylinder, opposed, exact, MX_CLASS_none));
  const MX_SURF_t spline = support::SurfAsSpline(plane, {-1, -1, 1, 1});
  EXPECT_FALSE(RelateByClass(0, spline, spline, opposed, exact, MX_CLASS_none));
  EXPECT_FALSE(exact);
  // A class given is trusted, and read as that class.
  EXPECT_TRUE(RelateByClass(0, plane, NewPlane({}, kZ), opposed, exact, MX_CLASS_plane));
  EXPECT_FALSE(RelateByClass(0, plane, plane, opposed, exact, MX_CLASS_cyl));
}

TEST_F(NeighbourPasses, LinesCoincideWhereEveryCornerSaysSo) {
  constexpr MX_BOX_t kBox{-1, -1, -1, 1, 1, 1};
  bool exact = false;
  EXPECT_TRUE(LinesCoincideOverBox(0, {}, kZ, {0, 0, 7}, {0, 0, -1}, kBox, 1e-4, exact));
  EXPECT_TRUE(exact);
  EXPECT_TRUE(LinesCoincideOverBox(360000, {}, kZ, {0, 0, 7}, kZ, kBox, 1e-4, exact));
  EXPECT_FALSE(exact);
  EXPECT_TRUE(LinesCoincideOverBox(0, {}, kZ, {5e-5, 0, 0}, kZ, kBox, 1e-4, exact));
  EXPECT_FALSE(exact);
  EXPECT_FALSE(LinesCoincideOverBox(0, {}, kZ, {}, Tilted(kZ, 1e-3), kBox, 1e-4, exact));
}

TEST_F(NeighbourPasses, SamplesOfASurfaceInABoxLieOnIt) {
  constexpr MX_BOX_t kBox{-1, -1, -1, 1, 1, 1};
  const MX_SURF_t sphere = NewSphere({0.5, 0, 0}, 2);
  std::vector<MX_VECTOR_t> points{{9, 9, 9}};
  ASSERT_TRUE(SampleSurfaceInBox(0, sphere, kBox, points, false));
  ASSERT_EQ(points.size(), 35u);
  for (const Vector& point : points) EXPECT_NEAR(Distance(point, {0.5, 0, 0}), 2, 1e-12);
  ASSERT_TRUE(SampleSurfaceInBox(0, sphere, kBox, points, true));
  EXPECT_EQ(points.size(), 70u);
  support::Fail("MX_GEOM_range_vector_many", MX_ERROR_failed);
  EXPECT_FALSE(SampleSurfaceInBox(0, sphere, kBox, points, true));
  EXPECT_TRUE(points.empty());
}

}  // namespace
}  // namespace mendrix
