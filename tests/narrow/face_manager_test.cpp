// The face manager on small bodies with one planted narrow feature each: it finds the feature
// where it was planted and nowhere else, and removing it leaves a sound body of the same shape.
#include <algorithm>

#include <gmock/gmock.h>

#include "api/version.h"
#include "core/narrow/face/face_narrow_feature_manager.h"
#include "narrow_models.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/kernel_test.h"
#include "support/library/operation_test.h"
#include "support/measures.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using namespace narrowtest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::UnorderedElementsAre;
using FaceManager = OperationTest;

constexpr double kTolerance = 1e-4;
constexpr double kAspect = 0.25;

TEST_F(FaceManager, FindsTheStripOfAChamferedBlockAsOneSliverAndRemovesIt) {
  const ChamferedBlock block(1e-5);
  const double volume = Volume(block.body);
  FaceNarrowFeatureManager manager(block.body, kTolerance, kAspect, kCurrentBehaviour);
  manager.findSpikes = false;
  ASSERT_EQ(manager.Find(), kNarrowSuccess);
  std::vector<int> faces;
  std::vector<double> widths;
  ASSERT_TRUE(manager.GetSliverFaces(faces, widths));
  ASSERT_THAT(faces, ElementsAre(block.strip));
  EXPECT_NEAR(widths[0], 1e-5, 1e-7);
  EXPECT_EQ(manager.CountFeatures(), 1);
  std::vector<NarrowRegion> spikes;
  ASSERT_TRUE(manager.GetSpikes(spikes));
  EXPECT_THAT(spikes, IsEmpty());

  ASSERT_EQ(manager.RemoveRegions(), kNarrowSuccess);
  std::vector<bool> states;
  ASSERT_TRUE(manager.GetRemovalStates(states));
  EXPECT_THAT(states, ElementsAre(true));
  EXPECT_FALSE(Exists(block.strip));
  EXPECT_THAT(Faces(block.body), SizeIs(6));
  EXPECT_THAT(Edges(block.body), SizeIs(12));
  EXPECT_THAT(Vertices(block.body), SizeIs(8));
  EXPECT_THAT(block.body, ChecksClean());
  EXPECT_NEAR(Volume(block.body), volume, 1e-3 * volume);
}

TEST_F(FaceManager, FindsTheSpikeOfASheetAndCutsItOff) {
  const MX_BODY_t sheet = RectangleSheet();
  const double area = Area(sheet);
  const MX_VERTEX_t tip = AddSpike(Fins(sheet)[0], 1e-5, 0.01);
  const Tags prong = Edges(tip);
  FaceNarrowFeatureManager manager(sheet, kTolerance, kAspect, kCurrentBehaviour);
  manager.findSlivers = false;
  ASSERT_EQ(manager.Find(), kNarrowSuccess);
  std::vector<NarrowRegion> spikes;
  ASSERT_TRUE(manager.GetSpikes(spikes));
  ASSERT_THAT(spikes, SizeIs(1));
  std::vector<int> edges;
  spikes[0].GetAllEdges(edges);
  EXPECT_THAT(edges, UnorderedElementsAre(prong[0], prong[1]));
  EXPECT_NEAR(spikes[0].GetWidth(), 1e-5, 1e-7);
  EXPECT_EQ(manager.CountFeatures(), 0);

  ASSERT_EQ(manager.RemoveRegions(), kNarrowSuccess);
  std::vector<bool> states;
  ASSERT_TRUE(manager.GetEdgelessRegionStates(states));
  EXPECT_THAT(states, ElementsAre(true));
  EXPECT_FALSE(Exists(tip));
  for (const MX_VERTEX_t vertex : Vertices(sheet)) EXPECT_GT(Position(vertex).y, -1e-4);
  EXPECT_THAT(sheet, ChecksClean());
  EXPECT_NEAR(Area(sheet), area, 1e-3 * area);
}

TEST_F(FaceManager, FindsNothingInPlainBodies) {
  for (const MX_BODY_t body : {Block(), CylinderBody(), RectangleSheet()}) {
    FaceNarrowFeatureManager manager(body, kTolerance, kAspect, kCurrentBehaviour);
    ASSERT_EQ(manager.Find(), kNarrowSuccess);
    EXPECT_THAT(manager.regions, IsEmpty());
    EXPECT_THAT(manager.sliverFaces, IsEmpty());
    EXPECT_EQ(manager.CountFeatures(), 0);
  }
}

TEST_F(FaceManager, DetectsNothingWithEverySearchSwitchedOff) {
  const ChamferedBlock block(1e-5);
  FaceNarrowFeatureManager manager(block.body, kTolerance, kAspect, kCurrentBehaviour);
  manager.findSpikes = manager.findSlivers = false;
  manager.collectShortNarrowFaces = true;
  EXPECT_EQ(manager.Find(), kNarrowFailure);
  EXPECT_FALSE(manager.collectShortNarrowFaces);
  EXPECT_THAT(manager.seeds, IsEmpty());
}

}  // namespace
}  // namespace mendrix
