// The scalings that give a surface the radius that its neighbours call for.

#include "core/asolver/relations/scale/scale_tests.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "asolver/relations/relation_cases.h"
#include "kernel/common/analytic.h"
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

using ScaleRelations = RelationTest;

// Scales about a point near the surfaces, which must stay where it is.
constexpr Vector kCentre{0.5, 0.25, 0};

// Binds a two-surface test to kCentre and a version, leaving the surfaces and the move as
// arguments, so that tests with longer parameter lists fit one table. The order counts: in the
// table it is s[0] whose radius carries the error, and s[1] gives the radius to reach.
Relation Two(ScaleTest* test, int version = 0) {
  return [test, version](const Surfaces& s, RigidTransform& move) {
    return test({version}, s[0], s[1], kCentre, move);
  };
}
// The same for a surface with two neighbours: s[0] is off, s[1] and s[2] together call for its
// radius.
Relation Three(ScaleTestThree* test, int version = 0) {
  return [test, version](const Surfaces& s, RigidTransform& move) {
    return test({version}, s[0], s[1], s[2], kCentre, move);
  };
}

// A radius off by a relative error.
double Off(double radius, double error) { return radius * (1 + error); }

// Each maker takes the relative error e and puts it on one radius of the first surface. The
// neighbours are built exact, so the right radius follows from their numbers alone.
TEST_F(ScaleRelations, NearRadiiAreScaledUntilTheyRelateExactly) {
  const NearCase cases[] = {
      {"equal cylinders", Two(ScaleRelationCylCyl),
       [](double e) {
         return Surfaces{NewCylinder({}, {0, 0, 1}, Off(10, e)), NewCylinder({}, {1, 0, 0}, 10)};
       }},
      {"a ball in a cylinder", Two(ScaleRelationSphereCyl),
       [](double e) {
         return Surfaces{NewSphere({}, Off(2, e)), NewCylinder({}, {0, 0, 1}, 2)};
       }},
      {"a cylinder on a torus's outer equator", Two(ScaleRelationCylTorus),
       [](double e) {
         // The outer equator has the radius 5 + 1 = 6, which the cylinder about the same axis must
         // have.
         return Surfaces{NewCylinder({}, {0, 0, 1}, Off(6, e)), NewTorus({}, {0, 0, 1}, 5, 1)};
       }},
      {"a cylinder continuing the tube", Two(ScaleRelationCylTorus),
       [](double e) {
         // The axis passes through (5, 0, 0), a point of the circle at the tube's middle, along
         // that circle's tangent there. The cylinder therefore runs on from the tube and needs the
         // minor radius 1.
         return Surfaces{NewCylinder({5, 0, 0}, {0, 1, 0}, Off(1, e)),
                         NewTorus({}, {0, 0, 1}, 5, 1)};
       }},
      {"a ball in the tube", Two(ScaleRelationSphereTorus),
       [](double e) {
         return Surfaces{NewSphere({5, 0, 0}, Off(1, e)), NewTorus({}, {0, 0, 1}, 5, 1)};
       }},
      {"stacked tori on one equator", Two(ScaleRelationTorusTorus),
       [](double e) {
         // The circle they share is the inner equator of the first, 5 - 1 = 4, and the outer one
         // of the second, 2 + 2 = 4. The error is on the major radius alone, so the tube of 1 is
         // exact before the scaling.
         return Surfaces{NewTorus({}, {0, 0, 1}, Off(5, e), 1), NewTorus({}, {0, 0, 1}, 2, 2)};
       }},
      {"an equator on another's tube", Two(ScaleRelationTorusTorus),
       [](double e) {
         // The outer equator of the first, 1.5 + 0.5 = 2, has to match the tube radius 2 of the
         // second.
         return Surfaces{NewTorus({}, {0, 0, 1}, Off(1.5, e), 0.5), NewTorus({}, {1, 0, 0}, 4, 2)};
       }},
      {"a cylinder in a slot", Three(ScaleRelationCylPlanePlane),
       [](double e) {
         // The planes z = 0 and z = 10 face each other, so the slot of 10 calls for a radius of 5
         // about an axis at z = 5. The error enters negated: a positive e makes the cylinder too
         // small.
         return Surfaces{NewCylinder({0, 0, 5}, {1, 0, 0}, Off(5, -e)), NewPlane({}, {0, 0, 1}),
                         NewPlane({0, 0, 10}, {0, 0, -1})};
       }},
      {"a cylinder between a plane and a cylinder", Three(ScaleRelationCylPlaneCyl),
       [](double e) {
         // The lower cylinder reaches up to z = 2 and the plane lies at z = 10. The gap of 8 gives
         // the radius 4 and the axis height 6.
         return Surfaces{NewCylinder({0, 0, 6}, {1, 0, 0}, Off(4, -e)),
                         NewPlane({0, 0, 10}, {0, 0, 1}), NewCylinder({}, {1, 0, 0}, 2)};
       }},
      {"a cylinder bridging two", Three(ScaleRelationCylCylCyl),
       [](double e) {
         // Along x the gap runs from 1 to 6 - 2 = 4, so the radius is 1.5 and the middle 2.5. The
         // axis stands 1 off the line of centres, which shows that the radius comes from the gap
         // and not from the distance to either axis.
         return Surfaces{NewCylinder({2.5, 1, 0}, {0, 0, 1}, Off(1.5, -e)),
                         NewCylinder({}, {0, 0, 1}, 1), NewCylinder({6, 0, 0}, {0, 0, 1}, 2)};
       }},
      {"a ball in the tube of one of two tori", Three(ScaleRelationSphereTorusTorus),
       [](double e) {
         // The ball's centre lies on the middle circle of the first torus but not on that of the
         // second, which is in the plane x = 0. So the radius to reach is 1, not 2.
         return Surfaces{NewSphere({5, 0, 0}, Off(1, e)), NewTorus({}, {0, 0, 1}, 5, 1),
                         NewTorus({}, {1, 0, 0}, 5, 2)};
       }},
      {"a torus round a cylinder on a plane", Three(ScaleRelationTorusCylPlane),
       [](double e) {
         // The torus is centred on the cylinder's axis, and its outer radius 1.5 + 0.5 = 2 equals
         // the cylinder's. The cylinder also touches the plane, its axis being 2 above it.
         return Surfaces{NewTorus({0, 0, 2}, {0, 0, 1}, Off(1.5, e), 0.5),
                         NewCylinder({0, 0, 2}, {1, 0, 0}, 2), NewPlane({}, {0, 0, 1})};
       }},
  };
  for (const NearCase& near : cases) ExpectCorrectedExactly(near);
}

TEST_F(ScaleRelations, AFilletRingIsGivenTheRadiusAtWhichItsTubeTouchesConeAndPlane) {
  // The cone stands on the plane z = 0 with its apex up; the ring's tube touches both, outside the
  // cone. Scaling cannot keep the tube's radius, so only the major radius is made to fit.
  constexpr double kHalf = 0.4, kHeight = 3, kTube = 0.5;
  // In the half plane (r, z) the cone is the line r cos + (z - kHeight) sin = 0. The tube's centre
  // (major, kTube) must be kTube away from it; solving for major gives about 1.6 with these
  // numbers.
  const double major = (kTube - (kTube - kHeight) * std::sin(kHalf)) / std::cos(kHalf);
  const MX_SURF_t cone = NewCone({0, 0, kHeight}, {0, 0, -1}, 0, kHalf);
  const MX_SURF_t plane = NewPlane({}, {0, 0, 1});
  RigidTransform move;
  EXPECT_EQ(ScaleRelationTorusConePlane({0}, NewTorus({0, 0, kTube}, {0, 0, 1}, major, kTube), cone,
                                        plane, kCentre, move),
            kExact);
  const MX_SURF_t near = NewTorus({0, 0, kTube}, {0, 0, 1}, Off(major, 5e-5), kTube);
  // A relative error of 5e-5 is about 8e-5 in length here. The assertion is fatal because the
  // steps below apply the move.
  ASSERT_EQ(ScaleRelationTorusConePlane({0}, near, cone, plane, kCentre, move), kCorrectable);
  MX_SURF_t moved = MX_ENTITY_null;
  ASSERT_TRUE(move.TransformSurface(near, moved));
  MX_TORUS_form_t form{};
  ASSERT_OK(ToMXApi::Common::AskTorus(moved, form));
  EXPECT_NEAR(form.major_radius, major, 1e-12);
}

// A rule that has nothing to ask for answers kExact, the same as a relation that already holds.
// kUnrelated is the answer where the rule applies but the radius is too far off.
TEST_F(ScaleRelations, RulesThatDoNotApplyImposeNothing) {
  RigidTransform move;
  const MX_SURF_t cylinder = NewCylinder({0, 0, 5}, {1, 0, 0}, 3);
  // Planes at an angle leave no slot.
  EXPECT_EQ(ScaleRelationCylPlanePlane({0}, cylinder, NewPlane({}, {0, 0, 1}),
                                       NewPlane({}, {0, 1, 0}), kCentre, move),
            kExact);
  // The gap of 3 wants a radius of 1.5 where a cylinder of 1 stands: too far to correct.
  EXPECT_EQ(ScaleRelationCylPlaneCyl({0}, NewCylinder({0, 0, 1}, {1, 0, 0}, 1),
                                     NewPlane({0, 0, 5}, {0, 0, 1}), NewCylinder({}, {1, 0, 0}, 2),
                                     kCentre, move),
            kUnrelated);
  // A ball fits a torus anyhow.
  EXPECT_EQ(ScaleRelationSphereTorus({0}, NewSphere({}, 0.7), NewTorus({}, {0, 0, 1}, 5, 1),
                                     kCentre, move),
            kExact);
  // Before 160000 a torus was not fitted to a cylinder on a plane.
  const Surfaces ring{NewTorus({0, 0, 2}, {0, 0, 1}, 1.5001, 0.5),
                      NewCylinder({0, 0, 2}, {1, 0, 0}, 2), NewPlane({}, {0, 0, 1})};
  EXPECT_EQ(ScaleRelationTorusCylPlane({150000}, ring[0], ring[1], ring[2], kCentre, move), kExact);
  // Version 0 gets the newer rule, so it does not count as an old release. The ring's outer radius
  // 1.5001 + 0.5 is 1e-4 more than the cylinder's 2, which leaves something to correct.
  EXPECT_EQ(ScaleRelationTorusCylPlane({0}, ring[0], ring[1], ring[2], kCentre, move),
            kCorrectable);
}

TEST_F(ScaleRelations, ACorrectionScalesAboutTheCentre) {
  RigidTransform move;
  ASSERT_EQ(ScaleRelationCylCyl({0}, NewCylinder({}, {0, 0, 1}, 10 + 5e-4),
                                NewCylinder({}, {0, 0, 1}, 10), kCentre, move),
            kCorrectable);
  // The centre is about 0.56 from the origin. A scaling about the origin instead would shift it by
  // about 2.8e-5, far more than the bound.
  EXPECT_LT(Distance(move.ApplyToPoint(kCentre), kCentre), 1e-12);
  // A direction ignores the translation, so the length of a transformed unit vector is the scale
  // factor itself: wanted radius over present radius.
  EXPECT_NEAR(Length(move.ApplyToDirection({1, 0, 0})), 10 / (10 + 5e-4), 1e-15);
  // An error of 5e-9 already counts as exact, whereas 5e-4 above is corrected.
  EXPECT_EQ(ScaleRelationCylCyl({0}, NewCylinder({}, {0, 0, 1}, 10 + 5e-9),
                                NewCylinder({}, {0, 0, 1}, 10), kCentre, move),
            kExact);
}

}  // namespace
}  // namespace mendrix
