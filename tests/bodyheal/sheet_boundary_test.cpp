// The boundary passes over the loops of sheet faces: small loops deleted, small edges and short
// spikes collapsed, spikes found and removed along a loop.
#include <gmock/gmock.h>

#include <mendrix/clean.h>
#include <vormel/attach.h>
#include <vormel/body.h>
#include <vormel/edge_geometry.h>

#include "core/bodyheal/boundary/face_boundary_feature_remover.h"
#include "core/bodyheal/features/loop_feature_remover.h"
#include "core/bodyheal/features/loop_walker.h"
#include "core/inspect/unfixed_faults.h"
#include "kernel/common/entity.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/geoms.h"
#include "support/kernel_test.h"
#include "support/library/operation_test.h"
#include "support/measures.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::Contains;
using ::testing::Not;
using ::testing::SizeIs;

using SheetBoundary = OperationTest;
using SheetBoundaryExport = KernelTest;

// A unit square whose bottom side has a small notch that points out of the face.
MX_BODY_t SquareWithNotch(double halfWidth, double depth) {
  return PolygonSheet({{0, 0, 0},
                       {0.5 - halfWidth, 0, 0},
                       {0.5, -depth, 0},
                       {0.5 + halfWidth, 0, 0},
                       {1, 0, 0},
                       {1, 1, 0},
                       {0, 1, 0}});
}

// A square of side 0.004 whose bottom side comes in four pieces of 0.001.
MX_BODY_t SquareWithShortPieces() {
  return PolygonSheet({{0, 0, 0},
                       {0.001, 0, 0},
                       {0.002, 0, 0},
                       {0.003, 0, 0},
                       {0.004, 0, 0},
                       {0.004, 0.004, 0},
                       {0, 0.004, 0}});
}

MX_LOOP_t OuterLoop(MX_BODY_t sheet) {
  for (const MX_LOOP_t loop : Loops(sheet)) {
    if (LoopType(loop) == MX_LOOP_type_outer) return loop;
  }
  return MX_ENTITY_null;
}

TEST_F(SheetBoundaryExport, RemovesASmallHoleOfAnOlderBehaviour) {
  const double side = 1e-5;
  const MX_BODY_t sheet = PolygonSheet(
      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
      {{{0.5, 0.5, 0}, {0.5, 0.5 + side, 0}, {0.5 + side, 0.5 + side, 0}, {0.5 + side, 0.5, 0}}});
  ASSERT_THAT(Loops(sheet), SizeIs(2));
  MND_BODY_clean_sheet_o_t options = MND_BODY_clean_sheet_o_defaults;
  options.mnd_version = 270000;
  options.remove_small_edges = MX_LOGICAL_true;
  options.min_length = 1e-4;
  MX_BODY_t cleaned = MX_ENTITY_null;
  ASSERT_OK(MND_BODY_clean_sheet(sheet, &options, &cleaned));
  ASSERT_THAT(Loops(cleaned), SizeIs(1));
  EXPECT_THAT(Edges(Loops(cleaned)[0]), SizeIs(4));
  EXPECT_THAT(cleaned, ChecksClean());
}

TEST_F(SheetBoundary, ALoopIsSmallOnlyWhenEveryEdgeAndTheirSumAreShortEnough) {
  const MX_BODY_t sheet = PolygonSheet({{0, 0, 0}, {0.1, 0, 0}, {0.1, 0.1, 0}, {0, 0.1, 0}});
  const MX_LOOP_t loop = Loops(sheet)[0];
  struct Case {
    double limit;
    bool small;
  } cases[] = {
      {0.2 + 1e-9, true},   // 0.4 in all, below twice the limit
      {0.2, false},         // exactly twice the limit
      {0.1 - 1e-9, false},  // an edge is longer than the limit
  };
  for (const Case& c : cases) {
    LoopWalker walker(loop, c.limit, 0.1);
    bool small = !c.small;
    EXPECT_OK(walker.IsSmallLoop(small));
    EXPECT_EQ(small, c.small) << c.limit;
  }
}

TEST_F(SheetBoundary, CollapsesAnIsolatedShortEdgeToItsMidpoint) {
  const MX_BODY_t sheet = PolygonSheet(
      {{0, 0, 0}, {0.5, 0, 0}, {0.5 + 2e-5, 1e-6, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  VHL_LoopFeatureRemover loop(OuterLoop(sheet), 1e-5);
  EXPECT_TRUE(loop.RemoveSmallEdges(1e-4, 1e-3));
  EXPECT_THAT(Edges(sheet), SizeIs(5));
  EXPECT_THAT(sheet, ChecksClean());
}

TEST_F(SheetBoundary, LeavesALoopWithoutTwoLongFinsAsItIs) {
  const MX_BODY_t sheet = PolygonSheet({{0, 0, 0}, {1e-5, 0, 0}, {0, 1e-5, 0}});
  const auto before = DigestOf(sheet);
  VHL_LoopFeatureRemover loop(OuterLoop(sheet), 1e-5);
  EXPECT_FALSE(loop.RemoveSmallEdges(1e-4, 1e-3));
  EXPECT_EQ(DigestOf(sheet), before);
}

TEST_F(SheetBoundary, CollapsesAShortSpikeOntoTheMiddleOfItsBase) {
  const MX_BODY_t sheet = SquareWithNotch(1e-5, 5e-5);
  const MX_VERTEX_t tip = VertexAt(sheet, {0.5, -5e-5, 0});
  ASSERT_NE(tip, MX_ENTITY_null);
  VHL_LoopFeatureRemover loop(OuterLoop(sheet), 1e-5);
  EXPECT_TRUE(loop.RemoveSmallEdges(1e-4, 1e-3));
  EXPECT_THAT(Edges(sheet), SizeIs(5));
  EXPECT_THAT(Vertices(sheet), Not(Contains(tip)));
  EXPECT_LT(DistanceTo(VertexAt(sheet, {0.5, 0, 0}), {0.5, 0, 0}), 1e-9);
  EXPECT_THAT(sheet, ChecksClean());
  EXPECT_EQ(loop.FinCount(), 5u);
}

TEST_F(SheetBoundary, KeepsAShortSpikeWhoseMoveExceedsTheRepairTolerance) {
  const MX_BODY_t sheet = SquareWithNotch(1e-5, 5e-5);
  const auto before = DigestOf(sheet);
  VHL_LoopFeatureRemover loop(OuterLoop(sheet), 1e-5);
  EXPECT_TRUE(loop.RemoveSmallEdges(1e-4, 1e-6));
  EXPECT_EQ(DigestOf(sheet), before);
}

TEST_F(SheetBoundary, FindsAndRemovesALongNarrowSpike) {
  const MX_BODY_t sheet = SquareWithNotch(1e-5, 0.1);
  const double area = Area(sheet);
  const MX_VERTEX_t tip = VertexAt(sheet, {0.5, -0.1, 0});
  VHL_LoopFeatureRemover loop(OuterLoop(sheet), 1e-5);
  EXPECT_TRUE(loop.RemoveSpikes(1e-4));
  EXPECT_THAT(Edges(sheet), SizeIs(5));
  EXPECT_THAT(Vertices(sheet), Not(Contains(tip)));
  EXPECT_LT(DistanceTo(VertexAt(sheet, {0.5, 0, 0}), {0.5, 0, 0}), 1e-9);
  EXPECT_THAT(sheet, ChecksClean());
  EXPECT_NEAR(Area(sheet), area, 1e-5);
  EXPECT_EQ(loop.FinCount(), 5u);
}

TEST_F(SheetBoundary, ABodyPassRemovesTheSpikesOfEveryLoop) {
  const MX_BODY_t sheet = SquareWithNotch(1e-5, 0.1);
  FaceBoundaryFeatureRemover remover(sheet, 1e-5, false, 1e-3, 1e-5, 1e-4, 1e-4, false, true);
  EXPECT_TRUE(remover.RemoveLoopSpikes());
  EXPECT_THAT(Edges(sheet), SizeIs(5));
  EXPECT_THAT(sheet, ChecksClean());
}

// The bottom side of a small square in four short pieces: the three that run straight on from the
// first form a run (the first turns at the corner), and share one curve afterwards.
TEST_F(SheetBoundary, ReplacesARunOfShortStraightFinsByOneCurve) {
  const MX_BODY_t sheet = SquareWithShortPieces();
  const MX_LOOP_t loop = OuterLoop(sheet);
  LoopWalker walker(loop, 0.0015, 0.3);
  EXPECT_OK(walker.SmoothShortFinRuns());
  ASSERT_THAT(walker.Runs(), SizeIs(1));
  ASSERT_THAT(walker.Runs()[0], SizeIs(3));
  const auto& run = walker.Runs()[0];
  EXPECT_NE(CurveOf(run[0]), MX_ENTITY_null);
  EXPECT_EQ(CurveOf(run[0]), CurveOf(run[1]));
  EXPECT_EQ(CurveOf(run[0]), CurveOf(run[2]));
  EXPECT_THAT(sheet, ChecksClean());
}

// A failure at a later fin of the run leaves the curve with the fins that took it already.
TEST_F(SheetBoundary, KeepsTheRunCurveOfTheFinsBeforeAFailure) {
  const MX_BODY_t sheet = SquareWithShortPieces();
  LoopWalker walker(OuterLoop(sheet), 0.0015, 0.3);
  std::vector<std::vector<int>> runs;
  walker.CollectShortFinRuns(runs);
  ASSERT_THAT(runs, SizeIs(1));
  MX_CURVE_t curve = MX_ENTITY_null;
  ASSERT_OK(walker.BuildRunCurve(runs[0], curve));
  Fail("MX_FIN_attach_curves", MX_ERROR_failed, {.after = 1});
  EXPECT_EQ(walker.ApplyRunCurve(runs[0], curve), MX_ERROR_failed);
  EXPECT_EQ(ClearFailures(), 1);
  EXPECT_TRUE(ToMXApi::Common::EntityExists(curve));
  EXPECT_EQ(CurveOf(runs[0][0]), curve);
  EXPECT_NE(CurveOf(runs[0][1]), curve);
}

// A cubic that runs out from its start, turns back at a tip of almost no radius, and goes on past
// its start within 1e-5 of itself: a hairpin at its start.
MX_CURVE_t HairpinCurve() {
  return NewBCurve({{0.05, 0, 0}, {0.1, 0, 0}, {0.1, 0, 0}, {-0.5, 1e-4, 0}});
}

TEST_F(SheetBoundary, CutsAHairpinOffTheStartOfAnEdgesCurve) {
  const MX_CURVE_t curve = HairpinCurve();
  const MX_BODY_t wire = Wire({{0.05, 0, 0}, {-0.5, 1e-4, 0}});
  MX_EDGE_t edge = Edges(wire)[0];
  ASSERT_OK(MX_TOPOL_detach_geom(edge));
  ASSERT_OK(MX_EDGE_attach_curves(1, &edge, &curve));
  FaceBoundaryFeatureRemover remover(wire, 1e-4, false, false);
  MX_INTERVAL_t kept{};
  ASSERT_TRUE(remover.FindMinRadiusPoint(curve, {0, 1}, kept, 1e-4));
  EXPECT_NEAR(kept.low, 0.403, 0.01);
  EXPECT_EQ(kept.high, 1.0);
  EXPECT_TRUE(remover.ReplaceEdgeCurveByBCurve(edge, curve));
  EXPECT_NEAR(LengthOf(edge), 0.55, 1e-4);
  EXPECT_THAT(wire, ChecksClean());
}

// The same shape opened a hundred times wider: its branches still come within the tolerance, but
// its tip has a radius of 2e-6.
TEST_F(SheetBoundary, FindsNoHairpinWhereTheCurveTurnsWithARadius) {
  const MX_CURVE_t curve = NewBCurve({{0.05, 0, 0}, {0.1, 0, 0}, {0.1, 0, 0}, {-0.5, 1e-2, 0}});
  FaceBoundaryFeatureRemover remover(MX_ENTITY_null, 1e-2, false, false);
  MX_INTERVAL_t kept{};
  EXPECT_FALSE(remover.FindMinRadiusPoint(curve, {0, 1}, kept, 1e-2));
}

// Closing the gaps of a loop puts its face among the entities that the fault report checks again,
// only when the clean reports faults.
TEST_F(SheetBoundary, RecordsTheFacesOfClosedLoopsOnlyForAReport) {
  for (const bool report : {true, false}) {
    ThreadTrackedEntities().clear();
    const MX_BODY_t sheet = RectangleSheet(1, 1);
    FaceBoundaryFeatureRemover remover(sheet, 1e-5, false, 1e-5, 0.1, 0.0, 1e-5, report, false);
    EXPECT_TRUE(remover.CloseLoopGaps());
    EXPECT_EQ(ThreadTrackedEntities().contains(Faces(sheet)[0]), report);
    EXPECT_THAT(sheet, ChecksClean());
  }
  ThreadTrackedEntities().clear();
}

// When the second of the two merges fails, the first is undone: no half-collapsed spike is left,
// and the loop keeps a record of every fin.
TEST_F(SheetBoundary, ASpikeWhoseSecondMergeFailsIsLeftWhole) {
  struct Case {
    double depth;
    bool shortSpike;
  } cases[] = {{5e-5, true}, {0.1, false}};
  for (const Case& c : cases) {
    const MX_BODY_t sheet = SquareWithNotch(1e-5, c.depth);
    const auto before = DigestOf(sheet);
    VHL_LoopFeatureRemover loop(OuterLoop(sheet), 1e-5);
    Fail("MX_EDGE_euler_merge_vertices", MX_ERROR_failed, {.after = 1});
    if (c.shortSpike) {
      EXPECT_TRUE(loop.RemoveSmallEdges(1e-4, 1e-3));
    } else {
      EXPECT_TRUE(loop.RemoveSpikes(1e-4));
    }
    EXPECT_EQ(ClearFailures(), 1) << c.depth;
    EXPECT_EQ(DigestOf(sheet), before) << c.depth;
    EXPECT_EQ(loop.FinCount(), 7u) << c.depth;
    EXPECT_THAT(sheet, ChecksClean());
  }
}

}  // namespace
}  // namespace mendrix
