// The measures of a region and its ends, and the growth steps through which the manager finds a
// region along the loop of a face.
#include <algorithm>

#include <gmock/gmock.h>

#include "api/version.h"
#include "core/narrow/region/narrow_region.h"
#include "narrow_models.h"
#include "support/builders.h"
#include "support/kernel_test.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using namespace narrowtest;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using RegionMeasures = OperationTest;

TEST_F(RegionMeasures, TheStripOfAChamferedBlockIsFoundAlongItsLoopAndNowhereElse) {
  const ChamferedBlock block(1e-5);
  LoopManager manager(Faces(block.body), 1e-4);
  ASSERT_EQ(manager.Find(), kNarrowSuccess);
  ASSERT_EQ(manager.regions.size(), 1u);
  NarrowRegion& region = manager.regions[0];
  EXPECT_EQ(manager.regionSeeds.at(0), 4);  // the strip's loop
  EXPECT_TRUE(region.HasEdges());
  // The long edges face each other from the two sides; the short ones close the ends, or, where
  // a short edge meets a long one at a corner, join that side.
  std::vector<int> all;
  region.GetAllEdges(all);
  EXPECT_THAT(all, UnorderedElementsAre(block.right, block.back, block.bottom, block.top));
  const auto holds = [](const std::vector<int>& side, int edge) {
    return std::find(side.begin(), side.end(), edge) != side.end();
  };
  EXPECT_TRUE(holds(region.sideA, block.right) != holds(region.sideA, block.back));
  EXPECT_TRUE(holds(region.sideB, block.right) != holds(region.sideB, block.back));
  EXPECT_NEAR(region.GetWidth(), 1e-5, 1e-7);
  EXPECT_NEAR(region.GetLength(manager), 0.1, 1e-9);
  EXPECT_EQ(region.GetOpenEndEdgeOfSideB(), 0);
  EXPECT_NE(region.start.vertexA, 0);
  EXPECT_NE(region.start.vertexB, 0);
  EXPECT_NE(region.finish.vertexA, 0);

  // With a tolerance below the strip's width nothing is narrow.
  LoopManager tight(Faces(block.body), 1e-6);
  ASSERT_EQ(tight.Find(), kNarrowSuccess);
  EXPECT_THAT(tight.regions, IsEmpty());
}

TEST_F(RegionMeasures, WideningAndLengthsFollowTheirMargins) {
  const ChamferedBlock block(1e-5);
  LoopManager manager({block.strip}, 1e-4);
  NarrowRegion region(kCurrentBehaviour);
  region.width = 1e-5;
  region.WidenTo(1e-5 + 1e-9);
  EXPECT_EQ(region.width, 1e-5);
  region.WidenTo(2e-5);
  EXPECT_EQ(region.width, 2e-5);
  region.WidenTo(-1.0);
  EXPECT_EQ(region.width, kNotMeasured);
  region.WidenTo(3e-5);
  EXPECT_EQ(region.width, kNotMeasured);

  EXPECT_EQ(region.SideLength({}, manager), 0.0);
  EXPECT_NEAR(region.SideLength({block.right, block.bottom}, manager), 0.1 + 1e-5, 1e-9);
  // An empty side measures 0.0, which is the shorter.
  region.sideB = {block.right};
  EXPECT_EQ(region.GetLength(manager), 0.0);
  region.length = kNotMeasured;
  region.sideA = {block.back};
  EXPECT_NEAR(region.GetLength(manager), 0.1, 1e-9);
  EXPECT_EQ(region.GetOpenEndEdgeOfSideB(), block.right);  // both ends are open
}

TEST_F(RegionMeasures, AnEndTakesTheVerticesWhereItsSideEdgesMeetItsEndEdges) {
  const ChamferedBlock block(1e-5);
  const std::vector<int> bottomVertices = Vertices(block.bottom);
  for (const int version : {kCurrentBehaviour, Release(28, 0, 0)}) {
    SCOPED_TRACE(version);
    NarrowRegionEnd end(version);
    end.edgeA = block.right;
    end.edgeB = block.back;
    end.endEdges = {block.bottom};
    ASSERT_TRUE(end.ComputeVertices());
    EXPECT_NE(end.vertexA, end.vertexB);
    EXPECT_THAT(bottomVertices, ::testing::Contains(end.vertexA));
    EXPECT_THAT(bottomVertices, ::testing::Contains(end.vertexB));
    // Side edges that do not touch have no vertex between them.
    end.endEdges.clear();
    EXPECT_FALSE(end.ComputeVertices());
  }
}

TEST_F(RegionMeasures, AnEndGrowsAsItsWidthAndItsEdgesTell) {
  const ChamferedBlock block(1e-5);
  LoopManager manager({block.strip}, 1e-4);
  NarrowRegionEnd end(kCurrentBehaviour);
  end.edgeA = block.right;
  end.edgeB = block.back;
  end.endEdges = {block.bottom};
  int entity = -1;
  EXPECT_EQ(end.NextGrowthKind(manager, entity), kEndSettled);
  EXPECT_EQ(entity, 0);
  double width = 0.0;
  int nearEdge = 0;
  EXPECT_EQ(end.MeasureWidth(manager, width, nearEdge), MX_ERROR_none);
  EXPECT_NEAR(width, 1e-5, 1e-7);

  // End edges longer than the tolerance: too long, without measuring the width.
  end.endEdges = {block.right};
  EXPECT_EQ(end.NextGrowthKind(manager, entity), kEndTooLong);
  EXPECT_EQ(entity, block.right);

  // Across the strip's short edge the sides meet at a corner and lie 0.1 apart further on.
  end.edgeA = block.bottom;
  end.edgeB = block.right;
  end.endEdges.clear();
  LoopManager tight({block.strip}, 1e-6);
  const int kind = end.NextGrowthKind(tight, entity);
  EXPECT_TRUE(kind == kSideEdgeTooShort || kind == kSidesApart) << kind;
}

}  // namespace
}  // namespace mendrix
