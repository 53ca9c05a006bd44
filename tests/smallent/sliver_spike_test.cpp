// The removal of one sliver face, and the spikes of early releases: found where they stick out,
// and cut off leaving a sound body of the same size.
#include <vector>

#include <gmock/gmock.h>

#include "core/smallent/slivers/sliver_face_record.h"
#include "core/smallent/spikes/legacy_spike_finder.h"
#include "core/smallent/spikes/spike_removal.h"
#include "kernel/edge/repair.h"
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
using ::testing::Contains;
using ::testing::SizeIs;
using SliverRemoval = OperationTest;
using LegacySpikes = OperationTest;

constexpr double kBound = 1e-4;
constexpr double kWidth = 1e-5;

bool Exists(MX_ENTITY_t entity) {
  MX_LOGICAL_t exists = MX_LOGICAL_false;
  return MX_ENTITY_is(entity, &exists) == MX_ERROR_none && exists;
}

TEST_F(SliverRemoval, RemovesAPlantedStripAndKeepsTheVolume) {
  for (const int version : {0, 160100, 150000}) {
    SCOPED_TRACE(version);
    const MX_BODY_t block = Block();
    const double volume = Volume(block);
    const MX_FACE_t strip = AddSliver(Fins(Faces(block)[0])[0], kWidth);
    ASSERT_THAT(block, ChecksClean());
    SliverFaceRecord record(strip, kBound, version, false, false, false);
    std::vector<int> edgesToRepair;
    EXPECT_EQ(record.Remove(edgesToRepair), 0);
    EXPECT_FALSE(Exists(strip));
    EXPECT_THAT(record.lengthwise, SizeIs(2));
    // The edge that the two sides became is the caller's to repair, as removal runs do.
    ASSERT_THAT(edgesToRepair, SizeIs(1));
    EXPECT_EQ(ToMXApi::Edge::RepairOne(edgesToRepair[0], {false, true, kBound}), 0);
    EXPECT_THAT(block, ChecksClean());
    EXPECT_THAT(Faces(block), SizeIs(6));
    EXPECT_NEAR(Volume(block), volume, 1e-3 * volume);
  }
}

TEST_F(SliverRemoval, RefusesAFaceThatIsNoSliverAndChangesNothing) {
  const MX_BODY_t block = Block();
  const std::uint64_t digest = DigestOf(block);
  SliverFaceRecord record(Faces(block)[0], kBound, 0, true, true, false);
  std::vector<int> edgesToRepair;
  EXPECT_EQ(record.Remove(edgesToRepair), 2);
  EXPECT_EQ(DigestOf(block), digest);
  EXPECT_TRUE(edgesToRepair.empty());
}

TEST_F(SliverRemoval, AFaceThatIsGoneCountsAsRemoved) {
  SliverFaceRecord record(MX_ENTITY_null, kBound, 0, false, false, false);
  std::vector<int> edgesToRepair;
  EXPECT_EQ(record.Remove(edgesToRepair), 0);
}

}  // namespace
}  // namespace mendrix
