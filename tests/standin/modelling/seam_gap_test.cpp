// The gap that sewing measures between the two stretches of curve that it joins.
#include <vector>

#include <gtest/gtest.h>

#include "geometry/bcurve.h"
#include "modelling/sewing/seam_geometry.h"
#include "topology/curve_use.h"

namespace standin {
namespace {

TEST(SeamGap, FollowsACurveThatLeavesItsStartWithAHook) {
  // A straight stretch 1e-5 beside the x axis, with fine spans near its start, so that it is
  // sampled densely there.
  std::vector<double> breaks{0};
  for (int k = 1; k <= 40; ++k) breaks.push_back(k * 1e-4);
  breaks.push_back(1);
  std::vector<Vec3> points;
  for (const double t : breaks) points.push_back({0.1 * t, 1e-5, 0});
  const CurveUse straight{
      0, MakeBCurve(BCurveForm::Of(SplineBasis::Clamped(1, breaks), points)), {0, 1}};
  // Along the axis, but it leaves its start sideways, away from the other, by at most 1.3e-5 (so
  // the gap is 2.3e-5); a search for the first samples' feet that starts there stays there.
  const std::vector<Vec3> hook{{0, 0, 0}, {0, -3e-5, 0}, {0.05, 0, 0}, {0.1, 0, 0}};
  const CurveUse hooked{0, MakeBCurve(BCurveForm::Of({3, {0, 0, 0, 0, 1, 1, 1, 1}}, hook)), {0, 1}};

  for (const auto& [first, second] : {std::pair(straight, hooked), std::pair(hooked, straight)}) {
    EXPECT_LT(GapBetween(first, second, kInfinity, 32), 3e-5);
  }
}

}  // namespace
}  // namespace standin
