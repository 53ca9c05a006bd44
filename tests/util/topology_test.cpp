// The utilities that read and edit topology.

#include <numbers>

#include <gmock/gmock.h>

#include "core/util/topology/closest_params.h"
#include "core/util/topology/construction.h"
#include "core/util/topology/edge_matching.h"
#include "core/util/topology/entity_queries.h"
#include "core/util/topology/loop_chain_walker.h"
#include "core/util/topology/periodic_box.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/library/operation_test.h"
#include "support/measures.h"

namespace mendrix {
namespace {

using namespace support;

using TopologyUtilities = OperationTest;

// Feeds the fins of the face's first loop to the walker in loop order and then finishes. Finish
// has to come last, because a chain may continue across the loop's start and can only be judged
// once all fins are seen. The walk may edit the body, so callers must expect faces to disappear.
LoopChainWalker::Outcome Walk(MX_FACE_t face) {
  LoopChainWalker walker(face, 1e-4);
  for (const MX_FIN_t fin : Fins(Loops(face).front())) walker.VisitFin(fin);
  return walker.Finish();
}

TEST_F(TopologyUtilities, OnlyALiveEntityHasAClass) {
  const Tags faces = Faces(Block());
  const MX_BODY_t gone = RectangleSheet();
  ASSERT_OK(MX_ENTITY_delete(1, &gone));
  EXPECT_TRUE(HasEntityClass(faces[0], MX_CLASS_face));
  EXPECT_FALSE(HasEntityClass(faces[0], MX_CLASS_edge));
  // The tag of a deleted body is still a number, but it names nothing. Both it and the null tag
  // give false, not an error.
  EXPECT_FALSE(HasEntityClass(gone, MX_CLASS_body));
  EXPECT_FALSE(HasEntityClass(0, MX_CLASS_body));
}

TEST_F(TopologyUtilities, AFaceThatLeansOnNoNeighbourIsLeftAlone) {
  const MX_BODY_t block = Block();
  const auto before = DigestOf(block);
  EXPECT_EQ(Walk(Faces(block).front()), LoopChainWalker::Outcome::kNotQualified);
  // Equal digests show that the walk changed nothing in the body, beyond what its outcome says.
  EXPECT_EQ(DigestOf(block), before);
}

// The square's loop starts in the middle of its laminar chain (top and left), which alone has two
// blunt ends but only one once joined across the start, where the right face's top edge carries it
// on. The bottom chain, blunt at both ends, is then the only best one; the right chain has a sharp
// start, carried on by the lower face's side.
TEST_F(TopologyUtilities, AChainMadeSharperByJoiningAcrossTheLoopStartIsNotTheBest) {
  const MX_BODY_t sheet =
      Polyhedron({{0, 0, 0},
                  {0.1, 0, 0},
                  {0.1, 0.1, 0},
                  {0, 0.1, 0},
                  {-0.03, -0.1, 0},
                  {0.1, -0.1, 0},
                  {0.2, -0.03, 0},
                  {0.2, 0.1, 0}},
                 {{3, 0, 1, 2}, {0, 4, 5, 1}, {1, 6, 7, 2}}, MX_BODY_type_sheet);
  // The tags are copied before the walk, because the merge removes a face and the list could not
  // be asked for afterwards.
  const std::vector<int> faces = Faces(sheet);
  ASSERT_EQ(faces.size(), 3u);
  EXPECT_EQ(Walk(faces[0]), LoopChainWalker::Outcome::kMerged);
  EXPECT_EQ(Faces(sheet).size(), 2u);
  // The right face must survive, which shows that the square was joined to the lower one.
  EXPECT_TRUE(EntityExists(faces[2]));
  // Merging moves no boundary, so the area is still the square's 0.1 * 0.1 plus two trapezia of
  // (0.1 + 0.13) / 2 * 0.1 = 0.0115 each.
  EXPECT_NEAR(Area(sheet), 0.01 + 0.0115 + 0.0115, 1e-12);
}

TEST_F(TopologyUtilities, TheLongerOfTwoNearEdgesIsCutToTheShorter) {
  const MX_BODY_t wide = RectangleSheet(0.1, 0.1);
  // The narrow sheet lies below the wide one with a gap of 1e-6, so a search within 1e-7 finds no
  // pair and one within 1e-5 does.
  const MX_BODY_t narrow = RectangleSheet(0.04, 0.1, {0, -0.1 - 1e-6, 0});
  MX_EDGE_t first = 0, second = 0;
  const auto find = [&](double tolerance) {
    return FindNearestEdgesOfTwoFaces(Faces(wide)[0], Faces(narrow)[0], {0.02, 0, 0}, tolerance,
                                      true, first, second);
  };
  EXPECT_FALSE(find(1e-7));
  ASSERT_TRUE(find(1e-5));

  MX_EDGE_t longPiece = 0, shortEdge = 0;
  ASSERT_TRUE(MatchOrImprintEdgeEnds(first, second, 1e-5, longPiece, shortEdge));
  // The shorter edge is returned as it was, and the longer one gives the piece that matches it.
  EXPECT_EQ(shortEdge, second);
  EXPECT_NEAR(LengthOf(longPiece), 0.04, 1e-8);
  // The two edges already line up at one end, so a single cut is enough and the wide sheet goes
  // from four edges to five.
  EXPECT_EQ(Edges(wide).size(), 5u);
  EXPECT_THAT(wide, ChecksClean());
}

TEST_F(TopologyUtilities, AnEdgeCoversItsOwnArcOfTheCircle) {
  const MX_BODY_t body = FilletedBlock();
  for (const MX_EDGE_t edge : Edges(Faces(body).back())) {
    // The fillet is also bounded by straight edges, which have no arc to measure.
    if (!HasEntityClass(CurveOf(edge), MX_CLASS_circle)) continue;
    MX_INTERVAL_t interval{};
    // The distances start at 1, so a call that failed to write them could not pass the check
    // below.
    std::array<double, 2> distances{1, 1};
    ASSERT_OK(EdgeIntervalOnCurve(CurveOf(edge), edge, interval, distances));
    // The fillet turns through a right angle, so the interval must be this edge's quarter and not
    // the rest of the circle.
    EXPECT_NEAR(interval.high - interval.low, std::numbers::pi / 2, 1e-9);
    EXPECT_LT(distances[0] + distances[1], 1e-8);
  }
}

TEST_F(TopologyUtilities, AnEndThatCannotBeFoundOnTheCurveFailsTheInterval) {
  const MX_EDGE_t edge = Edges(RectangleSheet()).front();
  MX_INTERVAL_t interval{};
  // On the straight edge the parameter measures length, so the interval is as long as the edge.
  ASSERT_OK(EdgeEndParamsOnCurve(edge, CurveOf(edge), interval));
  EXPECT_NEAR(interval.high - interval.low, LengthOf(edge), 1e-9);
  // With 0 the search for the first end fails, and with 1 the first passes and the second fails.
  // In both cases the kernel's error has to come back unchanged.
  for (const int passing : {0, 1}) {
    SCOPED_TRACE(passing);
    Fail("MX_GEOM_range_vector", MX_ERROR_failed, {.after = passing});
    EXPECT_EQ(EdgeEndParamsOnCurve(edge, CurveOf(edge), interval), MX_ERROR_failed);
    // Cleared within the loop, so that the next round counts its calls afresh.
    ClearFailures();
  }
}

TEST_F(TopologyUtilities, ABandGoesAllTheWayRoundAndAFilletDoesNot) {
  const PeriodicUVBox band = FaceUVBoxPeriodic(Faces(CylinderBody()).front());
  const PeriodicUVBox fillet = FaceUVBoxPeriodic(Faces(FilletedBlock()).back());
  EXPECT_EQ(band.u.kind, ParamInterval::Kind::kWholePeriod);
  EXPECT_NE(fillet.u.kind, ParamInterval::Kind::kWholePeriod);
  // A whole period contains any arc, so the fillet's interval, given first, is the one inside.
  EXPECT_EQ(CompareIntervals(fillet.u, band.u, 1e-8), IntervalRelation::kFirstInside);
}

TEST_F(TopologyUtilities, ASurfaceStandsOnALaminarEdge) {
  const MX_EDGE_t edge = Edges(RectangleSheet()).front();
  MX_SURF_t surf = 0;
  ASSERT_OK(MakeSurfaceThroughEdgeAlongDirection(edge, surf));
  MX_UV_t uv{};
  double distance = 1;
  // The point is 0.03 above the middle of the edge and off the sheet's plane, so a tiny distance
  // shows that the new surface rises from the edge and does not continue the sheet.
  ASSERT_OK(SurfParamAtPoint({0.05, 0, 0.03}, surf, uv, distance));
  EXPECT_LT(distance, 1e-8);
}

}  // namespace
}  // namespace mendrix
