/*
 * Checks the store of faults a repair could not fix and the report made from it. Tests put fault
 * records in by hand, call ReportBodyFaults and read back the records written to the current
 * report holder, either a list of faults or a single record saying there are none. Reporting
 * empties the stored faults and the tracked entities, and before that it checks again whatever
 * remains of faults whose entities have been deleted. The last tests cover dropping the faults of
 * replaced entities and the sets that answer whether an entity or its neighbours have been
 * touched.
 */
#include "core/inspect/fault_report.h"

#include <cmath>
#include <set>
#include <vector>

#include <mendrix/inspect.h>
#include <mendrix/report.h>
#include <vormel/attach.h>

#include "api/library_report.h"
#include "core/inspect/tracked_entity_sets.h"
#include "core/inspect/unfixed_faults.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using namespace support;

// Records pile up in the holder during a test, so a test that reports more than once compares
// sizes instead of expecting a single record.
std::vector<ReportRecordLists> Reported(int type) {
  return ReadReportRecordsOfType(GetCurrentReportHolder(), type);
}

// The point is the same for all faults made here, so two faults with the same token and entities
// are duplicates. Its z of 0.3 is looked for again in the report.
FaultRecord Fault(MX_FAULT_t token, MX_ENTITY_t first, MX_ENTITY_t second = 0) {
  return {token, first, second, {0.1, 0.2, 0.3}};
}

// The three stores outlive a single test, so they are emptied here; otherwise the faults and
// entities of one test would turn up in the report of the next.
class FaultReport : public OperationTest {
 protected:
  ~FaultReport() override {
    ThreadUnfixedFaults().clear();
    ThreadTrackedEntities().clear();
    CollectedEntities().clear();
  }
};

TEST_F(FaultReport, KeepsEachFaultOnce) {
  const FaultRecord fault = Fault(MX_FAULT_degenerate, 11);
  AddUnfixedFault({false, fault, 0});
  // Same fault, different flag and data: neither takes part in the comparison, so this one is
  // dropped and the first keeps its flag of false.
  AddUnfixedFault({true, fault, 12});
  FaultRecord nextDoor = fault;
  // The next representable number after 0.1 is enough to make another fault, as points are
  // compared exactly and not within a tolerance.
  nextDoor.point.x = std::nextafter(fault.point.x, 1.0);
  const std::vector<FaultRecord> range{nextDoor, nextDoor, fault};
  AddUnfixedFaults(range, false, 0);
  // Of the three in the range one is new: its twin and the fault already stored are both passed
  // over, leaving two.
  ASSERT_EQ(ThreadUnfixedFaults().size(), 2u);
  EXPECT_FALSE(ThreadUnfixedFaults().front().flag);
}

TEST_F(FaultReport, SaysWhenThereIsNothingToReport) {
  ReportBodyFaults();
  const std::vector<ReportRecordLists> records = Reported(MND_REPORT_record_no_unfixed_faults);
  ASSERT_EQ(records.size(), 1u);
  // The record type carries the whole message, so its lists have to be empty.
  EXPECT_TRUE(records[0].ints.empty());
  EXPECT_TRUE(records[0].doubles.empty());
  EXPECT_TRUE(records[0].entities.empty());
}

TEST_F(FaultReport, ReportsFaultsAsInspectionConvertsThem) {
  const MX_BODY_t body = Block();
  const MX_FACE_t bare = Faces(body)[1];
  RemoveGeometry(bare);
  AddUnfixedFault({false, Fault(MX_FAULT_missing_geometry, bare), 0});
  // Found again through the tracked face, and reported once.
  const int tracked[] = {bare};
  AddTrackedEntities(tracked);
  ReportBodyFaults();
  // Reporting uses up both stores, so a second call would have nothing left to tell.
  EXPECT_TRUE(ThreadUnfixedFaults().empty());
  EXPECT_TRUE(ThreadTrackedEntities().empty());
  const std::vector<ReportRecordLists> records = Reported(MND_REPORT_record_unfixed_faults);
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0].ints.size(), 1u);
  EXPECT_EQ(records[0].ints[0].front(), MND_inspect_state_missing_geometry);
  // There is one list of entities for each state in the list of integers, and the two have to stay
  // in step.
  ASSERT_EQ(records[0].entities.size(), records[0].ints[0].size());
  EXPECT_EQ(records[0].entities[0], std::vector<int>{bare});
  EXPECT_EQ(records[0].doubles[0].size(), 7u);
  // The point comes first among the seven numbers, so the third of them is its z.
  EXPECT_EQ(records[0].doubles[0][2], 0.3);
}

TEST_F(FaultReport, RechecksWhatRemainsOfAFaultWhoseEntityHasGone) {
  const MX_BODY_t body = Block();
  const MX_EDGE_t edge = Edges(body)[0];
  const MX_BODY_t gone = Block();
  const MX_FACE_t lost = Faces(gone)[0];
  // The tag in lost now names nothing. The fault is stored with it in first place, and just the
  // edge in second place can still be checked.
  ASSERT_OK(MX_ENTITY_delete(1, &gone));
  AddUnfixedFault({false, Fault(MX_FAULT_edge_off_face, lost, edge), 0});
  ReportBodyFaults();
  // The sound edge alone is checked again, and has nothing.
  EXPECT_EQ(Reported(MND_REPORT_record_no_unfixed_faults).size(), 1u);
}

TEST_F(FaultReport, RechecksTheGeometryThatRemainsOfAFault) {
  const MX_BODY_t body = Block();
  // Both curves have the same shape and the same fault, so the one thing that sets them apart is
  // that one has been added to the body's part.
  const auto selfCrossing = [] {
    return NewBCurve({{0, 0, 0}, {0.2, -0.1, 0}, {-0.1, -0.1, 0}, {0.1, 0, 0}});
  };
  const MX_CURVE_t loose = selfCrossing();
  const MX_CURVE_t construction = selfCrossing();
  ASSERT_OK(MX_PART_add_geoms(body, 1, &construction));
  const MX_BODY_t gone = Block();
  const Tags lost = Faces(gone);
  ASSERT_OK(MX_ENTITY_delete(1, &gone));
  // The first entity has gone; what is left is the curve, and a fault of the part's construction
  // geometry is not the body's.
  AddUnfixedFault({false, Fault(MX_FAULT_self_intersection, lost[0], loose), 0});
  AddUnfixedFault({false, Fault(MX_FAULT_self_intersection, lost[1], construction), 0});
  ReportBodyFaults();
  const std::vector<ReportRecordLists> records = Reported(MND_REPORT_record_unfixed_faults);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].ints[0], std::vector<int>{MND_inspect_state_self_intersecting_geometry});
  // The loose curve is reported by itself: the deleted face is left out, and the construction
  // curve brings neither a state nor an entity.
  EXPECT_EQ(records[0].entities, std::vector<std::vector<int>>{{loose}});
}

TEST_F(FaultReport, KeepsThePartNotedBeforeAQueryThatFails) {
  const MX_BODY_t body = Block();
  const MX_CURVE_t construction =
      NewBCurve({{0, 0, 0}, {0.2, -0.1, 0}, {-0.1, -0.1, 0}, {0.1, 0, 0}});
  ASSERT_OK(MX_PART_add_geoms(body, 1, &construction));
  const MX_BODY_t gone = Block();
  const MX_FACE_t lost = Faces(gone)[0];
  ASSERT_OK(MX_ENTITY_delete(1, &gone));
  // The construction curve is named before the edge, so its part is already known when asking for
  // the edge's body fails. That knowledge has to survive the failure, or the curve would be
  // reported as a fault of the body.
  AddUnfixedFault({false, Fault(MX_FAULT_self_intersection, construction, Edges(body)[0]), lost});
  Fail("MX_EDGE_ask_body", MX_ERROR_failed);
  ReportBodyFaults();
  ClearFailures();
  EXPECT_EQ(Reported(MND_REPORT_record_no_unfixed_faults).size(), 1u);
}

TEST_F(FaultReport, DropsAChangedFaceWithoutSurfaceOnlyUnderReleases32_0_7To32_0_99) {
  const MX_BODY_t body = Block();
  const MX_FACE_t bare = Faces(body)[1];
  RemoveGeometry(bare);
  // The first version lies within the range and drops the fault. 320100, which is 32.1.0, and the
  // current behaviour both report it.
  for (const auto& [version, type] :
       {std::pair{320050, MND_REPORT_record_no_unfixed_faults},
        std::pair{320100, MND_REPORT_record_unfixed_faults},
        std::pair{kCurrentBehaviour, MND_REPORT_record_unfixed_faults}}) {
    UseBehaviour(version);
    AddUnfixedFault({true, Fault(MX_FAULT_missing_geometry, bare), bare});
    // The holder keeps the records of earlier passes, and two of the passes look for the same
    // type, so growth by one is what counts.
    const std::size_t before = Reported(type).size();
    ReportBodyFaults();
    EXPECT_EQ(Reported(type).size(), before + 1) << version;
  }
}

TEST_F(FaultReport, ARepairDropsTheFaultsOfWhatItReplaced) {
  const MX_BODY_t body = Block();
  const MX_FACE_t face = Faces(body)[0];
  const MX_EDGE_t edge = Edges(face)[0];
  const MX_FACE_t other = Faces(body)[3];
  AddUnfixedFault({false, Fault(MX_FAULT_vertex_off_curve, edge), 0});
  AddUnfixedFault({false, Fault(MX_FAULT_degenerate, SurfOf(face)), 0});
  // This fault lies on the surface of another face and names the collected one merely as its data.
  // It has to stay, since faults are dropped by the entities they are about.
  AddUnfixedFault({true, Fault(MX_FAULT_degenerate, SurfOf(other)), face});
  // Collecting also tracks the face. Dropping the faults empties the collection but leaves the
  // tracking, so the face is still checked again when the report is made.
  CollectEntityForReport(face);
  EXPECT_TRUE(ThreadTrackedEntities().contains(face));
  DropFaultsOfCollectedEntities();
  ASSERT_EQ(ThreadUnfixedFaults().size(), 1u);
  EXPECT_EQ(ThreadUnfixedFaults().front().data, face);
  EXPECT_TRUE(ThreadTrackedEntities().contains(face));
  EXPECT_TRUE(CollectedEntities().empty());
}

TEST_F(FaultReport, TrackedSetsStartEmptyAndGrow) {
  const MX_BODY_t body = Block();
  TrackedEntitySets sets(kCurrentBehaviour);
  const MX_FACE_t face = Faces(body)[0];
  EXPECT_FALSE(sets.AnyInSecondSet(Edges(body)));
  EXPECT_FALSE(sets.AnyAdjacentFaceInThirdSet(face));
  EXPECT_FALSE(sets.HashContains(face));
  const MX_VERTEX_t vertex = Vertices(face)[0];
  sets.AddVertex(vertex, true, false);
  // The second call gives other flags for the same vertex. The sets hold it once all the same,
  // with the three edges and three faces that meet at a block's corner.
  sets.AddVertex(vertex, false, true);
  EXPECT_EQ(sets.Vertices().size(), 1u);
  EXPECT_EQ(sets.Edges().size(), 3u);
  EXPECT_EQ(sets.Faces().size(), 3u);
  EXPECT_TRUE(sets.AnyInSecondSet(Edges(vertex)));
  // Every face of a block is connected to every other.
  EXPECT_TRUE(sets.AnyAdjacentFaceInThirdSet(Faces(body)[1]));
  const int none[] = {0};
  // A span of length 0 over a real array: nothing is tracked, not even the 0 it points at.
  AddTrackedEntities(std::span(none, 0));
  EXPECT_TRUE(ThreadTrackedEntities().empty());
}

TEST_F(FaultReport, FacesMeetingAtAVertexAloneAreConnected) {
  // Two squares of one sheet that touch at one corner and share no edge.
  const MX_BODY_t body = Polyhedron({{0, 0, 0},
                                     {0.1, 0, 0},
                                     {0.1, 0.1, 0},
                                     {0, 0.1, 0},
                                     {0.2, 0.1, 0},
                                     {0.2, 0.2, 0},
                                     {0.1, 0.2, 0}},
                                    {{0, 1, 2, 3}, {2, 4, 5, 6}}, MX_BODY_type_sheet);
  const MX_FACE_t first = FaceAt(body, {0.05, 0.05, 0});
  const MX_FACE_t second = FaceAt(body, {0.15, 0.15, 0});
  TrackedEntitySets sets(kCurrentBehaviour);
  // The middle of the second square's right side belongs to that square alone, so the set of faces
  // holds just the second one. The first square can then be found through nothing but the shared
  // corner at (0.1, 0.1, 0).
  sets.AddEdge(EdgeAt(body, {0.2, 0.15, 0}), true);
  ASSERT_EQ(sets.Faces(), std::set<int>{second});
  EXPECT_TRUE(sets.AnyAdjacentFaceInThirdSet(first));
}

}  // namespace
}  // namespace mendrix
