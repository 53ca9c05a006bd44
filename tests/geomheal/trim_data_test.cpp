// The trim-loop model: a spike whose way back is shorter than its way out leaves the way out cut
// at the far end of the way back.
#include "core/geomheal/trimdata/trim_data.h"

#include <cmath>
#include <vector>

#include <gmock/gmock.h>

#include <vormel/entity.h>

#include "support/geometry.h"
#include "support/kernel_test.h"

namespace mendrix {
namespace {

using namespace support;

class TrimData : public KernelTest {};

TEST_F(TrimData, CutsTheLongLegOfASpikeAtTheShortLegsFarEnd) {
  const MX_SURF_t plane = NewPlane({0, 0, 0}, {0, 0, 1});
  // A unit square whose bottom side overshoots its corner: the second leg runs out from x = 1 to
  // 1.2, and the third comes back only as far as 1.1, where the fourth sets off.
  const std::vector<std::vector<MX_UV_t>> legs = {{{0, 0}, {1, 0}},     {{1, 0}, {1.2, 0}},
                                                  {{1.2, 0}, {1.1, 0}}, {{1.1, 0}, {1, 1}},
                                                  {{1, 1}, {0, 1}},     {{0, 1}, {0, 0}}};
  std::vector<MX_CURVE_t> spcurves;
  std::vector<MX_INTERVAL_t> intervals;
  for (const auto& leg : legs) {
    spcurves.push_back(NewSpCurve(plane, leg));
    intervals.push_back(CurveInterval(spcurves.back()));
  }
  // All six legs carry the same loop and set number, so they form one loop in one set.
  std::vector<int> loops(legs.size(), 1), sets(legs.size(), 1);
  VHL_TrimData model({static_cast<int>(legs.size()), spcurves.data(), intervals.data(),
                      loops.data(), sets.data()});
  EXPECT_TRUE(model.RemoveSpikes(1e-6));
  const auto& items = model.sets.at(0)->loops.at(0)->items;
  // The way back has left the loop, and its curve is deleted from the session as well.
  ASSERT_EQ(items.size(), 5u);
  MX_LOGICAL_t alive = MX_LOGICAL_true;
  ASSERT_OK(MX_ENTITY_is(spcurves[2], &alive));
  EXPECT_FALSE(alive);
  const VHL_TrimDataSPCurve& out = *items[1];
  // Evaluated at the end of the item's own interval, which must now stop at x = 1.1 instead of 1.2
  // for the loop to stay closed.
  const MX_VECTOR_t end = CurvePoint(out.WorkingTag(), out.GetInterval().high);
  EXPECT_NEAR(end.x, 1.1, 1e-6);
  EXPECT_NEAR(end.y, 0.0, 1e-6);
}

}  // namespace
}  // namespace mendrix
