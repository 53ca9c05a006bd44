// Laminar edges of two faces that touch where they should be joined: they are merged, and a repair
// that answers that it is done leaves no such fault behind.
#include <algorithm>
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/clean.h>
#include <vormel/faults.h>

#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;

using FacePairAtEdge = OperationTest;

// A square and a triangle of one sheet that lie edge to edge without sharing the edge: their
// edges touch at both ends and all along, three faults of the one pair.
TEST_F(FacePairAtEdge, MergesEdgesThatTouchAllAlongAndAnswersRepairedOnlyWhenTheTouchIsGone) {
  const MX_BODY_t sheet = Polyhedron(
      {{0, 0, 0}, {0.1, 0, 0}, {0.1, 0.1, 0}, {0, 0.1, 0}, {0.1, 0, 0}, {0.2, 0, 0}, {0.1, 0.1, 0}},
      {{0, 1, 2, 3}, {4, 5, 6}}, MX_BODY_type_sheet);
  std::vector<FaultRecord> touches;
  for (const MX_FAULT_record_t& fault : Faults(sheet)) {
    if (fault.token == MX_FAULT_laminar_edges_touch)
      touches.push_back({fault.token, fault.first, fault.second, fault.point});
  }
  ASSERT_GE(touches.size(), 2u);

  MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
  std::vector<MX_TOPOL_track_r_t> tracking;
  RemoveBodyErrors remover{sheet, &options, nullptr, nullptr, kCurrentBehaviour, &tracking};
  for (const FaultRecord& touch : touches) {
    SCOPED_TRACE(testing::Message() << "at " << touch.point.x << ", " << touch.point.y);
    remover.currentFault = touch;
    const bool repaired = remover.FixFacePairAtEdge();
    const auto left = Faults(sheet);
    const bool stays = std::ranges::any_of(left, [&](const MX_FAULT_record_t& fault) {
      return fault.token == touch.token && fault.first == touch.entity1 &&
             fault.second == touch.entity2;
    });
    if (repaired) {
      EXPECT_FALSE(stays);
    }
  }
  // The edges that touch all along are merged into one, which the two faces share.
  EXPECT_EQ(Edges(sheet).size(), 6u);
  EXPECT_THAT(sheet, ChecksClean());
}

}  // namespace
}  // namespace mendrix
