// A surface related to one, two or three others, in the phases of direction, radius and position.

#include "core/asolver/relations/dispatch.h"

#include <cmath>

#include <gtest/gtest.h>

#include <vormel/errors.h>

#include "asolver/relations/relation_cases.h"
#include "kernel/common/analytic.h"
#include "kernel/values/vector.h"
#include "support/geometry.h"
#include "support/kernel_test.h"

namespace mendrix {
namespace {

using namespace relation_cases;
using enum RelationResult;
using support::NewCylinder, support::NewPlane, support::NewSphere, support::NewTorus;
using Vector = MX_VECTOR_t;

using RelationDispatch = RelationTest;

constexpr Vector kZ{0, 0, 1};

Relation Solved(int version = 0) {
  return [version](const Surfaces& s, RigidTransform& move) {
    const std::vector<MX_SURF_t> related(s.begin() + 1, s.end());
    return SolveRelation({s[0], related, static_cast<int>(related.size()), version}, move);
  };
}
Relation SolvedAsNode() {
  return [](const Surfaces& s, RigidTransform& move) {
    const std::vector<MX_SURF_t> related(s.begin() + 1, s.end());
    return SolveNodeRelation({s[0], related, static_cast<int>(related.size()), 0}, move);
  };
}

TEST_F(RelationDispatch, EveryPhaseIsCorrectedInTurnUntilTheRelationsAreExact) {
  // Each arrangement is off in position, and most also in direction and radius.
  const auto onPlane = [](double e) {
    return Surfaces{NewCylinder({0, 0, 1 + e}, Tilted({1, 0, 0}, e), 1), NewPlane({}, kZ)};
  };
  const auto inCorner = [](double e) {
    return Surfaces{NewCylinder({1 + e, 1, 0}, Tilted(kZ, e), 1 + e), NewPlane({}, {1, 0, 0}),
                    NewPlane({}, {0, 1, 0})};
  };
  const auto elbow = [](double e) {
    return Surfaces{NewTorus({5 + e, 5, e}, Tilted(kZ, e), 5, 1), NewCylinder({}, {1, 0, 0}, 1),
                    NewCylinder({}, {0, 1, 0}, 1)};
  };
  const auto pipeOnTwoElbows = [](double e) {
    return Surfaces{NewCylinder({3, 5 + e, 1}, {1, 0, 0}, 1), NewPlane({}, kZ),
                    NewTorus({0, 0, 1}, kZ, 5, 1), NewTorus({20, 0, 1}, kZ, 5, 1)};
  };
  const NearCase cases[] = {
      {"a cylinder on a plane", Solved(), onPlane},
      {"a cylinder on a plane, as a node", SolvedAsNode(), onPlane},
      {"a cylinder in a corner", Solved(), inCorner},
      {"a cylinder in a corner, as a node", SolvedAsNode(), inCorner},
      {"an elbow between two pipes", Solved(), elbow},
      {"an elbow between two pipes, as a node", SolvedAsNode(), elbow},
      {"a pipe on a plane through two elbows", Solved(), pipeOnTwoElbows},
      {"a sphere in a cylinder", Solved(),
       [](double e) {
         return Surfaces{NewSphere({e, 0, 3}, 2 + e), NewCylinder({}, kZ, 2)};
       }},
  };
  for (const NearCase& near : cases) ExpectCorrectedExactly(near);
}

TEST_F(RelationDispatch, TheCorrectionsComposeInPhaseOrder) {
  // Turned about the origin and then moved down: the answer turns first, so the cylinder ends
  // parallel to the plane and one radius above it.
  const MX_SURF_t cylinder = NewCylinder({0, 0, 1 + 5e-5}, Tilted({1, 0, 0}, 5e-5), 1);
  RigidTransform move;
  ASSERT_EQ(SolveRelation({cylinder, NewPlane({}, kZ), 0}, move), kCorrectable);
  MX_SURF_t moved = MX_ENTITY_null;
  ASSERT_TRUE(move.TransformSurface(cylinder, moved));
  MX_CYL_form_t form{};
  ASSERT_OK(ToMXApi::Common::AskCyl(moved, form));
  EXPECT_LT(std::abs(form.placement.axis.z), 1e-11);
  EXPECT_LT(std::abs(form.placement.location.z - 1), 1e-8);
  EXPECT_LT(Distance(form.placement.location, {0, 0, 1}), 1e-4);
}

TEST_F(RelationDispatch, TheCountOfRelatedSurfacesChoosesTheOperation) {
  const MX_SURF_t cylinder = NewCylinder({0, 0, 1}, {1, 0, 0}, 1);
  const std::vector<MX_SURF_t> related{NewPlane({}, kZ), NewPlane({0, 0, 2}, kZ),
                                       NewPlane({0, 0, 5}, kZ), NewPlane({0, 0, 7}, kZ)};
  RigidTransform move;
  EXPECT_EQ(SolveRelation({cylinder, related, 0, 0}, move), kUnrelated);
  // More than three count as the first three from 160000, whatever the fourth.
  EXPECT_EQ(SolveRelation({cylinder, related, 4, 0}, move), kExact);
  EXPECT_EQ(SolveRelation({cylinder, related, 4, 150000}, move), kUnrelated);
  EXPECT_EQ(SolveNodeRelation({cylinder, related, 4, 0}, move), kUnrelated);
  EXPECT_EQ(SolveNodeRelation({cylinder, related, 0, 0}, move), kUnrelated);
  // Two spheres have no test in any phase.
  move.SetTranslation({1, 0, 0});
  EXPECT_EQ(SolveRelation({NewSphere({}, 1), NewSphere({3, 0, 0}, 2), 0}, move), kNoTest);
  EXPECT_EQ(Length(move.ApplyToPoint({})), 0.0);
}

TEST_F(RelationDispatch, AJointTestThatFailsFallsBackToTheSingleOnes) {
  // Tori whose centres are not level give no joint direction, but the cylinder is coaxial with
  // the first and fits its outer equator.
  const MX_SURF_t cylinder = NewCylinder({}, kZ, 6);
  const std::vector<MX_SURF_t> tori{NewTorus({}, kZ, 5, 1), NewTorus({20, 0, 1}, kZ, 5, 1)};
  RigidTransform move;
  EXPECT_EQ(SolveRelation({cylinder, tori, 2, 0}, move), kExact);
}

TEST_F(RelationDispatch, AMoveThatCannotBeMadeEndsOnlyTheNodeForm) {
  // The position phase corrects a plane, which the node form must copy and the other need not.
  const MX_SURF_t near = NewPlane({0, 0, 5e-5}, kZ), plane = NewPlane({}, kZ);
  RigidTransform move;
  support::Fail("MX_PLANE_create", MX_ERROR_failed, {.times = support::kAlways});
  EXPECT_EQ(SolveNodeRelation({near, plane, 0}, move), kUnrelated);
  EXPECT_EQ(SolveRelation({near, plane, 0}, move), kCorrectable);
  support::ClearFailures();
  EXPECT_LT(Distance(move.ApplyToPoint({0, 0, 5e-5}), {}), 1e-15);
}

}  // namespace
}  // namespace mendrix
