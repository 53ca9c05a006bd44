// The surfaces that a hole is filled with when no plane or model surface will do.
#include "modelling/sewing/patch_surface.h"

#include <vector>

#include <gtest/gtest.h>

#include "geometry/analytic_curves.h"

namespace standin {
namespace {

CurveUse Stretch(Vec3 from, Vec3 to) {
  const double length = Distance(from, to);
  return {0, std::make_shared<Line>(Axis{from, (to - from) / length}), {0, length}};
}

TEST(PatchSurface, FollowsARimWhoseSidesMeetWithSteps) {
  // The rim of a sewn sheet round a hole: the faces beside it were moved by half a gap of 1e-4
  // along their normals, so where two of them meet the rim steps by up to that much across the
  // hole's plane. The hole is long, with a narrow arm.
  const double offset = 5e-5;
  const double xy[8][2] = {{0, 0},     {0, 1.9},   {1.6, 1.9}, {1.6, 1.7},
                           {1.4, 1.5}, {0.4, 1.5}, {0.1, 1.2}, {0.1, 0}};
  const double heights[8] = {offset, -offset, 0, offset, 0, -offset, 0, offset};
  std::vector<CurveUse> rim;
  for (int i = 0; i < 8; ++i) {
    const auto& [x0, y0] = xy[i];
    const auto& [x1, y1] = xy[(i + 1) % 8];
    rim.push_back(Stretch({x0, y0, heights[i]}, {x1, y1, heights[i]}));
  }
  const double tolerance = 2e-4;
  const SurfacePtr patch = PatchThrough(rim, tolerance);
  ASSERT_NE(patch, nullptr);
  for (const CurveUse& side : rim) EXPECT_LE(GapToSurface(side, *patch), tolerance);
}

}  // namespace
}  // namespace standin
