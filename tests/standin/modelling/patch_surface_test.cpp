// The surfaces that a hole is filled with when no plane or model surface will do.
#include "modelling/sewing/patch_surface.h"

#include <vector>

#include <gtest/gtest.h>

#include "geometry/analytic_curves.h"
#include "geometry/closest_point.h"

namespace standin {
namespace {

CurveUse Stretch(Vec3 from, Vec3 to) {
  const double length = Distance(from, to);
  return {0, std::make_shared<Line>(Axis{from, (to - from) / length}), {0, length}};
}

TEST(PatchSurface, FollowsARimWhoseSidesMeetWithSteps) {
  // The rim of a sewn sheet round a hole: the faces beside it were moved by half a gap of 1e-4
  // along their normals, so where two of them meet the rim steps by up to that much across the
  // hole's plane. The hole is long, with a narrow arm. At a hundredth of the size, as on a solid of
  // centimetres, the steps ask more of the fit, and a patch that meets the rim could swing far out
  // of the hole's plane inside it.
  const double offset = 5e-5, tolerance = 2e-4;
  const double xy[8][2] = {{0, 0},     {0, 1.9},   {1.6, 1.9}, {1.6, 1.7},
                           {1.4, 1.5}, {0.4, 1.5}, {0.1, 1.2}, {0.1, 0}};
  const double heights[8] = {offset, -offset, 0, offset, 0, -offset, 0, offset};
  const double inside[3][2] = {{0.8, 1.7}, {0.05, 0.6}, {1.5, 1.8}};
  for (const double scale : {1.0, 0.01}) {
    SCOPED_TRACE(scale);
    std::vector<CurveUse> rim;
    for (int i = 0; i < 8; ++i) {
      const auto& [x0, y0] = xy[i];
      const auto& [x1, y1] = xy[(i + 1) % 8];
      rim.push_back(
          Stretch({scale * x0, scale * y0, heights[i]}, {scale * x1, scale * y1, heights[i]}));
    }
    const SurfacePtr patch = PatchThrough(rim, tolerance);
    ASSERT_NE(patch, nullptr);
    for (const CurveUse& side : rim) EXPECT_LE(GapToSurface(side, *patch), tolerance);
    // Within the rim the patch keeps to its plane about as closely as the rim does.
    for (const auto& [x, y] : inside) {
      EXPECT_LE(ClosestPoint(*patch, {scale * x, scale * y, 0}).distance, 2 * offset + tolerance);
    }
  }
}

}  // namespace
}  // namespace standin
