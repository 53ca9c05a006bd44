// The utilities that read or make kernel geometry.
#include <cmath>

#include <vormel/analytic.h>
#include <vormel/bspline.h>

#include "core/util/bounds/non_aligned_box.h"
#include "core/util/geometry/entity_projection.h"
#include "core/util/relations/rigid_transform.h"
#include "core/util/spline/bcurves.h"
#include "kernel/common/analytic_values.h"
#include "kernel/common/memory.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/kernel_test.h"
#include "support/library/samples.h"

namespace mendrix {
namespace {

using testing::ElementsAre;
using KernelGeometry = support::KernelTest;

// The poles come out as one flat list, with as many numbers to a pole as the curve has dimensions,
// so a rational curve shows each weight as the last number of its pole. The values are copied
// before the form is freed, because its pointers must not be read afterwards.
std::vector<double> Coordinates(MX_CURVE_t bcurve) {
  MX_BCURVE_form_t form = MX_BCURVE_form_defaults;
  EXPECT_OK(MX_BCURVE_ask(bcurve, &form));
  const std::vector<double> values(form.vertices, form.vertices + form.n_vertices * form.dimension);
  ToMXApi::Common::FreeBCurveSf(form);
  return values;
}

TEST_F(KernelGeometry, PointsProjectOntoLinesPlanesAndCones) {
  const MX_SURF_t plane = support::NewPlane(kZ, kZ);
  MX_VECTOR_t foot{};
  EXPECT_TRUE(ProjectPointOnPlaneEntity({3, 4, 5}, plane, foot));
  EXPECT_THAT(foot, IsAt({3, 4, 1}));
  // The line passes through (0, 1, 0) and (1, 1, 0), so it runs along x and the foot keeps only
  // the point's x of 3.
  EXPECT_TRUE(ProjectPointOnLineEntity({3, 4, 5}, support::NewLine(kY, kX + kY), foot));
  EXPECT_THAT(foot, IsAt({3, 1, 0}));
  EXPECT_FALSE(ClosestPointOnCone(kX, plane, foot));

  // The apex is the origin, and the generator in the plane y = 0 runs along (3, 0, 4).
  const MX_SURF_t cone = support::NewCone(4.0 * kZ, kZ, 3, std::atan2(3, 4));
  // The unit generator is (0.6, 0, 0.8). For (7, 0, 1) the length along it is 4.2 + 0.8 = 5, which
  // gives (3, 0, 4). For the last point it is 2.22 - 2.72 = -0.5, behind the apex, so the apex
  // itself is nearest.
  for (const auto& [point, nearest] : {std::pair<MX_VECTOR_t, MX_VECTOR_t>{{7, 0, 1}, {3, 0, 4}},
                                       {{0, -2.2, 4.6}, {0, -3, 4}},
                                       {{4.3, 0, -2.6}, {0.3, 0, 0.4}},
                                       {{3.7, 0, -3.4}, kOrigin}}) {
    ASSERT_TRUE(ClosestPointOnCone(point, cone, foot));
    EXPECT_THAT(foot, IsAt(nearest));
  }
  // A point on the axis inside the cone is equally near to a whole circle of points, so there is
  // no single answer to give.
  EXPECT_FALSE(ClosestPointOnCone(kZ, cone, foot));
}

TEST_F(KernelGeometry, MovedSurfacesAreNewCopies) {
  // Scaled about its apex, the origin, a cone keeps its apex, axis and angle.
  const MX_SURF_t cone = support::NewCone(4.0 * kZ, kZ, 3, std::atan2(3, 4));
  RigidTransform move;
  ASSERT_TRUE(move.SetScaling(2, kOrigin));
  MX_SURF_t moved = 0;
  ASSERT_TRUE(move.TransformSurface(cone, moved));
  EXPECT_NE(moved, cone);
  MX_VECTOR_t location{};
  MX_VECTOR_t axis{};
  double radius = 0;
  double halfAngle = 0;
  ASSERT_OK(ToMXApi::Common::AskConeValues(moved, location, axis, radius, halfAngle));
  // Lengths double, the location from 4 to 8 and the radius from 3 to 6, while the half angle
  // stays because scaling keeps angles.
  EXPECT_THAT(location, IsAt(8.0 * kZ));
  EXPECT_THAT(axis, IsAt(kZ));
  EXPECT_DOUBLE_EQ(radius, 6);
  EXPECT_DOUBLE_EQ(halfAngle, std::atan2(3, 4));

  move.SetRotation(kOrigin, kZ, std::acos(-1.0) / 2);
  ASSERT_TRUE(move.TransformSurface(support::NewPlane(kX, kX), moved));
  ASSERT_OK(ToMXApi::Common::AskPlaneValues(moved, location, axis));
  EXPECT_THAT(location, IsAt(kY));
  EXPECT_THAT(axis, IsAt(kY));
  // The variable still holds the turned plane here, so the zero afterwards shows that a failed
  // call clears its output.
  EXPECT_FALSE(move.TransformSurface(0, moved));
  EXPECT_EQ(moved, 0);
}

TEST_F(KernelGeometry, BCurvesMoveBetweenSpaceAndThePlane) {
  const MX_CURVE_t spatial = CreateLinearBCurve({1, 2, 3}, {4, 5, 6});
  const MX_CURVE_t planar = CreateLinearBCurve2D(1, 2, 4, 5);
  // A curve already in the wanted dimension comes back under its own tag, with no copy made.
  EXPECT_EQ(LiftBCurveTo3D(spatial), spatial);
  EXPECT_EQ(FlattenBCurveTo2D(planar), planar);
  EXPECT_THAT(Coordinates(FlattenBCurveTo2D(spatial)), ElementsAre(1, 2, 4, 5));
  EXPECT_THAT(Coordinates(LiftBCurveTo3D(planar)), ElementsAre(1, 2, 0, 4, 5, 0));
  EXPECT_EQ(FlattenBCurveTo2D(support::NewLine(kOrigin, kX)), 0);

  const MX_CURVE_t rational = support::NewBCurveOf({.degree = 1,
                                                    .vertices = {{1, 2, 3}, {2, 2.5, 3}},
                                                    .knots = {0, 0, 1, 1},
                                                    .weights = {1, 2}});
  // Rational poles are stored multiplied by their weight, so (2, 2.5) with weight 2 reads 4, 5, 2.
  // Flattening drops the z and lifting puts 0 in its place, and the weight has to stay last
  // through both.
  EXPECT_THAT(Coordinates(LiftBCurveTo3D(FlattenBCurveTo2D(rational))),
              ElementsAre(1, 2, 0, 1, 4, 5, 0, 2));
  EXPECT_TRUE(IsRationalBGeom(rational));
  EXPECT_FALSE(IsRationalBGeom(spatial));
}

TEST_F(KernelGeometry, OrientedBoxHoldsASurface) {
  // The patch stands on the segment from (0, 0) to (3, 4), which is 5 long, so a box turned to fit
  // it has a half extent of 2.5. A box along x and y would have 1.5 and 2 instead.
  const Points near{kOrigin, {0, 0, 1}};
  const Points far{{3, 4, 0}, {3, 4, 1}};
  const MX_SURF_t patch = support::NewBSurface({near, far});
  EXPECT_FALSE(IsRationalBGeom(patch));
  VHL_NonAlignedBox box;
  ASSERT_TRUE(box.FromSurfaceUVBox(patch));
  EXPECT_TRUE(box.ContainsPoints(0, near, 1e-9) && box.ContainsPoints(0, far, 1e-9));
  EXPECT_FALSE(box.FromSurfaceUVBox(0));
  // Read after the failed call, so that call must also have left the extents alone.
  EXPECT_NEAR(box.halfExtents[0], 2.5, 0.1);
}

}  // namespace
}  // namespace mendrix
