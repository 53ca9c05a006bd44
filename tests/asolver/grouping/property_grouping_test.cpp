// The groupings by direction, axis line and radius on real faces: members take their
// representative's value exactly, and no face moves further than the tolerance allows.

#include "core/asolver/grouping/property_grouping.h"

#include <cmath>

#include <gtest/gtest.h>

#include "core/asolver/grouping/group_snapping.h"
#include "core/asolver/grouping/property_ids.h"
#include "core/asolver/properties/property_evaluator.h"
#include "core/asolver/surface_attribs.h"
#include "core/util/relations/comparators.h"
#include "kernel/common/analytic_values.h"
#include "kernel/common/entity.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"
#include "support/builders.h"
#include "support/geoms.h"
#include "support/kernel_test.h"

namespace mendrix {
namespace {

// Faces come body by body, so for two blocks the first six entries belong to the first and the
// next six to the second. Tests that pair faces by index depend on this order.
std::vector<int> FacesOf(const std::vector<MX_BODY_t>& bodies) {
  std::vector<int> faces;
  for (const MX_BODY_t body : bodies) {
    for (const int face : support::Ask(MX_BODY_ask_faces, body)) faces.push_back(face);
  }
  return faces;
}

MX_SURF_t WorkingSurf(MX_FACE_t face, int* origin = nullptr) {
  MX_SURF_t surface = MX_ENTITY_null;
  bool sense = true;
  AskFaceWorkingSurfNoFlag(face, surface, sense, origin);
  return surface;
}

// The angle between the line of a direction and the nearest coordinate axis.
double AngleFromAxes(const MX_VECTOR_t& direction) {
  // The largest component over the length is the cosine of the angle to the nearest axis, and
  // absolute values make opposite directions equal. The cap at 1.0 keeps a quotient rounded just
  // above one from turning acos into NaN. For (0, 0, -2) the quotient is 2 / 2 = 1 and the angle
  // 0.
  const double largest =
      std::max({std::abs(direction.x), std::abs(direction.y), std::abs(direction.z)});
  return std::acos(std::min(1.0, largest / Length(direction)));
}

class PropertyGrouping : public support::KernelTest {
 protected:
  // The initialiser list runs before the body, so saved_ holds the thread's earlier tolerances and
  // the destructor can put them back. Otherwise the values set here could stay in force for later
  // tests on the same thread.
  PropertyGrouping() : saved_(ThreadRelationTolerances()) { SetASolverTolerances(1e-6, 0.1); }
  ~PropertyGrouping() override { ThreadRelationTolerances() = saved_; }

  std::set<int> changed;

 private:
  RelationTolerances saved_;
};

TEST_F(PropertyGrouping, NearlyParallelPlanesTakeOneDirectionExactlyAndMoveWithinTolerance) {
  // From release 37 the seeds make the common directions the axes themselves.
  for (const int version : {0, 160000, 150100}) {
    SCOPED_TRACE(version);
    changed.clear();
    const MX_BODY_t square = support::Block(0.1, 0.1, 0.1);
    const MX_BODY_t tilted = support::Rotate(support::Block(0.1, 0.1, 0.1, {0.3, 0, 0}),
                                             {{0.35, 0.05, 0.05}, {1, 2, 3}}, 3e-7);
    const std::vector<int> faces = FacesOf({square, tilted});
    ASSERT_TRUE(GroupByNormal(version, faces, {}, {}, nullptr, changed));
    EXPECT_EQ(changed.size(), 6u) << "the faces of one block";
    std::vector<MX_VECTOR_t> normals;
    for (const int face : faces) {
      int origin = 0;
      MX_VECTOR_t location{}, normal{};
      ASSERT_OK(ToMXApi::Common::AskPlaneValues(WorkingSurf(face, &origin), location, normal));
      normals.push_back(normal);
      // Version 0 is held to the rule for release 37 and later. 160000 and 150100 come before the
      // seeds, so their common direction may lie slightly off an axis.
      if (version == 0) {
        EXPECT_LT(AngleFromAxes(normal), 1e-15);
      }
      EXPECT_EQ(origin, changed.contains(face) ? 8 : int{kWorkingSurfOwn});
      for (const int vertex : support::Ask(MX_FACE_ask_vertices, face)) {
        MX_VECTOR_t at{};
        ASSERT_TRUE(GetVertexPosition(vertex, at));
        EXPECT_LT(std::abs(Dot(at - location, normal)), 1e-7);
      }
    }
    // Both blocks are built the same way, so face i and face i + 6 correspond. The cross product
    // is zero for equal or opposite normals, and the exact comparison rejects directions that are
    // merely close.
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(Length(Cross(normals[i], normals[i + 6])), 0.0);
  }
}

TEST_F(PropertyGrouping, FromRelease37_1DirectionsThatASeedAbsorbedAreSnappedOntoItExactly) {
  // Within 1e-11 of the axes, so equal to the seeds, but not bit for bit.
  const MX_BODY_t block =
      support::Rotate(support::Block(0.1, 0.1, 0.1), {{0.05, 0.05, 0.05}, {1, 2, 3}}, 1e-13);
  const std::vector<int> faces = FacesOf({block});
  // The first call has to leave the faces and the set untouched, so that the six faces counted
  // after the second come from 370100 alone.
  ASSERT_TRUE(GroupByNormal(370000, faces, {}, {}, nullptr, changed));
  EXPECT_TRUE(changed.empty());
  ASSERT_TRUE(GroupByNormal(370100, faces, {}, {}, nullptr, changed));
  EXPECT_EQ(changed.size(), 6u);
  for (const int face : faces) {
    MX_VECTOR_t location{}, normal{};
    ASSERT_OK(ToMXApi::Common::AskPlaneValues(WorkingSurf(face), location, normal));
    EXPECT_EQ(AngleFromAxes(normal), 0.0);
  }
}

TEST_F(PropertyGrouping, NearlyCoaxialCylindersShareOneAxisAndNearRadiiOneRadius) {
  const MX_BODY_t first = support::CylinderBody(0.02, 0.05);
  // The sideways offset is sqrt(9 + 4) * 1e-8, about 3.61e-8, which the bound of 3.7e-8 below just
  // admits. The 0.2 runs along the axis and does not separate the lines.
  const MX_BODY_t second =
      support::Translate(support::CylinderBody(0.02 + 3e-8, 0.05), {3e-8, -2e-8, 0.2});
  const std::vector<int> faces = FacesOf({first, second});
  // Reads the surfaces afresh on each call, since a grouping can give a face a new working surface
  // and tags taken earlier would show the old values. The flat ends are skipped, and the face
  // order keeps index 0 for the first body.
  const auto cylinders = [&] {
    std::vector<MX_SURF_t> found;
    for (const int face : faces) {
      const MX_SURF_t surface = WorkingSurf(face);
      if (ToMXApi::Common::AskEntityClass(surface) == MX_CLASS_cyl) found.push_back(surface);
    }
    return found;
  };
  ASSERT_TRUE(GroupByLocation(0, faces, {}, {}, nullptr, changed));
  std::vector<MX_SURF_t> round = cylinders();
  ASSERT_EQ(round.size(), 2u);
  MX_VECTOR_t location[2], axis[2];
  double radius[2];
  for (int k = 0; k < 2; ++k) {
    ASSERT_OK(ToMXApi::Common::AskCylValues(round[k], location[k], axis[k], radius[k]));
  }
  EXPECT_LT(Length(Cross(axis[0], axis[1])), 1e-15);
  // Crossing the offset with the unit axis removes the part along it, so what remains is the
  // distance between the two lines.
  EXPECT_LT(Length(Cross(location[1] - location[0], axis[0])), 1e-15);
  // The common axis lies within the offset of both original ones.
  for (const MX_VECTOR_t& origin : {MX_VECTOR_t{}, MX_VECTOR_t{3e-8, -2e-8, 0}}) {
    EXPECT_LT(Length(Cross(location[0] - origin, MX_VECTOR_t{0, 0, 1})), 3.7e-8);
  }

  ASSERT_TRUE(GroupByScale(0, faces, {}, {}, changed));
  round = cylinders();
  for (int k = 0; k < 2; ++k) {
    ASSERT_OK(ToMXApi::Common::AskCylValues(round[k], location[k], axis[k], radius[k]));
  }
  EXPECT_EQ(radius[0], radius[1]);
  EXPECT_NEAR(radius[0], 0.02, 5e-8);
}

TEST_F(PropertyGrouping, EarlierReleasesGiveNearRadiiOneRadiusToo) {
  for (const int version : {160000, 150100}) {
    SCOPED_TRACE(version);
    // New bodies for each version, because an earlier pass leaves its results recorded on the
    // faces. The 0.3 offset shows that radii are grouped without a shared axis.
    const std::vector<int> faces =
        FacesOf({support::CylinderBody(0.02, 0.05),
                 support::Translate(support::CylinderBody(0.02 + 4e-8, 0.05), {0.3, 0, 0})});
    ASSERT_TRUE(GroupByScale(version, faces, {}, {}, changed));
    std::vector<double> radii;
    for (const int face : faces) {
      MX_VECTOR_t location{}, axis{};
      double radius = 0.0;
      if (ToMXApi::Common::AskCylValues(WorkingSurf(face), location, axis, radius) ==
          MX_ERROR_none) {
        radii.push_back(radius);
      }
    }
    ASSERT_EQ(radii.size(), 2u);
    EXPECT_EQ(radii[0], radii[1]);
  }
}

TEST_F(PropertyGrouping, NothingToGroupIsASuccessThatChangesNothing) {
  EXPECT_TRUE(GroupByNormal(0, {}, {}, {}, nullptr, changed));
  // Planes have no axis line or radius, and the block's opposite faces are already parallel, so
  // none of the three groupings has anything to move.
  const std::vector<int> faces = FacesOf({support::Block(0.1, 0.1, 0.1)});
  EXPECT_TRUE(GroupByLocation(0, faces, {}, {}, nullptr, changed));
  EXPECT_TRUE(GroupByScale(0, faces, {}, {}, changed));
  EXPECT_TRUE(GroupByNormal(150100, faces, {}, {}, nullptr, changed));
  EXPECT_TRUE(changed.empty());
}

TEST_F(PropertyGrouping, EachRadiusOfATorusHasASlotForTheGroupThatReachesIt) {
  const std::vector<int> faces = FacesOf({support::TorusBody(0.05, 0.01)});
  const MX_SURF_t torus = WorkingSurf(faces.front());
  const MX_SURF_t rod = support::NewCylinder({1, 0, 0}, {0, 0, 1}, 0.01);
  ScaleEvaluator evaluator(0);
  std::vector<int> ids;
  ASSERT_TRUE(evaluator.Extract({torus, rod}, ids));
  ASSERT_EQ(ids.size(), 4u);  // minor, outer and inner radius, and the rod's
  std::map<int, std::vector<int>> sources;
  // The slots of a torus run minor, outer, inner. Here ids[0] is in group 9, ids[1] in group 7 and
  // ids[2] in none, which gives 9, 7, 0; zero marks a radius that no group reaches.
  ASSERT_TRUE(CollectRadiusSources(0, {{7, {ids[1], rod}}, {9, {ids[0]}}, {11, {rod}}}, {}, {},
                                   evaluator, sources));
  EXPECT_EQ(sources[torus], (std::vector<int>{9, 7, 0}));
  EXPECT_EQ(sources[rod], (std::vector<int>{7, 11})) << "two groups: the rod is left alone";
}

TEST(GroupSnapping, OriginValuesRecordWhichPropertiesWereSnapped) {
  constexpr int kNormal = 1, kScale = 2, kLocation = 3;
  // Taken in sequence, snaps of axis line, direction and radius lead from 2 to 4, from 4 to 8 and
  // from 8 to 1. The last two checks show values that stay as they are.
  EXPECT_EQ(OriginAfterSnap(2, kNormal), 8);
  EXPECT_EQ(OriginAfterSnap(8, kScale), 1);
  EXPECT_EQ(OriginAfterSnap(2, kLocation), 4);
  EXPECT_EQ(OriginAfterSnap(4, kNormal), 8);
  EXPECT_EQ(OriginAfterSnap(3, kLocation), 6);
  EXPECT_EQ(OriginAfterSnap(0, kNormal), 0);
  EXPECT_EQ(OriginAfterSnap(1, kScale), 1);

  std::set<int> ids{1, 2};
  ExpandIdSet(ids, {{2, {3, 4}}, {3, {5}}});
  EXPECT_EQ(ids, (std::set<int>{1, 2, 3, 4})) << "added ids are not expanded again";
}

}  // namespace
}  // namespace mendrix
