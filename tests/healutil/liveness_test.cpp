// Which tags are alive, small edge and face queries, session check guards and axis records.
#include <gmock/gmock.h>

#include "core/healutil/queries/edge_deviation.h"
#include "core/healutil/queries/entity_liveness.h"
#include "core/healutil/queries/sweep_axis_record.h"
#include "core/healutil/regions/connected_faces.h"
#include "core/healutil/replacement/session_check_guard.h"
#include "kernel/common/session.h"
#include "support/builders.h"
#include "support/kernel_test.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using SmallQueries = OperationTest;

TEST_F(SmallQueries, DeadTagsAreDropped) {
  const Tags faces = Faces(Block());
  const MX_BODY_t gone = RectangleSheet();
  // Deleting the sheet leaves a tag that is not 0 but no longer names an entity. Both kinds of
  // dead tag are put into the list below.
  ASSERT_OK(MX_ENTITY_delete(1, &gone));
  std::vector<int> tags{faces[1], 0, gone, faces[0], faces[1], gone};
  EXPECT_FALSE(IsEntity(0));
  EXPECT_FALSE(IsEntity(gone));
  RemoveDeadEntities(tags);
  // The living tags keep their order, and faces[1] stays in the list twice: duplicates are not
  // removed.
  EXPECT_THAT(tags, ElementsAre(faces[1], faces[0], faces[1]));
}

TEST_F(SmallQueries, ConnectedFacesStayInTheAllowedSet) {
  // Bottom, top, front, back, left, right.
  const Tags faces = Faces(Block());
  // The bottom and the top share no edge, so the top can be reached through the front or the back.
  // The left and right faces are connected too, but are not allowed.
  const std::set<int> allowed{faces[0], faces[2], faces[3], faces[1]};
  std::set<int> visited;
  std::vector<int> found;
  ASSERT_TRUE(CollectConnectedFacesInSet(faces[0], allowed, visited, found));
  EXPECT_THAT(found, UnorderedElementsAre(faces[0], faces[1], faces[2], faces[3]));
  std::vector<int> again;
  // The visited set is carried over from the first call. The top is already in it, so the call
  // succeeds but finds nothing new.
  ASSERT_TRUE(CollectConnectedFacesInSet(faces[1], allowed, visited, again));
  EXPECT_THAT(again, IsEmpty());
  ASSERT_TRUE(CollectConnectedFacesInSet(faces[0], {}, visited, again));
  EXPECT_THAT(again, IsEmpty());
}

TEST_F(SmallQueries, AnEdgeDeviatesWhereAnyOfThreePointsStrays) {
  const Tags edges = Edges(RectangleSheet());
  // The same edge lifted by 1e-4: that is a deviation at a tolerance of 1e-6, but none at 1e-3.
  const Tags shifted = Edges(Translate(RectangleSheet(), {0, 0, 1e-4}));
  EXPECT_FALSE(EdgeDeviatesFromEdge(edges[0], edges[0], 1e-6));
  EXPECT_TRUE(EdgeDeviatesFromEdge(edges[0], shifted[0], 1e-6));
  EXPECT_FALSE(EdgeDeviatesFromEdge(edges[0], shifted[0], 1e-3));
  // A missing edge counts as no deviation, so a caller cannot take false as proof that the edges
  // coincide.
  EXPECT_FALSE(EdgeDeviatesFromEdge(edges[0], 0, 1e-6));
}

bool Continuity() {
  bool on = false;
  EXPECT_EQ(ToMXApi::Common::AskSessionCheckContinuity(on), 0);
  return on;
}

bool SelfInt() {
  bool on = false;
  EXPECT_EQ(ToMXApi::Common::AskSessionCheckSelfInt(on), 0);
  return on;
}

TEST_F(SmallQueries, ASessionCheckGuardRestoresWhatItChanged) {
  const bool continuity = Continuity();
  const bool selfInt = SelfInt();
  {
    // The arguments come in pairs, whether to change a check and the value for it, first for
    // continuity and then for self-intersection. The second pair starts with false, so its value
    // is ignored.
    SessionCheckGuard guard(true, !continuity, false, !selfInt);
    EXPECT_EQ(Continuity(), !continuity);
    EXPECT_EQ(SelfInt(), selfInt);
  }
  EXPECT_EQ(Continuity(), continuity);
  {
    SessionCheckGuard guard(false, false, false, false);
    // This guard changed nothing when it was made. A change made through it later is still undone
    // when it goes out of scope.
    SetSessionCheckContinuity(guard, !continuity);
    EXPECT_EQ(Continuity(), !continuity);
    // A change behind the guard's back that it did not make stays.
    ToMXApi::Common::SetSessionCheckSelfInt(!selfInt);
  }
  EXPECT_EQ(Continuity(), continuity);
  EXPECT_EQ(SelfInt(), !selfInt);
  // The guard did not make this change and so did not undo it. The test puts the setting back by
  // hand.
  ToMXApi::Common::SetSessionCheckSelfInt(selfInt);
}

TEST_F(SmallQueries, ASessionCheckGuardLeavesACheckItCannotAskAlone) {
  // Both checks are switched on first, so that one wrongly left off at the end would be noticed.
  ToMXApi::Common::SetSessionCheckContinuity(true);
  ToMXApi::Common::SetSessionCheckSelfInt(true);
  {
    // The failure is met inside the guard's constructor, when it asks for the old value. The later
    // question by the test itself is answered again.
    Fail("MX_SESSION_ask_check_continuity", MX_ERROR_failed);
    SessionCheckGuard guard(true, false, true, false);
    EXPECT_TRUE(Continuity());
    EXPECT_FALSE(SelfInt());
    // Without an old value to restore, the guard refuses later changes to this check as well, and
    // it stays on.
    SetSessionCheckContinuity(guard, false);
    EXPECT_TRUE(Continuity());
  }
  // Neither check is left switched off by a value that was never read.
  EXPECT_TRUE(Continuity());
  EXPECT_TRUE(SelfInt());
}

TEST_F(SmallQueries, AnEmptyAxisRecordHasNoAxis) {
  SweepAxisRecord record{.kind = SweepAxisRecord::kAxis,
                         .radialGrowthPerTurn = 0.5,
                         .axisPoint = {1, 2, 3},
                         .axisDirection = {0, 0, 1},
                         .rightHanded = false};
  MX_VECTOR_t point{};
  MX_VECTOR_t direction{};
  ASSERT_TRUE(SweepAxisRecord::AskAxis(record, point, direction));
  EXPECT_EQ(point.y, 2);
  // Resetting takes away the axis and the direction and makes the record right-handed again, but
  // the radial growth per turn keeps its 0.5.
  ResetSweepAxisRecord(record);
  EXPECT_FALSE(SweepAxisRecord::AskAxis(record, point, direction));
  EXPECT_FALSE(SweepAxisRecord::AskDirection(record, direction));
  EXPECT_EQ(record.radialGrowthPerTurn, 0.5);
  EXPECT_TRUE(record.rightHanded);
}

}  // namespace
}  // namespace mendrix
