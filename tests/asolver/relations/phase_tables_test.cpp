// Which test answers a phase, by the classes and the order of the surfaces and by the version.

#include "core/asolver/relations/tables/phase_tables.h"

#include <gtest/gtest.h>

#include "asolver/relations/relation_cases.h"
#include "kernel/values/vector.h"
#include "support/builders.h"
#include "support/geometry.h"
#include "support/kernel_test.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace relation_cases;
using enum RelationResult;
using support::NewCone, support::NewCylinder, support::NewPlane, support::NewSphere,
    support::NewTorus;
using Vector = MX_VECTOR_t;

class PhaseTables : public RelationTest {
 protected:
  RigidTransform move_;
};

constexpr Vector kZ{0, 0, 1};

TEST_F(PhaseTables, ARelatedSurfaceOfTheOtherOrderHasItsMoveTurnedRound) {
  // The plane is exact; the cylinder is 5e-5 too high on it and must come down.
  const MX_SURF_t cylinder = NewCylinder({0, 0, 1 + 5e-5}, {1, 0, 0}, 1);
  const MX_SURF_t plane = NewPlane({}, kZ);
  ASSERT_EQ(PositionRelationTable({cylinder, plane, 0}, cylinder, plane, move_), kCorrectable);
  EXPECT_LT(Distance(move_.ApplyToPoint({0, 0, 1 + 5e-5}), {0, 0, 1}), 1e-15);
  ASSERT_EQ(PositionRelationTable({plane, cylinder, 0}, plane, cylinder, move_), kCorrectable);
  EXPECT_LT(Distance(move_.ApplyToPoint({}), {0, 0, 5e-5}), 1e-15);
}

TEST_F(PhaseTables, ClassesWithoutATestGiveNone) {
  const MX_SURF_t sphere = NewSphere({}, 1);
  for (const MX_SURF_t other : {NewPlane({}, kZ), NewCylinder({}, kZ, 1), NewTorus({}, kZ, 5, 1)}) {
    EXPECT_EQ(DirectionRelationTable({sphere, other, 0}, sphere, other, move_), kNoTest);
    EXPECT_EQ(DirectionRelationNodeTable({sphere, other, 0}, sphere, other, move_), kNoTest);
  }
  // A cylinder between a torus and a plane in this order has no rule of three.
  const MX_SURF_t cylinder = NewCylinder({3, 5, 1}, {1, 0, 0}, 1), plane = NewPlane({}, kZ);
  const MX_SURF_t torus = NewTorus({0, 0, 1}, kZ, 5, 1), other = NewTorus({20, 0, 1}, kZ, 5, 1);
  const std::vector<MX_SURF_t> order{torus, plane, other};
  EXPECT_EQ(
      PositionRelationTableThree({cylinder, order, 3, 0}, cylinder, torus, plane, other, move_),
      kNoTest);
  EXPECT_EQ(
      PositionRelationTableThree({cylinder, order, 3, 0}, cylinder, plane, torus, other, move_),
      kExact);
  // A plane with a cone and a plane, as a node.
  const MX_SURF_t cone = NewCone({}, kZ, 1, 0.3);
  EXPECT_EQ(PositionRelationNodeTableTwo({plane, cone, 0}, plane, cone, plane, move_), kNoTest);
  // A tag that is no surface: unrelated, but for the node forms of no class.
  EXPECT_EQ(DirectionRelationTable({plane, 0, 0}, plane, 0, move_), kUnrelated);
  EXPECT_EQ(DirectionRelationNodeTable({plane, 0, 0}, plane, 0, move_), kNoTest);
}

TEST_F(PhaseTables, VersionsChooseTheRulesOfTheirRelease) {
  // A cone whose axis runs along the line of two planes: the tori's rule takes it, the cone's
  // own does not.
  const MX_SURF_t cone = NewCone({1, 1, 0}, kZ, 1, 0.3);
  const MX_SURF_t first = NewPlane({}, {1, 0, 0}), second = NewPlane({}, {0, 1, 0});
  const auto twoPlanes = [&](int version) {
    const std::vector<MX_SURF_t> planes{first, second};
    return DirectionRelationTableTwo({cone, planes, 2, version}, cone, first, second, move_);
  };
  EXPECT_EQ(twoPlanes(150000), kNoTest);
  EXPECT_EQ(twoPlanes(200000), kUnrelated);
  EXPECT_EQ(twoPlanes(320007), kExact);
  EXPECT_EQ(twoPlanes(0), kUnrelated);

  // A torus against a cone was related only from 160100; a cone against a torus always.
  const double apex = -5 * std::cos(0.5) / std::sin(0.5) + 1 / std::sin(0.5);
  const MX_SURF_t touching = NewCone({0, 0, apex + 1 / std::tan(0.5)}, kZ, 1, 0.5);
  const MX_SURF_t torus = NewTorus({}, kZ, 5, 1);
  EXPECT_EQ(PositionRelationTable({torus, touching, 150000}, torus, touching, move_), kNoTest);
  EXPECT_EQ(PositionRelationTable({torus, touching, 0}, torus, touching, move_), kExact);
  EXPECT_EQ(PositionRelationTable({touching, torus, 150000}, touching, torus, move_), kExact);

  // A sphere with a torus and then a cylinder, from 270000.
  const MX_SURF_t ball = NewSphere({5, 0, 0}, 1), pipe = NewCylinder({5, 0, 0}, {0, 1, 0}, 1);
  const std::vector<MX_SURF_t> elbowThenPipe{torus, pipe};
  EXPECT_EQ(PositionRelationTableTwo({ball, elbowThenPipe, 2, 260000}, ball, torus, pipe, move_),
            kNoTest);
  EXPECT_EQ(PositionRelationTableTwo({ball, elbowThenPipe, 2, 0}, ball, torus, pipe, move_),
            kExact);
}

TEST_F(PhaseTables, NodeCylindersAreNeverScaledToEachOther) {
  const MX_SURF_t cylinder = NewCylinder({}, kZ, 10), near = NewCylinder({}, kZ, 10 + 5e-4);
  move_.SetTranslation({1, 0, 0});
  RigidTransform untouched = move_;
  EXPECT_EQ(ScaleRelationNodeTable({near, cylinder, 0}, near, cylinder, move_), kCorrectable);
  EXPECT_EQ(Distance(move_.ApplyToPoint({}), untouched.ApplyToPoint({})), 0.0);
  EXPECT_EQ(ScaleRelationNodeTable({near, cylinder, 0}, near, NewCylinder({}, kZ, 20), move_),
            kNoTest);
  EXPECT_EQ(ScaleRelationTable({near, cylinder, 0}, near, cylinder, move_), kCorrectable);
}

TEST_F(PhaseTables, TheScaleTablesScaleAboutTheFacesFrom160000) {
  const MX_BODY_t body = support::CylinderBody(0.02, 0.05);
  const MX_SURF_t side = support::SurfOf(support::FacesOfClass(body, MX_CLASS_cyl).front());
  const MX_SURF_t other = NewCylinder({}, kZ, 0.02 * (1 + 5e-5));
  for (const int version : {150000, 160000}) {
    SCOPED_TRACE(version);
    const RelationContext context(side, other, version);
    ASSERT_EQ(ScaleRelationTable(context, side, other, move_), kCorrectable);
    const Vector fixed = version == 150000 ? Vector{} : context.Centre();
    EXPECT_LT(Distance(move_.ApplyToPoint(fixed), fixed), 1e-15);
    EXPECT_GT(Length(context.Centre()), 0.01);
  }
}

TEST_F(PhaseTables, TheRulesOfThreeLookForTheirSurfacesInOrder) {
  // A cylinder coaxial with the second torus only: the node table looks from the last.
  const MX_SURF_t cylinder = NewCylinder({}, kZ, 4);
  const MX_SURF_t away = NewTorus({30, 0, 0}, kZ, 8, 1), round = NewTorus({}, kZ, 5, 1);
  const MX_SURF_t plane = NewPlane({0, 0, 3}, {1, 0, 0});
  const std::vector<MX_SURF_t> related{away, round, plane};
  const RelationContext context(cylinder, related, 3, 0);
  EXPECT_EQ(PositionRelationNodeTableThree(context, cylinder, away, round, plane, move_), kExact);
  EXPECT_EQ(ScaleRelationNodeTableThree(context, cylinder, round, plane, away, move_), kUnrelated);
  EXPECT_EQ(ScaleRelationNodeTableThree(context, cylinder, away, plane, round, move_), kExact);
}

}  // namespace
}  // namespace mendrix
