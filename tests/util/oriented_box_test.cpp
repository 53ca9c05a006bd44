/*
 * Compares the overlap test of oriented boxes with a slower one built from edge clipping, then
 * checks splitting, growing and containment on boxes worked out by hand. Random thin boxes are
 * turned into corners, and the edges between the corners of one box are clipped against the three
 * slabs of the other.
 */
#include <algorithm>
#include <cmath>

#include "core/util/bounds/non_aligned_box.h"
#include "support/library/samples.h"

namespace mendrix {
namespace {

VHL_NonAlignedBox RandomBox(Random& random) {
  VHL_NonAlignedBox box;
  box.centre = random.Point();
  box.axes[0] = random.Direction();
  // The cross product makes the second axis perpendicular to the first, and the third completes a
  // right-handed frame.
  box.axes[1] = UnitVector(Cross(box.axes[0], random.Direction()));
  box.axes[2] = Cross(box.axes[0], box.axes[1]);
  box.halfExtents = {1.5, 0.5, 0.1};
  return box;
}

// Bit k of a corner's index picks the side along axis k, so corner 5 (binary 101) is on the plus
// side of axes 0 and 2. EdgeEnters relies on this: corners that differ in one bit share an edge.
Points Corners(const VHL_NonAlignedBox& box) {
  Points corners(8, box.centre);
  for (int i = 0; i < 8; ++i) {
    for (int k = 0; k < 3; ++k)
      corners[i] += box.axes[k] * box.halfExtents[k] * (i >> k & 1 ? 1 : -1);
  }
  return corners;
}

// Whether a point of one of a's edges is inside b.
bool EdgeEnters(const VHL_NonAlignedBox& a, const VHL_NonAlignedBox& b) {
  const Points corners = Corners(a);
  for (int i = 0; i < 8; ++i) {
    // Where the bit is already set the edge shrinks to the corner itself. Its run is then zero,
    // and the divisions give infinities that accept the corner inside a slab and reject it
    // outside.
    for (const int bit : {1, 2, 4}) {
      const MX_BOX_t edge = BoxFromCorners(corners[i], corners[i | bit]);
      double low = 0;
      double high = 1;
      for (int k = 0; k < 3; ++k) {
        const double start = Dot(MinCorner(edge) - b.centre, b.axes[k]);
        const double run = Dot(MaxCorner(edge) - MinCorner(edge), b.axes[k]);
        // With a half extent of 0.5, a start of -1 and a run of 2, the edge is in the slab from
        // 0.25 to 0.75. A negative run meets the far side first, hence the sorting.
        const auto [in, out] =
            std::minmax({(-b.halfExtents[k] - start) / run, (b.halfExtents[k] - start) / run});
        low = std::max(low, in);
        high = std::min(high, out);
      }
      if (low <= high) return true;
    }
  }
  return false;
}

TEST(OrientedBox, OverlapAgreesWithEdgeClipping) {
  Random random;
  int overlaps = 0;
  for (int i = 0; i < 300; ++i) {
    const VHL_NonAlignedBox a = RandomBox(random);
    const VHL_NonAlignedBox b = RandomBox(random);
    // Both directions are needed, since an edge of one box can pierce a face of the other while no
    // edge of the other enters the first.
    ASSERT_EQ(a.Overlaps(b, 0), EdgeEnters(a, b) || EdgeEnters(b, a));
    overlaps += a.Overlaps(b, 0);
  }
  // Guards against random boxes that nearly always or nearly never meet, which would make the
  // comparison empty.
  EXPECT_NEAR(overlaps, 150, 100);
}

TEST(OrientedBox, SplitsGrowsAndContains) {
  VHL_NonAlignedBox box;
  VHL_NonAlignedBox lower;
  VHL_NonAlignedBox upper;
  box.halfExtents = {2, 1, 1};
  EXPECT_FALSE(box.Split(0, 1, lower, upper));
  EXPECT_FALSE(box.Split(3, 0.5, lower, upper));
  // The box runs from -2 to 2 along x, so a quarter of the way is -1. The pieces are -2 to -1,
  // centred at -1.5, and -1 to 2, centred at 0.5.
  ASSERT_TRUE(box.Split(0, 0.25, lower, upper));
  EXPECT_THAT(lower.centre, IsAt(-1.5 * kX));
  EXPECT_THAT(upper.centre, IsAt(0.5 * kX));
  EXPECT_EQ(upper.halfExtents[0], 1.5);
  unsigned axis = 0;
  // The axis is written even when the answer is false. Axes 1 and 2 tie here, and the first of
  // them is given.
  EXPECT_FALSE(lower.LongestAxis(2, axis));
  EXPECT_EQ(axis, 1U);

  EXPECT_TRUE(box.ContainsPoint(380004, {0, 1 + 1e-9, 0}, 1e-8));
  EXPECT_FALSE(box.ContainsPoint(380003, {0, 1 + 1e-9, 0}, 1e-8));

  // The box is now a segment along z with two null axes. Growing has to find directions for them
  // as well as lengthen the segment to 3 on each side.
  box.axes = {kZ, kOrigin, kOrigin};
  box.halfExtents = {2, 0, 0};
  box.Grow(1);
  EXPECT_TRUE(box.ContainsPoint(0, {0.9, 0.9, 2.9}, 0));
  EXPECT_FALSE(box.ContainsPoint(0, {0, 1.1, 0}, 0));
}

}  // namespace
}  // namespace mendrix
