// The repair of a face whose boundary crosses or touches itself: finding the face, the geometric
// veto, the driver over the faces a repair makes, and the loop repair's actions.
#include "core/bodyheal/repairbody/repair_body.h"

#include <gmock/gmock.h>

#include <mendrix/clean.h>
#include <vormel/euler.h>
#include <vormel/faults.h>
#include <vormel/geom.h>
#include <vormel/precision.h>
#include <vormel/topology.h>

#include "core/inspect/tracked_entity_sets.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/kernel_test.h"
#include "support/library/operation_test.h"
#include "support/queries.h"
#include "support/space.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using RepairBody = OperationTest;

MND_BODY_clean_o_t CleanOptions(double tolerance = 1e-5, double repairTolerance = 1e-4) {
  MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
  options.tolerance = tolerance;
  options.use_repair_tolerance = MX_LOGICAL_true;
  options.repair_tolerance = repairTolerance;
  return options;
}

FaultRecord FaultOf(const MX_FAULT_record_t& found) {
  return {found.token, found.first, found.second, found.point};
}

bool HasCrossing(MX_FACE_t face) {
  for (const MX_FAULT_record_t& fault : Faults(face)) {
    if (fault.token == MX_FAULT_boundary_crosses) return true;
  }
  return false;
}

TEST_F(RepairBody, FindsTheFaceOfTheFaultsFinLoopOrFace) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_FACE_t face = Faces(sheet)[0];
  const MX_FIN_t fin = Fins(face)[0];
  TrackedEntitySets sets(kCurrentBehaviour);
  struct Case {
    const char* name;
    MX_ENTITY_t first, second;
    MX_FACE_t expected;
  };
  for (const Case& c : {Case{"fin", fin, 0, face}, Case{"loop", Loops(face)[0], fin, face},
                        Case{"face", face, 0, face}, Case{"edge", EdgeOf(fin), 0, 0},
                        Case{"gone, then the fin", 999999, fin, face}, Case{"nothing", 0, 0, 0}}) {
    SCOPED_TRACE(c.name);
    const KW_RepairBody repair(0, {MX_FAULT_boundary_crosses, c.first, c.second, {}},
                               CleanOptions(), &sets);
    EXPECT_EQ(repair.face, c.expected);
  }
  // Without a face nothing is done, and that is no failure.
  KW_RepairBody none(0, {MX_FAULT_boundary_crosses, 999999, 0, {}}, CleanOptions(), &sets);
  std::set<int> repaired{1}, failed{2};
  EXPECT_TRUE(none.RepairFaces(repaired, failed));
  EXPECT_THAT(repaired, IsEmpty());
  EXPECT_THAT(failed, IsEmpty());
}

// The kernel names the edge first and the vertex second in a vertex-off-curve fault; the veto
// measures that vertex, accepts a small gap, and refuses one that is large against its edges.
TEST_F(RepairBody, VetoesOnlyAVertexFarOffItsCurves) {
  struct Case {
    double shift;
    bool vetoed;
  };
  for (const Case& c : {Case{1e-5, false}, Case{8.5e-3, true}}) {
    SCOPED_TRACE(c.shift);
    const MX_BODY_t block = Block(0.01, 0.01, 0.01);
    const MX_VERTEX_t corner = VertexAt(block, {0, 0, 0});
    ASSERT_OK(MX_VERTEX_set_precision(corner, 1e-7));
    DisplaceVertex(corner, {0, 0, -c.shift});
    const MX_FACE_t bottom = FaceAt(block, {0.005, 0.005, 0});
    ASSERT_THAT(Faults(bottom), Contains(IsFault(MX_FAULT_vertex_off_curve, ::testing::_, corner)));
    TrackedEntitySets sets(kCurrentBehaviour);
    KW_RepairBody repair(0, {MX_FAULT_boundary_crosses, Fins(bottom)[0], 0, Position(corner)},
                         CleanOptions(), &sets);
    const std::uint64_t digest = DigestOf(block);
    EXPECT_EQ(repair.CheckFaultGeometry(bottom), c.vetoed);
    EXPECT_EQ(DigestOf(block), digest);
    if (c.vetoed) continue;
    // The vertex precision repair then puts the vertex back where its curves meet.
    repair.SetVertexPrecisionsOfFace();
    for (const MX_EDGE_t edge : Edges(corner)) EXPECT_THAT(edge, ChecksClean());
  }
}

TEST_F(RepairBody, RemovesAnIsolatedLoopOnTheBoundary) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_FACE_t face = Faces(sheet)[0];
  const MX_VECTOR_t onEdge{0.05, 0, 0};
  const MX_POINT_form_t form{onEdge};
  MX_VERTEX_t lone = MX_ENTITY_null;
  ASSERT_OK(MX_FACE_imprint_point(face, Get(MX_POINT_create, &form), &lone));
  ASSERT_TRUE(HasCrossing(face));
  TrackedEntitySets sets(kCurrentBehaviour);
  KW_RepairBody repair(0, FaultOf(Faults(face)[0]), CleanOptions(), &sets);
  std::set<int> repaired, failed;
  EXPECT_TRUE(repair.RepairFaces(repaired, failed));
  EXPECT_THAT(repaired, Contains(face));
  EXPECT_THAT(failed, IsEmpty());
  EXPECT_FALSE(Exists(lone));
  EXPECT_THAT(sheet, ChecksClean());
}

// A loop crossed into a bow tie: the lobe split off at the crossing would come back as a sheet of
// its own that touches the rest there, two shells that clash. The separation is refused, the
// attempt undone, and the face stays for the repairs that follow.
TEST_F(RepairBody, KeepsALobeThatWouldClashAtTheCrossingInItsFace) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_FACE_t face = Faces(sheet)[0];
  CrossLoop(Loops(face)[0]);
  ASSERT_TRUE(HasCrossing(face));
  TrackedEntitySets sets(kCurrentBehaviour);
  KW_RepairBody repair(0, FaultOf(Faults(face)[0]), CleanOptions(), &sets);
  std::set<int> repaired, failed;
  repair.RepairFaces(repaired, failed);
  EXPECT_THAT(failed, Contains(face));
  EXPECT_THAT(Shells(sheet), SizeIs(1));
  EXPECT_THAT(Faces(sheet), SizeIs(1));
  EXPECT_TRUE(HasCrossing(face));
}

// Adjacent fins whose common corner lies just outside its precision of the fault point: the corner
// is moved and widened to take the point in.
TEST_F(RepairBody, WidensACornerThatJustMissesTheFaultPoint) {
  constexpr double kPrecision = 1e-6;
  struct Case {
    double distance;
    bool moves;
  };
  for (const Case& c : {Case{0.9 * kPrecision, false}, Case{2 * kPrecision, true},
                        Case{3.9 * kPrecision, true}, Case{4.1 * kPrecision, false}}) {
    SCOPED_TRACE(c.distance);
    const MX_BODY_t sheet = RectangleSheet();
    const MX_VERTEX_t corner = VertexAt(sheet, {0.1, 0, 0});
    ASSERT_OK(MX_VERTEX_set_precision(corner, kPrecision));
    MX_FIN_t arriving = MX_ENTITY_null;
    for (const MX_FIN_t fin : Fins(Faces(sheet)[0])) {
      if (EndsOf(fin)[1] == corner) arriving = fin;
    }
    const MX_FIN_t leaving = Get(MX_FIN_ask_next_in_loop, arriving);
    MX_VECTOR_t point = Position(corner);
    point.x += c.distance;
    TrackedEntitySets sets(kCurrentBehaviour);
    KW_RepairBody repair(0, {MX_FAULT_boundary_crosses, arriving, leaving, point}, CleanOptions(),
                         &sets);
    FinRepairAction action;
    ASSERT_TRUE(repair.RepairCrossingFins(arriving, leaving, 0, 0, point, action) || !c.moves);
    EXPECT_EQ(action.code == FinRepairAction::kMoveVertexToPoint, c.moves);
    if (!c.moves) continue;
    EXPECT_EQ(action.vertex1, corner);
    MX_FACE_t newFace = MX_ENTITY_null;
    bool reversed = false;
    EXPECT_EQ(repair.RepairLoops(action, newFace, reversed), 0);
    EXPECT_LE(space::Distance(Position(corner), point), Precision(corner) + 1e-12);
    EXPECT_THAT(sheet, ChecksClean());
  }
}

// A triangular hole whose corner touches the outer loop: the two loops are joined there into one,
// which passes twice through that vertex.
TEST_F(RepairBody, JoinsAHoleThatTouchesTheOuterLoop) {
  const MX_BODY_t sheet = PolygonSheet({{0, 0, 0}, {0.1, 0, 0}, {0.1, 0.1, 0}, {0, 0.1, 0}},
                                       {{{0.05, 0, 0}, {0.04, 0.05, 0}, {0.06, 0.05, 0}}});
  const MX_FACE_t face = Faces(sheet)[0];
  ASSERT_TRUE(HasCrossing(face));
  TrackedEntitySets sets(kCurrentBehaviour);
  KW_RepairBody repair(0, FaultOf(Faults(face)[0]), CleanOptions(), &sets);
  std::set<int> repaired, failed;
  EXPECT_TRUE(repair.RepairFaces(repaired, failed));
  EXPECT_THAT(repaired, ::testing::ElementsAre(face));
  EXPECT_THAT(failed, IsEmpty());
  EXPECT_THAT(Loops(face), SizeIs(1));
  EXPECT_THAT(sheet, ChecksClean());
}

TEST_F(RepairBody, ActionsThatDoNotApplyChangeNothing) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_FACE_t face = Faces(sheet)[0];
  const std::vector<MX_FIN_t> fins = Fins(face);
  TrackedEntitySets sets(kCurrentBehaviour);
  KW_RepairBody repair(0, {MX_FAULT_boundary_crosses, fins[0], fins[1], {}}, CleanOptions(), &sets);
  const std::uint64_t digest = DigestOf(sheet);
  for (const int code : {0, 9, 12, 29, 36}) {
    SCOPED_TRACE(code);
    FinRepairAction action{.code = code, .fin1 = fins[0], .fin2 = fins[1]};
    MX_FACE_t newFace = 1;
    bool reversed = true;
    EXPECT_EQ(repair.RepairLoops(action, newFace, reversed), 2);
    EXPECT_EQ(newFace, MX_ENTITY_null);
    EXPECT_FALSE(reversed);
  }
  // Two free edges of one fin each, with nothing between them to merge.
  FinRepairAction chains{.code = FinRepairAction::kMergeChains,
                         .chainStart1 = fins[0],
                         .chainEnd1 = fins[0],
                         .chainEnd2 = fins[2],
                         .chainStart2 = fins[2],
                         .chainCount1 = 1,
                         .chainCount2 = 1,
                         .chain3701Count1 = 1,
                         .chain3701Count2 = 1,
                         .gap = 0.1};
  MX_FACE_t newFace = MX_ENTITY_null;
  bool reversed = false;
  EXPECT_EQ(repair.RepairLoops(chains, newFace, reversed), 2);
  EXPECT_EQ(DigestOf(sheet), digest);

  int count = 0, count3701 = 0;
  double precision = 1.0;
  EXPECT_TRUE(repair.CollectFinChain(fins[1], fins[1], count, count3701, precision));
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(repair.CollectFinChain(fins[1], fins[3], count, count3701, precision));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(count3701, 3);
  bool close = false;
  double distance = 1.0;
  EXPECT_TRUE(repair.AreFinEdgesClose(fins[2], fins[2], close, 0.0, nullptr, &distance));
  EXPECT_TRUE(close);
  EXPECT_EQ(distance, 0.0);
}

}  // namespace
}  // namespace mendrix
