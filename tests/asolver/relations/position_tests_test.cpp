// The moves that put a surface where its neighbours want it.

#include "core/asolver/relations/position/position_tests.h"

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
using support::NewCone, support::NewCylinder, support::NewPlane, support::NewSphere,
    support::NewTorus;
using Vector = MX_VECTOR_t;

using PositionRelations = RelationTest;

// Binds a test to one version as a Relation. The pointer and the version are captured by value, so
// the result can outlive this call. s[0] is the surface to be moved and s[1] stays fixed; the
// default 0 follows the newest rules in the cases below.
Relation One(PositionTest* test, int version = 0) {
  return [test, version](const Surfaces& s, RigidTransform& move) {
    return test({version}, s[0], s[1], move);
  };
}
// The order in the list is the order of the arguments, so an arrangement must hold three surfaces
// of the classes its test expects, the moving one first. The indexing is unchecked.
Relation Two(PositionTestTwo* test, int version = 0) {
  return [test, version](const Surfaces& s, RigidTransform& move) {
    return test({version}, s[0], s[1], s[2], move);
  };
}
Relation Three(PositionTestThree* test, int version = 0) {
  return [test, version](const Surfaces& s, RigidTransform& move) {
    return test({version}, s[0], s[1], s[2], s[3], move);
  };
}

// A cone with its apex at `apex`.
MX_SURF_t ConeFromApex(const Vector& apex, const Vector& axis, double halfAngle) {
  // The cone is given by the place where its radius is 1, which lies 1 / tan(halfAngle) along the
  // axis from the apex: one unit for pi / 4, about 1.83 for 0.5. The axis must be a unit vector
  // first, or {1, 0, 1} would stretch that distance.
  const Vector unit = UnitVector(axis);
  return NewCone(apex + (1 / std::tan(halfAngle)) * unit, unit, 1, halfAngle);
}

constexpr Vector kZ{0, 0, 1};

// Each arrangement is built twice, with e = 0 and with e = 5e-5. Only the first surface may depend
// on e, because the move is applied to that one alone.
TEST_F(PositionRelations, AgainstOneSurfaceNearPlacesAreMovedUntilTheyRelateExactly) {
  const double sine = std::sin(0.5), cosine = std::cos(0.5);
  const NearCase cases[] = {
      {"coincident planes", One(PositionRelationPlanePlane),
       [](double e) {
         // The normals are opposed, which still counts as coincident. The shift by 1 and 2 lies
         // within the plane, so e is the whole distance.
         return Surfaces{NewPlane({1, 2, e}, kZ), NewPlane({}, {0, 0, -1})};
       }},
      {"a plane on a cylinder", One(PositionRelationPlaneCyl),
       [](double e) {
         // The cylinder lies along x with radius 1, so its top line is at z = 1, where the plane
         // is tangent.
         return Surfaces{NewPlane({0, 0, 1 + e}, kZ), NewCylinder({}, {1, 0, 0}, 1)};
       }},
      {"a plane through a cone's apex", One(PositionRelationPlaneCone),
       [](double e) {
         // The plane is x = e and the apex is at x = 0, so e is their distance. The different
         // heights, -1 and -2, have no effect.
         return Surfaces{NewPlane({e, 0, -1}, {1, 0, 0}), ConeFromApex({0, 0, -2}, kZ, 0.4)};
       }},
      {"a ball on a cylinder's axis", One(PositionRelationSphereCyl),
       [](double e) {
         // The radii agree at 2 and the centre is on the axis. The height 3 is free, since the
         // ball may slide along the cylinder.
         return Surfaces{NewSphere({e, 0, 3}, 2), NewCylinder({}, kZ, 2)};
       }},
      {"a ball in a cone", One(PositionRelationSphereCone),
       [](double e) {
         // At 45 degrees and radius 2 the apex is at z = -2. A ball of radius 1 touches the cone
         // all round when its centre is 1 / sin(pi / 4) = sqrt(2) from the apex, at about z =
         // -0.586.
         return Surfaces{NewSphere({0, 0, std::sqrt(2) - 2 + e}, 1),
                         NewCone({}, kZ, 2, std::numbers::pi / 4)};
       }},
      {"an apex on a cylinder's axis", One(PositionRelationConeCyl),
       [](double e) {
         // The cone's own axis is slanted on purpose: the apex has to meet the cylinder's axis,
         // while the two axes need not be parallel.
         return Surfaces{ConeFromApex({e, 0, 2}, {1, 0, 1}, 0.3), NewCylinder({}, kZ, 2)};
       }},
      {"an apex on a cylinder, as before", One(PositionRelationConeCyl, 150000),
       [](double e) {
         // Under 150000 the apex belongs on the cylinder's surface, here at x = 2 for radius 2,
         // and not on its axis.
         return Surfaces{ConeFromApex({2 + e, 0, 2}, {1, 0, 1}, 0.3), NewCylinder({}, kZ, 2)};
       }},
      {"an apex on another cone", One(PositionRelationConeCone),
       [](double e) {
         // The other cone has radius 1 at z = 0, so the point {1, 0, 0} is on it. The axes are at
         // right angles, which does not prevent the relation.
         return Surfaces{ConeFromApex({1 + e, 0, 0}, {0, 1, 0}, 0.2), NewCone({}, kZ, 1, 0.3)};
       }},
      {"parallel cylinders touching", One(PositionRelationCylCyl),
       [](double e) {
         // Touching from outside: the axes are 1 + 2 = 3 apart.
         return Surfaces{NewCylinder({3 + e, 0, 0}, kZ, 1), NewCylinder({}, kZ, 2)};
       }},
      {"a cylinder inside another", One(PositionRelationCylCyl),
       [](double e) {
         // Touching from inside: the axes are 2 - 1 = 1 apart. They point opposite ways, which
         // must still count as parallel.
         return Surfaces{NewCylinder({0, 1 + e, 0}, kZ, 1), NewCylinder({}, {0, 0, -1}, 2)};
       }},
      {"crossing cylinders", One(PositionRelationCylCyl),
       [](double e) {
         // The error runs along z, at right angles to both axes, so it is exactly the distance
         // between them. The unequal radii play no part.
         return Surfaces{NewCylinder({0, 0, e}, {1, 0, 0}, 1), NewCylinder({}, {0, 1, 0}, 3)};
       }},
      {"a cone touching a torus's tube", One(PositionRelationConeTorus),
       [&](double e) {
         // Seen in a half plane through the axis, the tube is a circle of radius 1 at distance 5,
         // and the cone a line at 0.5 radians to the axis. Their distance is 5 * cosine + apex *
         // sine; setting it to 1 gives an apex of about -7.07.
         const double apex = -5 * cosine / sine + 1 / sine;
         return Surfaces{ConeFromApex({0, 0, apex + e}, kZ, 0.5), NewTorus({}, kZ, 5, 1)};
       }},
      {"a cylinder on a torus's axis", One(PositionRelationCylTorus),
       [](double e) {
         // Both share the z axis, so the height 3 is free and only the sideways error has to be
         // undone.
         return Surfaces{NewCylinder({e, 0, 3}, kZ, 4), NewTorus({}, kZ, 5, 1)};
       }},
      {"a cylinder through a torus's spine", One(PositionRelationCylTorus),
       [](double e) {
         // The cylinder's axis is tangent to the spine at {5, 0, 0} and its radius equals the
         // tube's, so the one continues the other.
         return Surfaces{NewCylinder({5 + e, 0, 0}, {0, 1, 0}, 1), NewTorus({}, kZ, 5, 1)};
       }},
      {"a plane on a torus", One(PositionRelationPlaneTorus),
       [](double e) {
         return Surfaces{NewPlane({0, 0, 1 + e}, kZ), NewTorus({}, kZ, 5, 1)};
       }},
      {"a ball in a torus's tube", One(PositionRelationSphereTorus),
       [](double e) {
         // The centre is on the spine, a circle of radius 5, and the ball has the tube's radius.
         // The error leads straight outwards from the spine.
         return Surfaces{NewSphere({5 + e, 0, 0}, 1), NewTorus({}, kZ, 5, 1)};
       }},
      {"a ball on a torus's axis touching the tube", One(PositionRelationSphereTorus),
       [](double e) {
         // The centre is sqrt(3 * 3 + 4 * 4) = 5 from the spine, which is the ball's radius 4 plus
         // the tube's 1.
         return Surfaces{NewSphere({0, 0, 4 + e}, 4), NewTorus({}, kZ, 3, 1)};
       }},
      {"tori stacked on one axis", One(PositionRelationTorusTorus),
       [](double e) {
         // With equal spines the tubes touch when the heights differ by the sum of their radii, 1
         // + 2 = 3.
         return Surfaces{NewTorus({0, 0, 3 + e}, kZ, 5, 1), NewTorus({}, kZ, 5, 2)};
       }},
      {"tori whose spines touch", One(PositionRelationTorusTorus),
       [](double e) {
         // The spines lie in one plane with radii 2 and 3, so they touch at {3, 0, 0} when the
         // centres are 5 apart. The tubes are equal and the axes opposed.
         return Surfaces{NewTorus({5 + e, 0, 0}, kZ, 2, 0.5), NewTorus({}, {0, 0, -1}, 3, 0.5)};
       }},
  };
  for (const NearCase& near : cases) ExpectCorrectedExactly(near);
}

TEST_F(PositionRelations, AgainstTwoOrThreeSurfacesNearPlacesAreMovedUntilTheyRelateExactly) {
  const double root3 = std::sqrt(3.0), root8 = std::sqrt(8.0);
  const auto corner = [](double e) {
    // The axis is one radius from both planes, x = 0 and y = 0. The error leaves the second
    // distance as it was.
    return Surfaces{NewCylinder({1 + e, 1, 0}, kZ, 1), NewPlane({}, {1, 0, 0}),
                    NewPlane({}, {0, 1, 0})};
  };
  const auto besidePlane = [=](double e) {
    // The centres must be 1 + 2 = 3 apart. Resting on y = 0 puts them at heights 1 and 2, which
    // leaves sqrt(9 - 1) = sqrt(8) along x.
    return Surfaces{NewCylinder({root8 + e, 1, 0}, kZ, 1), NewPlane({}, {0, 1, 0}),
                    NewCylinder({0, 2, 0}, kZ, 2)};
  };
  const auto elbow = [](double e) {
    // A spine of radius 5 about {5, 5, 0} is tangent to the x axis at {5, 0, 0} and to the y axis
    // at {0, 5, 0}, so the elbow meets both pipes in direction as well as in place.
    return Surfaces{NewTorus({5 + e, 5, 0}, kZ, 5, 1), NewCylinder({}, {1, 0, 0}, 1),
                    NewCylinder({}, {0, 1, 0}, 1)};
  };
  const auto threeParallel = [=](double e) {
    // Three radii of 1 put the centres 2 apart, at the corners of an equilateral triangle of
    // height sqrt(3).
    return Surfaces{NewCylinder({1, root3 + e, 0}, kZ, 1), NewCylinder({}, kZ, 1),
                    NewCylinder({2, 0, 0}, kZ, 1)};
  };
  const NearCase cases[] = {
      {"a cylinder between two", Two(PositionRelationCylCylCyl), threeParallel},
      {"a cylinder between two, as before", Two(PositionRelationCylCylCyl, 150000), threeParallel},
      {"a cylinder beside one that is nearly parallel", Two(PositionRelationCylCylCyl),
       [=](double e) {
         // A tilt of 1e-6 must not spoil the answer here: with e = 0 it still has to be kExact.
         return Surfaces{NewCylinder({1, root3 + e, 0}, kZ, 1),
                         NewCylinder({}, Tilted(kZ, 1e-6), 1), NewCylinder({2, 0, 0}, kZ, 1)};
       }},
      {"a cone between two", Two(PositionRelationConeConeCone),
       [=](double e) {
         return Surfaces{NewCone({1, root3 + e, 0}, kZ, 1, 0.3), NewCone({}, kZ, 1, 0.3),
                         NewCone({2, 0, 0}, kZ, 1, 0.3)};
       }},
      {"a cylinder on a plane beside another", Two(PositionRelationCylPlaneCyl), besidePlane},
      {"a cylinder on a plane beside another, as before", Two(PositionRelationCylPlaneCyl, 150000),
       besidePlane},
      {"a cylinder in a corner", Two(PositionRelationCylPlanePlane), corner},
      {"a cylinder in a corner, as in 155000", Two(PositionRelationCylPlanePlane, 155000), corner},
      {"a cylinder in a corner, as in 140000", Two(PositionRelationCylPlanePlane, 140000), corner},
      {"an apex on the line of two planes", Two(PositionRelationConePlanePlane),
       [](double e) {
         // The planes meet in the z axis, and the apex may be anywhere on it. The slanted cone
         // axis shows that its direction is not asked about.
         return Surfaces{ConeFromApex({e, 0, 5}, {1, 1, 1}, 0.3), NewPlane({}, {1, 0, 0}),
                         NewPlane({}, {0, 1, 0})};
       }},
      {"a ball where two pipes cross", Two(PositionRelationSphereCylCyl),
       [](double e) {
         // The ball is off in all three directions, by sqrt(3) * 5e-5 or about 8.7e-5 in total,
         // which stays within the tolerance of 1e-4.
         return Surfaces{NewSphere({e, e, e}, 1), NewCylinder({}, {1, 0, 0}, 1),
                         NewCylinder({}, {0, 1, 0}, 1)};
       }},
      {"a ball where a pipe enters an elbow", Two(PositionRelationSphereCylTorus),
       [](double e) {
         return Surfaces{NewSphere({5, 0, e}, 1), NewCylinder({5, 0, 0}, {0, 1, 0}, 1),
                         NewTorus({}, kZ, 5, 1)};
       }},
      {"a ball where two elbows meet", Two(PositionRelationSphereTorusTorus),
       [](double e) {
         // The spines have radius 5 and centres 10 apart, so they touch at {5, 0, 0}, where the
         // ball's centre belongs.
         return Surfaces{NewSphere({5, 0, e}, 1), NewTorus({}, kZ, 5, 1),
                         NewTorus({10, 0, 0}, kZ, 5, 1)};
       }},
      {"an elbow joining two pipes", Two(PositionRelationTorusCylCyl), elbow},
      {"an elbow joining two pipes, as in 155000", Two(PositionRelationTorusCylCyl, 155000), elbow},
      {"a ring round a cylinder on a plane", Two(PositionRelationTorusCylPlane),
       [](double e) {
         // Each neighbour settles one part of the error: the cylinder centres the ring sideways,
         // and the plane sets its height to the tube's radius, 1.
         return Surfaces{NewTorus({e, 0, 1 + e}, kZ, 5, 1), NewCylinder({}, kZ, 4),
                         NewPlane({}, kZ)};
       }},
      {"a ring round a cylinder beside a stacked ring", Two(PositionRelationTorusCylTorus),
       [](double e) {
         return Surfaces{NewTorus({e, 0, e}, kZ, 5, 1), NewCylinder({}, kZ, 4),
                         NewTorus({0, 0, 2}, kZ, 5, 1)};
       }},
      {"an elbow through two balls", Two(PositionRelationTorusSphereSphere),
       [](double e) {
         // Both balls have the tube's radius and centres 5 from the torus's centre, so the spine
         // passes through them.
         return Surfaces{NewTorus({e, 0, 0}, kZ, 5, 1), NewSphere({5, 0, 0}, 1),
                         NewSphere({0, 5, 0}, 1)};
       }},
      {"a ring along the line of two planes", Two(PositionRelationTorusPlanePlane),
       [](double e) {
         return Surfaces{NewTorus({e, 0, 3}, kZ, 5, 1), NewPlane({}, {1, 0, 0}),
                         NewPlane({}, {0, 1, 0})};
       }},
      {"a spine touching two others in their plane", Two(PositionRelationTorusTorusTorus),
       [](double e) {
         // The centre {4, 3} is 5 from both {0, 0} and {8, 0}, which is the sum of the spine
         // radii, 2 + 3.
         return Surfaces{NewTorus({4, 3 + e, 0}, kZ, 2, 0.5), NewTorus({}, kZ, 3, 0.5),
                         NewTorus({8, 0, 0}, kZ, 3, 0.5)};
       }},
      {"a pipe on a plane through two elbows", Three(PositionRelationCylPlaneTorusTorus),
       [](double e) {
         // All rest on z = 0 with their centres at height 1. The pipe's axis, y = 5, is tangent to
         // both spines, at x = 0 and x = 20.
         return Surfaces{NewCylinder({3, 5 + e, 1}, {1, 0, 0}, 1), NewPlane({}, kZ),
                         NewTorus({0, 0, 1}, kZ, 5, 1), NewTorus({20, 0, 1}, kZ, 5, 1)};
       }},
      {"an elbow on a plane joining two pipes", Three(PositionRelationTorusPlaneCylCyl),
       [](double e) {
         return Surfaces{NewTorus({5 + e, 5, 1}, kZ, 5, 1), NewPlane({}, kZ),
                         NewCylinder({0, 0, 1}, {1, 0, 0}, 1),
                         NewCylinder({0, 0, 1}, {0, 1, 0}, 1)};
       }},
  };
  for (const NearCase& near : cases) ExpectCorrectedExactly(near);
}

// Fixes the height at which the sphere belongs by its radius against the spine and the tube,
// including the choice between the centre and a place off it.
TEST_F(PositionRelations, ASphereOnATorusAxisBelongsWhereItTouchesTheTube) {
  RigidTransform move;
  const MX_SURF_t torus = NewTorus({}, kZ, 3, 1);
  // At the torus's centre this sphere reaches past the spine, so it does not touch the tube.
  EXPECT_EQ(PositionRelationSphereTorusOnAxis({0}, NewSphere({}, 4), torus, move), kUnrelated);
  // The same distance holds below the torus: sqrt(3 * 3 + 4 * 4) = 5 = 4 + 1, so the negative
  // height is exact too.
  EXPECT_EQ(PositionRelationSphereTorusOnAxis({0}, NewSphere({0, 0, -4}, 4), torus, move), kExact);
  // Where neither distance reaches past the spine, the sphere belongs at the centre.
  EXPECT_EQ(PositionRelationSphereTorusOnAxis({0}, NewSphere({}, 2), torus, move), kExact);
  // Here 2 + 1 = 3 is just the spine's radius, so the centre is right, but 1e-3 is ten times the
  // tolerance and is not corrected.
  EXPECT_EQ(PositionRelationSphereTorusOnAxis({0}, NewSphere({0, 1e-3, 0}, 2), torus, move),
            kUnrelated);
}

TEST_F(PositionRelations, VersionsChooseTheRulesOfTheirRelease) {
  RigidTransform move;
  // Planes whose normals differ by 1e-6 are unrelated from 160000 whatever their distance.
  const MX_SURF_t plane = NewPlane({}, kZ), tilted = NewPlane({}, Tilted(kZ, 1e-6));
  // Both planes pass through the origin, so the angle alone makes the difference between the two
  // versions.
  EXPECT_EQ(PositionRelationPlanePlane({0}, tilted, plane, move), kUnrelated);
  EXPECT_EQ(PositionRelationPlanePlane({150000}, tilted, plane, move), kExact);
  // Before 160000 a plane had to touch a cone, at the foot of the cone's location.
  const MX_SURF_t cone45 = NewCone({}, kZ, 1, std::numbers::pi / 4);
  EXPECT_EQ(PositionRelationPlaneCone({150000}, NewPlane({1, 0, 0}, {1, 0, 0}), cone45, move),
            kExact);
  EXPECT_EQ(
      PositionRelationPlaneCone({150000}, NewPlane({1 + 5e-5, 0, 0}, {1, 0, 0}), cone45, move),
      kCorrectable);
  // Crossing axes meet whatever the radii; before 160000 only parallel ones were related.
  const MX_SURF_t across = NewCylinder({}, {1, 0, 0}, 1), along = NewCylinder({}, {0, 1, 0}, 7);
  // The axes cross at the origin at right angles, with radii 1 and 7.
  EXPECT_EQ(PositionRelationCylCyl({0}, across, along, move), kExact);
  EXPECT_EQ(PositionRelationCylCyl({150000}, across, along, move), kUnrelated);
  // An apex on the axis has no nearest point of the surface, as was once asked for.
  const MX_SURF_t cone = ConeFromApex({0, 0, 2}, {1, 0, 1}, 0.3);
  const MX_SURF_t cylinder = NewCylinder({}, kZ, 2);
  EXPECT_EQ(PositionRelationConeCyl({0}, cone, cylinder, move), kExact);
  EXPECT_EQ(PositionRelationConeCyl({150000}, cone, cylinder, move), kUnrelated);
  // A plane containing a torus's axis: related from 320007, unrelated before, and before 160100
  // compared at the tube's radius.
  const MX_SURF_t torus = NewTorus({}, kZ, 5, 1);
  EXPECT_EQ(PositionRelationPlaneTorus({0}, NewPlane({}, {1, 0, 0}), torus, move), kExact);
  EXPECT_EQ(PositionRelationPlaneTorus({320000}, NewPlane({}, {1, 0, 0}), torus, move), kUnrelated);
  // The plane x = 1 is one tube radius from the torus's centre, which this version takes as exact
  // although the axis lies in x = 0.
  EXPECT_EQ(PositionRelationPlaneTorus({150000}, NewPlane({1, 0, 0}, {1, 0, 0}), torus, move),
            kExact);
  // A pipe beside a ring that shares its axis was not related before 300000.
  const Surfaces ring{NewTorus({}, kZ, 5, 1), NewCylinder({}, kZ, 4),
                      NewTorus({0, 0, 2}, kZ, 5, 1)};
  // The pipe's radius is 5 - 1 = 4 and the rings are 1 + 1 = 2 apart, so everything touches. The
  // older answer is kNoTest, not kUnrelated, and the two must stay distinct.
  EXPECT_EQ(PositionRelationTorusCylTorus({0}, ring[0], ring[1], ring[2], move), kExact);
  EXPECT_EQ(PositionRelationTorusCylTorus({200000}, ring[0], ring[1], ring[2], move), kNoTest);
}

TEST_F(PositionRelations, OlderReleasesMergeTheCorrectionsOfTwoPlanesTheirOwnWay) {
  // Correctable against the plane x = 0, unrelated to the plane y = 0, four radii away.
  const MX_SURF_t cylinder = NewCylinder({1 + 5e-5, 5, 0}, kZ, 1);
  const MX_SURF_t first = NewPlane({}, {1, 0, 0}), second = NewPlane({}, {0, 1, 0});
  RigidTransform move;
  EXPECT_EQ(PositionRelationCylPlanePlane({0}, cylinder, first, second, move), kUnrelated);
  EXPECT_EQ(PositionRelationCylPlanePlane({155000}, cylinder, first, second, move), kUnrelated);
  // The first releases made the correctable side alone.
  ASSERT_EQ(PositionRelationCylPlanePlane({140000}, cylinder, first, second, move), kCorrectable);
  // Moving the origin reads off the translation: 5e-5 back towards x = 0, and nothing along y
  // despite the second plane.
  EXPECT_LT(Distance(move.ApplyToPoint({}), {-5e-5, 0, 0}), 1e-15);
}

TEST_F(PositionRelations, AmongThreeToriTheOneOfAnotherTubeDecides) {
  // A sits on C's tube; B is far away. Then the same with the parts of B and C swapped.
  const MX_SURF_t a = NewTorus({0, 0, 3}, kZ, 5, 1), far = NewTorus({100, 0, 0}, kZ, 5, 1);
  const MX_SURF_t below = NewTorus({}, kZ, 5, 2);
  RigidTransform move;
  // A and C touch at 1 + 2 = 3 along their axis. B has A's tube radius and is 100 away, yet does
  // not spoil the answer.
  EXPECT_EQ(PositionRelationTorusTorusTorus({0}, a, far, below, move), kExact);
  EXPECT_EQ(PositionRelationTorusTorusTorus({0}, a, below, far, move), kExact);
  // With a tube of 1 the last torus would need A at height 2, not 3, and no torus has a different
  // tube to decide by.
  EXPECT_EQ(PositionRelationTorusTorusTorus({0}, a, far, NewTorus({}, kZ, 5, 1), move), kUnrelated);
}

TEST_F(PositionRelations, SurfacesThatDoNotRestExactlyOnThePlaneAreUnrelated) {
  RigidTransform move;
  // 1e-6 is within the linear tolerance, but resting is judged to 1e-8.
  EXPECT_EQ(PositionRelationCylPlaneTorusTorus({0}, NewCylinder({3, 5, 1}, {1, 0, 0}, 1),
                                               NewPlane({}, kZ), NewTorus({0, 0, 1}, kZ, 5, 1),
                                               NewTorus({20, 0, 1 + 1e-6}, kZ, 5, 1), move),
            kUnrelated);
  // But for the tilt of 1e-6 in the first pipe, this is the exact elbow on a plane from the cases
  // above.
  EXPECT_EQ(PositionRelationTorusPlaneCylCyl({0}, NewTorus({5, 5, 1}, kZ, 5, 1), NewPlane({}, kZ),
                                             NewCylinder({0, 0, 1}, UnitVector({1, 0, 1e-6}), 1),
                                             NewCylinder({0, 0, 1}, {0, 1, 0}, 1), move),
            kUnrelated);
  // Two balls further apart than the spine's diameter cannot both lie on it.
  EXPECT_EQ(PositionRelationTorusSphereSphere({0}, NewTorus({}, kZ, 5, 1), NewSphere({-5, 0, 0}, 1),
                                              NewSphere({5 + 1e-3, 0, 0}, 1), move),
            kUnrelated);
  // Cylinders of different radii cannot both continue the elbow's tube.
  EXPECT_EQ(
      PositionRelationTorusCylCyl({0}, NewTorus({5, 5, 0}, kZ, 5, 1), NewCylinder({}, {1, 0, 0}, 1),
                                  NewCylinder({}, {0, 1, 0}, 1.1), move),
      kUnrelated);
}

}  // namespace
}  // namespace mendrix
