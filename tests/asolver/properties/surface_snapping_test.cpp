// New surfaces that take over an axis line, a direction or radii.

#include "core/asolver/properties/surface_snapping.h"

#include <gtest/gtest.h>

#include "asolver/properties/analytic_surfaces.h"
#include "kernel/common/analytic.h"
#include "kernel/common/derived_geom.h"
#include "kernel/common/entity.h"
#include "support/builders.h"
#include "support/geoms.h"
#include "support/kernel_test.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace mendrix::testing;
using SurfaceSnappingTest = support::KernelTest;
namespace Common = ToMXApi::Common;

TEST_F(SurfaceSnappingTest, PutsAPlaneThroughTheAxisPointAndASphereAtIt) {
  const MX_SURF_t plane = Plane({0, 0, 0}, {0, 0, 1});
  const int moved = SnapSurfaceToAxis(0, plane, {{3, 4, 1e-5}, {0, 0, 1}}, nullptr);
  MX_PLANE_form_t form{};
  ASSERT_OK(Common::AskPlane(moved, form));
  EXPECT_EQ(form.placement.location.z, 1e-5);
  EXPECT_EQ(form.placement.axis.z, 1.0);

  const int sphere = SnapSurfaceToAxis(0, Sphere({0, 0, 0}, 2), {{1, 2, 3}, {1, 0, 0}}, nullptr);
  MX_SPHERE_form_t ball{};
  ASSERT_OK(Common::AskSphere(sphere, ball));
  EXPECT_EQ(ball.placement.location.y, 2.0);
  EXPECT_EQ(ball.radius, 2.0);

  const MX_SURF_t cylinder = Cylinder({0, 0, 5}, {0, 0, 1}, 1);
  MX_CYL_form_t cyl{};
  ASSERT_OK(
      Common::AskCyl(SnapSurfaceToAxis(0, cylinder, {{1e-5, 0, 0}, {0, 0, 1}}, nullptr), cyl));
  EXPECT_EQ(cyl.placement.location.x, 1e-5);
  EXPECT_EQ(cyl.placement.location.z, 5.0);  // the foot of the old location
}

TEST_F(SurfaceSnappingTest, MovesASpunProfileWithItsAxisFromRelease37_0_7) {
  const MX_CURVE_t profile = support::NewLine({1, 0, 0}, {2, 0, 1});
  MX_SURF_t spun = 0;
  ASSERT_OK(Common::CreateSpun(profile, {0, 0, 0}, {0, 0, 1}, spun));
  for (const auto& [version, moves] : {std::pair{370006, false}, std::pair{0, true}}) {
    SCOPED_TRACE(version);
    const int made = SnapSurfaceToAxis(version, spun, {{1e-5, 0, 0}, {0, 0, 1}}, nullptr);
    MX_CURVE_t newProfile = 0;
    MX_VECTOR_t point{}, direction{};
    ASSERT_OK(Common::AskSpun(made, newProfile, point, direction));
    EXPECT_EQ(point.x, 1e-5);
    EXPECT_NE(newProfile, profile);
    MX_LINE_form_t line{};
    ASSERT_OK(MX_LINE_ask(newProfile, &line));
    EXPECT_EQ(line.location.x, moves ? 1 + 1e-5 : 1.0);
  }
  EXPECT_EQ(SnapSurfaceToAxis(150000, spun, {{1e-5, 0, 0}, {0, 0, 1}}, nullptr), 0);
  // A B-surface needs a sweep fit.
  const MX_SURF_t bsurf = support::NewBSurface({{{0, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0.1}}});
  SweepFitMap fits;
  EXPECT_EQ(SnapSurfaceToAxis(0, bsurf, {{0, 0, 0}, {0, 0, 1}}, nullptr), 0);
  EXPECT_EQ(SnapSurfaceToAxis(0, bsurf, {{0, 0, 0}, {0, 0, 1}}, &fits), 0);
}

TEST_F(SurfaceSnappingTest, SweepsTheProfileOfAHelicalFitAboutTheNewAxis) {
  const MX_SURF_t bsurf =
      support::NewBSurface({{{1, 0, 0}, {1, 0, 0.01}}, {{1.1, 0, 0}, {1.1, 0, 0.01}}});
  SweepFitMap fits;
  SweepAxisRecord& record = fits[bsurf];
  record.kind = SweepAxisRecord::kAxis;
  record.endTurn = 1;
  record.pitch = 0.02;
  record.longRangeMiddle = 0.5;
  record.axisDirection = {0, 0, 1};
  const int version = 0;
  const int moved = SnapSurfaceToAxis(version, bsurf, {{1e-5, 1, 0}, {0, 0, 1}}, &fits);
  ASSERT_NE(moved, 0);
  ASSERT_TRUE(fits.contains(moved));
  EXPECT_EQ(fits.at(moved).axisPoint.x, 1e-5);
  EXPECT_EQ(fits.at(moved).axisPoint.y, 1.0);  // the old axis point's foot on the new line
  EXPECT_EQ(fits.at(moved).pitch, 0.02);
  const int turned = SnapSurfaceToDirection(version, bsurf, {0, 1e-6, 1}, nullptr, &fits);
  ASSERT_NE(turned, 0);
  EXPECT_NEAR(fits.at(turned).axisDirection.y, 1e-6, 1e-12);
}

TEST_F(SurfaceSnappingTest, TurnsABasisOntoADirection) {
  MX_VECTOR_t direction{0, 0, -1}, location{1, 2, 3}, axis{0, 0, 1}, reference{1, 0, 1e-9};
  RotateBasisToDirection(direction, location, axis, reference, nullptr);
  EXPECT_EQ(direction.z, 1.0);
  EXPECT_EQ(axis.z, 1.0);
  EXPECT_EQ(reference.z, 0.0);
  EXPECT_EQ(location.x, 1.0);

  const MX_SURF_t cylinder = Cylinder({1, 0, 0}, {0, 0, 1}, 1);
  const MX_VECTOR_t centre{0, 0, 0};
  const double angle = 1e-5;
  for (const MX_VECTOR_t* about : {&centre, static_cast<const MX_VECTOR_t*>(nullptr)}) {
    MX_CYL_form_t form{};
    const int made =
        SnapSurfaceToDirection(0, cylinder, {0, std::sin(angle), std::cos(angle)}, about, nullptr);
    ASSERT_OK(Common::AskCyl(made, form));
    EXPECT_NEAR(form.placement.axis.y, std::sin(angle), 1e-16);
    EXPECT_NEAR(form.placement.axis.x, 0.0, 1e-16);
    // Turned about the x axis through the centre, the location stays; it stays without one too.
    EXPECT_EQ(form.placement.location.x, 1.0);
  }
  const MX_SURF_t offCentre = Cylinder({0, 1, 0}, {0, 0, 1}, 1);
  MX_CYL_form_t form{};
  ASSERT_OK(Common::AskCyl(
      SnapSurfaceToDirection(0, offCentre, {0, std::sin(angle), std::cos(angle)}, &centre, nullptr),
      form));
  EXPECT_NEAR(form.placement.location.y, std::cos(angle), 1e-15);
  EXPECT_NEAR(form.placement.location.z, -std::sin(angle), 1e-15);
  for (const int version : {0, 370000, 160000, 150000}) {
    EXPECT_EQ(SnapSurfaceToDirection(version, Sphere({0, 0, 0}, 1), {0, 0, 1}, nullptr, nullptr),
              0);
  }
}

TEST_F(SurfaceSnappingTest, TurnsLegacySurfacesByTheAngleRelation) {
  const MX_SURF_t plane = Plane({0, 0, 0}, {1e-5, 0, 1});
  const MX_VECTOR_t centre{0.5, 0.5, 0.5};
  MX_PLANE_form_t form{};
  ASSERT_OK(
      Common::AskPlane(SnapSurfaceToDirectionLegacy(360000, plane, {0, 0, -1}, &centre), form));
  EXPECT_EQ(form.placement.axis.z, 1.0);
  EXPECT_NEAR(form.placement.location.x, centre.x, 1e-5);  // the centre's foot on the old plane
  const MX_CURVE_t profile = support::NewLine({1, 0, 0}, {2, 0, 1});
  MX_SURF_t spun = 0;
  ASSERT_OK(Common::CreateSpun(profile, {0, 0, 0}, {0, 0, 1}, spun));
  EXPECT_EQ(SnapSurfaceToDirection(150000, spun, {1e-5, 0, 1}, nullptr, nullptr), 0);
  EXPECT_NE(SnapSurfaceToDirection(160000, spun, {1e-5, 0, 1}, nullptr, nullptr), 0);
}

TEST_F(SurfaceSnappingTest, ChangesARadiusOnlyWhereItDiffers) {
  const MX_SURF_t cylinder = Cylinder({0, 0, 0}, {0, 0, 1}, 5);
  EXPECT_EQ(SnapSurfaceToRadius(0, cylinder, {5 + 5e-9, 0.0}, nullptr), 0);
  MX_CYL_form_t cyl{};
  ASSERT_OK(Common::AskCyl(SnapSurfaceToRadius(0, cylinder, {5 + 1e-5, 0.0}, nullptr), cyl));
  EXPECT_EQ(cyl.radius, 5 + 1e-5);
  EXPECT_EQ(cyl.placement.axis.z, 1.0);

  const MX_SURF_t torus = Torus({0, 0, 0}, {0, 0, 1}, 10, 2);
  EXPECT_EQ(SnapSurfaceToRadius(0, torus, {0.0, 0.0}, nullptr), 0);
  MX_TORUS_form_t form{};
  ASSERT_OK(Common::AskTorus(SnapSurfaceToRadius(0, torus, {0.0, 10.001}, nullptr), form));
  EXPECT_EQ(form.major_radius, 10.001);
  EXPECT_EQ(form.minor_radius, 2.0);

  const MX_SURF_t cone = Cone({0, 0, 0}, {0, 0, 1}, 1, 0.3);
  EXPECT_EQ(SnapSurfaceToRadius(0, cone, {1.001, 0.0}, nullptr), 0);
  EXPECT_EQ(SnapSurfaceToRadius(160000, cone, {1.001, 0.0}, nullptr), 0);
  EXPECT_NE(SnapSurfaceToRadius(150000, cone, {1.001, 0.0}, nullptr), 0);
}

TEST_F(SurfaceSnappingTest, RefitsTheAxisToTheFacesInABox) {
  // The location is refitted to the old surface's points in the box with the new radius held;
  // round a whole cylinder that leaves the axis where it was.
  const MX_BODY_t cylinderBody = support::CylinderBody(0.02, 0.05);
  const MX_FACE_t side = support::FacesOfClass(cylinderBody, MX_CLASS_cyl).front();
  const MX_SURF_t surface = support::SurfOf(side);
  const MX_BOX_t box{-0.021, -0.021, 0, 0.021, 0.021, 0.05};
  MX_CYL_form_t before{}, after{};
  ASSERT_OK(Common::AskCyl(surface, before));
  ASSERT_OK(Common::AskCyl(SnapSurfaceToRadius(0, surface, {0.02 + 1e-6, 0.0}, &box), after));
  EXPECT_EQ(after.radius, 0.02 + 1e-6);
  // The samples on the axis have no single closest point, so the fit is not quite symmetric; the
  // axis moves by less than the radius changed.
  EXPECT_NEAR(after.placement.location.x, before.placement.location.x, 1e-6);
  EXPECT_NEAR(after.placement.location.y, before.placement.location.y, 1e-6);
}

}  // namespace
}  // namespace mendrix
