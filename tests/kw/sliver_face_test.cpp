/*
 * Checks that a face counts as a sliver only if it is narrow all along its boundary, under both
 * the current and an older behaviour.
 */
#include "core/kw/sliver_face.h"

#include "api/version.h"
#include "support/builders.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using namespace support;
using SliverFace = OperationTest;

constexpr double kWidth = 1e-4;

TEST_F(SliverFace, IsNarrowAlongItsWholeBoundary) {
  // Against the limit of 1e-4 the strip is half as wide and the wide one twice. The flag is narrow
  // up to x = 0.08 and then opens to 0.02, which rules it out.
  const struct {
    const char* name;
    MX_BODY_t body;
    bool isSliver;
  } cases[] = {
      {"strip", RectangleSheet(0.1, 5e-5), true},
      {"needle", PolygonSheet({{0, 0, 0}, {0.1, 0, 0}, {0.05, 5e-5, 0}}), true},
      {"wide strip", RectangleSheet(0.1, 2e-4), false},
      {"flag on a pole",
       PolygonSheet({{0, 0, 0}, {0.1, 0, 0}, {0.1, 0.02, 0}, {0.08, 5e-5, 0}, {0, 5e-5, 0}}),
       false},
  };
  for (const int version : {kCurrentBehaviour, Release(14, 0, 0)}) {
    UseBehaviour(version);
    for (const auto& [name, body, isSliver] : cases) {
      SCOPED_TRACE(testing::Message() << name << " in " << version);
      const int lines = EntityCount(MX_CLASS_line);
      double measured = -1;
      EXPECT_EQ(IsSliverFace(Faces(body)[0], kWidth, &measured), isSliver);
      // Holds for the wide faces too, so for them the measured value is not the true width.
      EXPECT_LE(measured, kWidth);
      if (isSliver) {
        EXPECT_GT(measured, 3e-5);
      }
      EXPECT_EQ(EntityCount(MX_CLASS_line), lines);
    }
  }
}

TEST_F(SliverFace, MayBeABandBetweenRings) {
  // The side is a band 5e-5 high, while the flat ends are 4e-3 across.
  const MX_BODY_t coin = CylinderBody(0.002, 5e-5);
  EXPECT_TRUE(IsSliverFace(FacesOfClass(coin, MX_CLASS_cyl)[0], kWidth));
  EXPECT_FALSE(IsSliverFace(FacesOfClass(coin, MX_CLASS_plane)[0], kWidth));
}

}  // namespace
}  // namespace mendrix
