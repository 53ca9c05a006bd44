/*
 * Checks how unevenly a surface's parameters run over given points, and that a cloud sampled from
 * a cylinder is recognised as one. The first test feeds hand-filled surface records to
 * UVDistortion; the second fits a cylinder at a random place and then measures the returned entity
 * against the cloud. Both also cover input that has to be refused.
 */
#include "core/fit/surface_fit.h"
#include "core/simplify/sampled/analytic_surface.h"
#include "kernel/common/entity.h"
#include "kernel/geom/range_many.h"
#include "kernel/values/vector.h"
#include "support/library/operation_test.h"
#include "support/library/samples.h"

namespace mendrix {
namespace {

using PointCloudSurf = support::OperationTest;

TEST(PointCloudDistortion, MeasuresTheSpreadOfSpeeds) {
  VHL_analytic_surface plane;
  plane.type = MX_CLASS_plane;
  plane.location = kOrigin;
  plane.axis = kZ;
  plane.refDirection = kX;
  plane.thirdDirection = kY;
  // Starting below zero shows that the call without points does write its result, 0 and not 1.
  double distortion = -1.0;
  ASSERT_TRUE(UVDistortion(plane, {}, &distortion));
  EXPECT_EQ(distortion, 0.0);
  ASSERT_TRUE(UVDistortion(plane, {{0.1, 0.2, 0}, {-0.3, 0.5, 0}}, &distortion));
  EXPECT_DOUBLE_EQ(distortion, 1.0);

  // Near the pole of a sphere a turn in u is far shorter than at its equator.
  VHL_analytic_surface sphere = plane;
  sphere.type = MX_CLASS_sphere;
  sphere.radius = 1.0;
  // The points lie 1 and 0.1 from the z axis, so their speeds in u differ tenfold.
  ASSERT_TRUE(UVDistortion(sphere, {{1, 0, 0}, {0.1, 0, 0.995}}, &distortion));
  EXPECT_NEAR(distortion, 1.0 / 0.1, 0.1);

  VHL_analytic_surface unknown;
  EXPECT_FALSE(UVDistortion(unknown, {{1, 0, 0}}, &distortion));
}

TEST_F(PointCloudSurf, GivesTheAnalyticSurfaceOfACloud) {
  Random random;
  const MX_VECTOR_t centre = random.Point(), axis = random.Direction();
  const MX_VECTOR_t across = PerpendicularUnitVector(axis), third = Cross(axis, across);
  Points coarse, fine;
  for (int i = 0; i < 40; ++i) {
    for (int j = 0; j < 40; ++j) {
      const double angle = 0.04 * i, height = 0.001 * j;
      const MX_VECTOR_t point =
          centre + axis * height + (across * std::cos(angle) + third * std::sin(angle)) * 0.02;
      fine.push_back(point);
      // Indices 0, 4, ..., 36 both ways leave 100 of the 1600 points.
      if (i % 4 == 0 && j % 4 == 0) coarse.push_back(point);
    }
  }
  MX_SURF_t surf = 0;
  double deviation = 0.0;
  ASSERT_TRUE(GetFittingUVSurf(coarse, &fine, 1e-6, surf, deviation, kCurrentBehaviour));
  EXPECT_EQ(ToMXApi::Common::AskEntityClass(surf), MX_CLASS_cyl);
  EXPECT_LT(deviation, 1e-9);
  double gap = 1.0;
  ToMXApi::Geom::RangeVectorMany(surf, fine, gap);
  EXPECT_LT(gap, 1e-9);

  const Points line{{0, 0, 0}, {0.1, 0, 0}, {0.2, 0, 0}, {0.3, 0, 0}};
  // surf still holds the cylinder, so the checks below show that a failed fit overwrites both
  // outputs.
  EXPECT_FALSE(GetFittingUVSurf(line, nullptr, 1e-6, surf, deviation, kCurrentBehaviour));
  EXPECT_EQ(surf, 0);
  EXPECT_EQ(deviation, 1000.0);
}

}  // namespace
}  // namespace mendrix
