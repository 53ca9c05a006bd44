// The edge fault remover: its check passes, the dispatch of faults and the single repair.
#include "core/bodyheal/edge_fault_remover.h"

#include <gmock/gmock.h>

#include <mendrix/clean.h>

#include "core/inspect/tracked_entity_sets.h"
#include "core/inspect/unfixed_faults.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::Contains;
using ::testing::Field;
using ::testing::IsEmpty;
using ::testing::Not;

class EdgeFaultRemover : public OperationTest {
 protected:
  ~EdgeFaultRemover() override {
    for (MX_TOPOL_track_r_t& tracking : tracking_) ToMXApi::Common::FreeTrackResult(tracking);
    ThreadUnfixedFaults().clear();
    ThreadTrackedEntities().clear();
  }

  RemoveEdgeErrors Remover(MX_EDGE_t edge, int version = kCurrentBehaviour) {
    return RemoveEdgeErrors(edge, &options_, version, &tracking_, &sets_);
  }

  MND_BODY_clean_o_t options_ = MND_BODY_clean_o_defaults;
  std::vector<MX_TOPOL_track_r_t> tracking_;
  TrackedEntitySets sets_{kCurrentBehaviour};
};

TEST_F(EdgeFaultRemover, AReversedLineOfABlockIsTurnedBack) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  ReverseCurve(edge);
  ASSERT_THAT(FaultTokens(edge), Contains(MX_FAULT_curve_reversed));
  RemoveEdgeErrors remover = Remover(edge);
  remover.Run();
  EXPECT_THAT(remover.leftFaults, IsEmpty());
  EXPECT_THAT(FaultTokens(edge), IsEmpty());
  EXPECT_THAT(block, ChecksClean());
  EXPECT_THAT(ThreadUnfixedFaults(), IsEmpty());
}

TEST_F(EdgeFaultRemover, ACleanEdgeIsLeftAlone) {
  const MX_BODY_t block = Block();
  const auto before = Digest();
  RemoveEdgeErrors remover = Remover(EdgeAt(block, {0.05, 0, 0}));
  remover.Run();
  EXPECT_EQ(Digest(), before);
  EXPECT_THAT(remover.leftFaults, IsEmpty());
  EXPECT_THAT(ThreadUnfixedFaults(), IsEmpty());
}

}  // namespace
}  // namespace mendrix
