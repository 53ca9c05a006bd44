// Two fins of a loop that run into each other: merged or zipped where they overlap, or else the
// loop's spikes removed, and everything undone when nothing worked.
#include "core/bodyheal/intersected_fins.h"

#include <gmock/gmock.h>

#include <mendrix/clean.h>
#include <vormel/euler.h>
#include <vormel/faults.h>

#include "api/exceptions.h"
#include "api/scoped_mark.h"
#include "core/bodyheal/repairbody/repair_body.h"
#include "core/inspect/tracked_entity_sets.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/kernel_test.h"
#include "support/library/operation_test.h"
#include "support/measures.h"
#include "support/queries.h"
#include "support/structure.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::Not;
using ::testing::SizeIs;
using IntersectedFins = OperationTest;

constexpr double kTolerance = 1e-4;
constexpr double kWidth = 1e-5;

MND_BODY_clean_o_t CleanOptions() {
  MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
  options.tolerance = kTolerance;
  options.use_repair_tolerance = MX_LOGICAL_true;
  options.repair_tolerance = kTolerance;
  return options;
}

// The two fins of a spike that meet at its tip, the arriving one first.
std::array<MX_FIN_t, 2> TipFins(MX_VERTEX_t tip) {
  for (const MX_EDGE_t edge : Edges(tip)) {
    for (const MX_FIN_t fin : Fins(edge)) {
      const MX_FIN_t next = Get(MX_FIN_ask_next_in_loop, fin);
      if (EndsOf(fin)[1] == tip && EndsOf(next)[0] == tip) return {fin, next};
    }
  }
  return {};
}

// A block with a slit between two of its faces: a face of just two edges, each shared with a face
// of the block, as a sliver leaves once its ends have closed.
TEST_F(IntersectedFins, ZipsTheTwoEdgesOfASlitBetweenSolidFaces) {
  const MX_BODY_t block = Block();
  const MX_FIN_t fin = Fins(block)[0];
  const MX_FACE_t slit = AddSliver(fin, 1e-6);
  ASSERT_OK(MX_EDGE_euler_merge_vertices(EdgeOf(Next(fin)), EndsOf(Next(fin))[1]));
  ASSERT_OK(MX_EDGE_euler_merge_vertices(EdgeOf(Previous(fin)), EndsOf(Previous(fin))[0]));
  ASSERT_THAT(Fins(slit), SizeIs(2));
  const double volume = Volume(block);
  const FaultRecord fault{MX_FAULT_boundary_crosses, Fins(slit)[0], Fins(slit)[1], {}};
  EXPECT_TRUE(RepairIntersectedFinsOfFault(fault, CleanOptions(), kCurrentBehaviour));
  EXPECT_FALSE(Exists(slit));
  EXPECT_EQ(CountsOf(block), (Counts{6, 6, 12, 8}));
  EXPECT_THAT(block, ChecksClean());
  EXPECT_NEAR(Volume(block), volume, 1e-9);
}

// A prong of the left face of a sheet, running down along the right face: the spike search of
// the loop finds it at its tip, and its removal cuts it off.
TEST_F(IntersectedFins, FindsAndRemovesTheSpikesOfTheLoop) {
  const MX_BODY_t sheet = Polyhedron({{0, 0, 0},
                                      {0.05 - kWidth, 0, 0},
                                      {0.05, -0.01, 0},
                                      {0.05, 0, 0},
                                      {0.05, 0.1, 0},
                                      {0, 0.1, 0},
                                      {0.1, -0.01, 0},
                                      {0.1, 0.1, 0}},
                                     {{0, 1, 2, 3, 4, 5}, {2, 6, 7, 4, 3}}, MX_BODY_type_sheet);
  const MX_VERTEX_t tip = VertexAt(sheet, {0.05, -0.01, 0});
  const MX_FACE_t left = FaceAt(sheet, {0.02, 0.05, 0});
  const double area = Area(sheet);
  TrackedEntitySets sets(kCurrentBehaviour);
  KW_RepairBody repair(0, {MX_FAULT_boundary_crosses, Fins(left)[0], Fins(left)[1], {}},
                       CleanOptions(), &sets);
  EXPECT_EQ(repair.CollectSpikes(Loops(left)[0]), 0);
  ASSERT_THAT(repair.spikes, SizeIs(1));
  EXPECT_EQ(repair.spikes[0].tipVertex, tip);
  EXPECT_THAT(repair.spikes[0].fins, SizeIs(2));
  EXPECT_EQ(repair.RemoveSpikeProtected(), 0);
  EXPECT_THAT(sheet, ChecksClean());
  EXPECT_NEAR(Area(sheet), area, 1e-3 * area);
  EXPECT_THAT(Edges(tip), SizeIs(2));
}

// The fins of a triangle do not overlap and its loop is too short for a spike: the split at the
// fault point is undone.
TEST_F(IntersectedFins, RollsBackWhenNothingCouldBeMerged) {
  const MX_BODY_t triangle = PolygonSheet({{0, 0, 0}, {0.1, 0, 0}, {0, 0.1, 0}});
  const std::vector<MX_FIN_t> fins = Fins(Faces(triangle)[0]);
  const std::uint64_t digest = DigestOf(triangle);
  TrackedEntitySets sets(kCurrentBehaviour);
  KW_RepairBody repair(0, {MX_FAULT_boundary_crosses, fins[0], fins[1], PositionAlong(fins[0])},
                       CleanOptions(), &sets);
  EXPECT_EQ(repair.RepairIntersectedFinsOfFault(), 1);
  EXPECT_EQ(DigestOf(triangle), digest);
}

// Collapsing the prong's two free edges would pull their far ends 0.01 to its tip.
TEST_F(IntersectedFins, MergesNoFreeEdgesWhoseEndsLieFartherApartThanTheTolerance) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_VERTEX_t tip = AddSpike(Fins(Edges(sheet)[0])[0], kWidth, 0.01);
  const auto [arriving, leaving] = TipFins(tip);
  TrackedEntitySets sets(kCurrentBehaviour);
  KW_RepairBody repair(0, {MX_FAULT_boundary_crosses, arriving, leaving, Position(tip)},
                       CleanOptions(), &sets);
  const std::uint64_t digest = DigestOf(sheet);
  EXPECT_FALSE(repair.MergeCloseEdges(EdgeOf(arriving), EdgeOf(leaving)));
  EXPECT_EQ(DigestOf(sheet), digest);
}

// A spike removal that fails fatally leaves by the exception, with no mark left open.
TEST_F(IntersectedFins, AFatalSpikeRemovalLeavesNoMarkOpen) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_VERTEX_t tip = AddSpike(Fins(Edges(sheet)[0])[0], kWidth, 0.01);
  const auto [arriving, leaving] = TipFins(tip);
  TrackedEntitySets sets(kCurrentBehaviour);
  KW_RepairBody repair(160000, {MX_FAULT_boundary_crosses, arriving, leaving, Position(tip)},
                       CleanOptions(), &sets);
  MX_LOOP_t loop = Get(MX_FIN_ask_loop, arriving);
  repair.CollectSpikes(loop);
  ASSERT_THAT(repair.spikes, SizeIs(1));
  EXPECT_THROW(repair.RemoveSpikeProtected(), CKWSeriousErrorException);
}

}  // namespace
}  // namespace mendrix
