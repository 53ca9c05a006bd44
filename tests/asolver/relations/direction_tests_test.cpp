// The turns that make axes and normals stand as those of tangent or coaxial surfaces.

#include "core/asolver/relations/direction/direction_tests.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "asolver/relations/relation_cases.h"
#include "kernel/values/vector.h"
#include "support/geometry.h"
#include "support/kernel_test.h"

namespace mendrix {
namespace {

using namespace relation_cases;
using enum RelationResult;
using support::NewCone, support::NewCylinder, support::NewPlane, support::NewTorus;
using Vector = MX_VECTOR_t;

constexpr double kRightAngle = std::numbers::pi / 2;

using DirectionRelations = RelationTest;

// Turns about a pivot off every surface, which must stay where it is.
constexpr Vector kPivot{0.5, -0.25, 0.75};

Relation Two(DirectionTest* test, int version = 0) {
  return [test, version](const Surfaces& s, RigidTransform& move) {
    const RelationResult result = test({version}, s[0], s[1], kPivot, move);
    if (result == kCorrectable) {
      EXPECT_LT(Distance(move.ApplyToPoint(kPivot), kPivot), 1e-12);
    }
    return result;
  };
}
Relation Three(DirectionTestThree* test, int version = 0) {
  return [test, version](const Surfaces& s, RigidTransform& move) {
    return test({version}, s[0], s[1], s[2], kPivot, move);
  };
}

// The direction at `angle` from z, turned about y.
Vector FromZ(double angle) { return {std::sin(angle), 0, std::cos(angle)}; }

TEST_F(DirectionRelations, NearAxesAndNormalsAreTurnedUntilTheyRelateExactly) {
  constexpr double kHalf = 0.3;
  // The outer tangents of circles of radii 2 and 1 whose centres are 5 apart along x.
  const double tangentAngle = std::asin(0.2);
  const Vector tangent{std::cos(tangentAngle), std::sin(tangentAngle), 0};
  // The same for spines of radii 3 and 2 with centres 10 apart.
  const double spineAngle = std::asin(0.1);
  const Vector spineTangent{std::cos(spineAngle), -std::sin(spineAngle), 0};
  // Inclined at a right angle less the half angle to both the planes x = 0 and y = 0.
  const double along = std::sin(kHalf);
  const Vector inCorner{along, along, std::sqrt(1 - 2 * along * along)};

  const NearCase cases[] = {
      {"parallel planes", Two(DirectionRelationPlanePlane),
       [](double e) {
         return Surfaces{NewPlane({0, 0, 1}, Tilted({0, 0, 1}, e)), NewPlane({}, {0, 0, -1})};
       }},
      {"plane along a cylinder", Two(DirectionRelationPlaneCyl),
       [](double e) {
         return Surfaces{NewPlane({0, 0, 1}, FromZ(e)), NewCylinder({}, {1, 0, 0}, 1)};
       }},
      {"plane on a cone", Two(DirectionRelationPlaneCone),
       [&](double e) {
         return Surfaces{NewPlane({2, 0, 0}, {std::cos(kHalf + e), 0, -std::sin(kHalf + e)}),
                         NewCone({}, {0, 0, 1}, 1, kHalf)};
       }},
      {"skew cylinders", Two(DirectionRelationCylCyl),
       [](double e) {
         RigidTransform turn;  // out of the plane of the other axis and the centre line as well
         turn.SetRotation({}, UnitVector({1, 1, 0}), e);
         return Surfaces{NewCylinder({0, 0, 0}, turn.ApplyToDirection({0, 0, 1}), 1),
                         NewCylinder({3, 1, 0}, {0, 0, 1}, 2)};
       }},
      {"cone at its half angle to a cylinder", Two(DirectionRelationConeCyl),
       [&](double e) {
         return Surfaces{NewCone({1, 0, 0}, FromZ(kHalf + e), 1, kHalf),
                         NewCylinder({1, 0, 5}, {0, 0, 1}, 1)};
       }},
      {"cone out of the plane of a cylinder's axis", Two(DirectionRelationConeCyl),
       [&](double e) {
         // Turned about its own location, so that the axes stay where they meet.
         const Vector axis = FromZ(-kHalf);
         return Surfaces{NewCone(kPivot, UnitVector(axis + Vector{0, e, e}), 1, kHalf),
                         NewCylinder(kPivot + 3 * axis + Vector{0, 0, 2}, {0, 0, 1}, 1)};
       }},
      {"cones at the sum of their half angles", Two(DirectionRelationConeCone),
       [&](double e) {
         return Surfaces{NewCone({}, FromZ(0.5 + e), 1, kHalf),
                         NewCone({0, 0, 4}, {0, 0, 1}, 1, 0.2)};
       }},
      {"cylinder through a torus", Two(DirectionRelationCylTorus),
       [](double e) {
         return Surfaces{NewCylinder({}, FromZ(e), 1), NewTorus({0, 0, 2}, {0, 0, 1}, 5, 1)};
       }},
      {"cone across a torus", Two(DirectionRelationConeTorus),
       [](double e) {
         return Surfaces{NewCone({}, FromZ(kRightAngle + e), 1, 0.4),
                         NewTorus({0, 0, 2}, {0, 0, 1}, 5, 1)};
       }},
      {"plane on a torus", Two(DirectionRelationPlaneTorus),
       [](double e) {
         return Surfaces{NewPlane({0, 0, 1}, FromZ(e)), NewTorus({}, {0, 0, 1}, 5, 1)};
       }},
      {"plane through a torus's axis", Two(DirectionRelationPlaneTorus),
       [](double e) {
         return Surfaces{NewPlane({}, FromZ(kRightAngle - e)), NewTorus({}, {0, 0, 1}, 5, 1)};
       }},
      {"torus in the plane of another's axis", Two(DirectionRelationTorusTorus),
       [](double e) {
         // Turned about its own centre, so that the line of the centres stays.
         return Surfaces{NewTorus(kPivot, {std::cos(0.4), std::sin(e), std::sin(0.4)}, 2, 1),
                         NewTorus(kPivot - Vector{6, 0, 0}, {0, 0, 1}, 5, 1)};
       }},
      {"cylinder along two planes", Three(DirectionRelationCylPlanePlane),
       [](double e) {
         return Surfaces{NewCylinder({1, 1, 0}, Tilted({0, 0, 1}, e), 1), NewPlane({}, {1, 0, 0}),
                         NewPlane({}, {0, 1, 0})};
       }},
      {"plane on two cylinders", Three(DirectionRelationPlaneCylCyl),
       [&](double e) {
         return Surfaces{NewPlane({0, -1, 0}, Tilted(Cross(tangent, {0, 0, 1}), e)),
                         NewCylinder({}, {0, 0, 1}, 1), NewCylinder({5, 0, 0}, {0, 0, 1}, 2)};
       }},
      {"cylinder beside two cylinders", Three(DirectionRelationCylCylCyl),
       [](double e) {
         return Surfaces{NewCylinder({0, 3, 0}, Tilted({0, 0, 1}, e), 1),
                         NewCylinder({}, {0, 0, 1}, 2), NewCylinder({5, 0, 0}, {0, 0, -1}, 2)};
       }},
      {"cylinder along the spines of two tori", Three(DirectionRelationCylTorusTorus),
       [&](double e) {
         return Surfaces{NewCylinder({0, 2, 0}, Tilted(spineTangent, e), 1),
                         NewTorus({}, {0, 0, 1}, 2, 0.5), NewTorus({10, 0, 0}, {0, 0, 1}, 3, 0.5)};
       }},
      {"cone along a plane and a cone", Three(DirectionRelationConePlaneCone),
       [](double e) {
         return Surfaces{NewCone({0, 0, 2}, Tilted({1, 0, 0}, e), 1, 0.3), NewPlane({}, {0, 0, 1}),
                         NewCone({}, {1, 0, 0}, 1, 0.3)};
       }},
      {"cone in the corner of two planes", Three(DirectionRelationConePlanePlane),
       [&](double e) {
         return Surfaces{NewCone({1, 1, 0}, Tilted(inCorner, e), 1, kHalf), NewPlane({}, {1, 0, 0}),
                         NewPlane({}, {0, 1, 0})};
       }},
      {"torus along the line of two planes", Three(DirectionRelationAxisPlanePlane),
       [](double e) {
         return Surfaces{NewTorus({1, 1, 0}, Tilted({0, 0, 1}, e), 5, 1), NewPlane({}, {1, 0, 0}),
                         NewPlane({}, {0, 1, 0})};
       }},
  };
  for (const NearCase& near : cases) ExpectCorrectedExactly(near, 2e-3);
}

TEST_F(DirectionRelations, VersionsChooseTheRulesOfTheirRelease) {
  RigidTransform move;
  // Coaxial cones fit at once now; before, their axes had to meet at the sum or difference.
  const MX_SURF_t narrow = NewCone({}, {0, 0, 1}, 1, 0.3), wide = NewCone({}, {0, 0, 1}, 1, 0.5);
  EXPECT_EQ(DirectionRelationConeCone({0}, narrow, wide, kPivot, move), kExact);
  EXPECT_EQ(DirectionRelationConeCone({320000}, narrow, wide, kPivot, move), kUnrelated);
  // A plane that nearly contains a torus's axis was unrelated before 320007.
  const MX_SURF_t plane = NewPlane({}, FromZ(kRightAngle - 5e-5));
  const MX_SURF_t torus = NewTorus({}, {0, 0, 1}, 5, 1);
  EXPECT_EQ(DirectionRelationPlaneTorus({0}, plane, torus, kPivot, move), kCorrectable);
  EXPECT_EQ(DirectionRelationPlaneTorus({310000}, plane, torus, kPivot, move), kUnrelated);
  // Two cylinders whose axes meet impose no direction on a third.
  const MX_SURF_t cylinder = NewCylinder({0, 0, 3}, {1, 0, 0}, 1);
  EXPECT_EQ(DirectionRelationCylCylCyl({0}, cylinder, NewCylinder({}, {1, 0, 0}, 1),
                                       NewCylinder({}, {0, 1, 0}, 1), kPivot, move),
            kUnrelated);
}

TEST_F(DirectionRelations, DegenerateArrangementsAreUnrelated) {
  RigidTransform move;
  const MX_SURF_t cone = NewCone({}, {0, 0, 1}, 1, 0.3);
  // Parallel planes have no corner for a cone to sit in.
  EXPECT_EQ(DirectionRelationConePlanePlane({0}, cone, NewPlane({}, {1, 0, 0}),
                                            NewPlane({1, 0, 0}, {-1, 0, 0}), kPivot, move),
            kUnrelated);
  // Concentric tori have no line of centres.
  const MX_SURF_t tilted = NewTorus({}, FromZ(0.4), 2, 1);
  EXPECT_EQ(DirectionRelationTorusTorus({0}, tilted, NewTorus({}, {0, 0, 1}, 5, 1), kPivot, move),
            kUnrelated);
  // Tori whose centres are not level have no common tangent in one plane.
  EXPECT_EQ(DirectionRelationCylTorusTorus({0}, NewCylinder({}, {1, 0, 0}, 1),
                                           NewTorus({}, {0, 0, 1}, 2, 0.5),
                                           NewTorus({10, 0, 1}, {0, 0, 1}, 3, 0.5), kPivot, move),
            kUnrelated);
  // A surface of another class is read as nothing.
  EXPECT_EQ(DirectionRelationCylCyl({0}, cone, NewCylinder({}, {0, 0, 1}, 1), kPivot, move),
            kUnrelated);
}

TEST(PerpendicularDirections, AtAnAngleToASecondDirection) {
  Vector first{}, second{};
  ASSERT_TRUE(PerpendicularDirectionsAtAngle({0, 0, 1}, {1, 0, 0}, 0, first, second));
  EXPECT_LT(Distance(first, {1, 0, 0}), 1e-12);
  EXPECT_LT(Distance(second, {1, 0, 0}), 1e-12);
  const Vector a = UnitVector({1, 1, 1}), b{0, 0, 1};
  ASSERT_TRUE(PerpendicularDirectionsAtAngle(a, b, 1.0, first, second));
  for (const Vector& x : {first, second}) {
    EXPECT_NEAR(Dot(x, a), 0, 1e-12);
    EXPECT_NEAR(std::abs(Dot(x, b)), std::cos(1.0), 1e-12);
    EXPECT_NEAR(Length(x), 1, 1e-12);
  }
  // None at right angles to z leans less than 45 degrees from z.
  EXPECT_FALSE(
      PerpendicularDirectionsAtAngle({0, 0, 1}, UnitVector({1, 0, 1}), 0.2, first, second));
}

}  // namespace
}  // namespace mendrix
