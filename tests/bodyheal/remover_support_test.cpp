// The small repairs and queries of the body-error remover that its passes and fault fixes use.
#include <numbers>
#include <set>
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/clean.h>
#include <vormel/body.h>
#include <vormel/standin_bodies.h>

#include "core/bodyheal/remove_body_errors/face_fix_support.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/bodyheal/sewing/heal_and_sew.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/library/operation_test.h"
#include "support/queries.h"
#include "support/space.h"

namespace {

using namespace support;
using mendrix::RemoveBodyErrors;

// Tests helper repairs and queries of the body-error remover one by one, and then the steps of
// heal-and-sew that choose a tolerance, recognise slits and group bodies. A repair test typically
// damages a healthy body, expects true from the repair, and expects false from a second call,
// because true means that something was changed. Digests confirm that a call returning false left
// the body alone. The heal-and-sew tests call CheckOptions first, which gives the sewing object
// the tolerance that its later steps work from.
class RemoverSupport : public OperationTest {
 protected:
  RemoveBodyErrors Remover(MX_BODY_t body) {
    return RemoveBodyErrors(body, &options_, nullptr, nullptr, mendrix::kCurrentBehaviour,
                            &tracks_);
  }

  MND_BODY_clean_o_t options_ = MND_BODY_clean_o_defaults;
  std::vector<MX_TOPOL_track_r_t> tracks_;
};

TEST_F(RemoverSupport, MeasuresTheAngleBetweenTheNormalsAtAnEdge) {
  const MX_BODY_t block = Block();
  double angle = -1;
  ASSERT_TRUE(mendrix::EdgeNormalAngle(Edges(block)[0], angle));
  // Faces that meet at an edge of a block are perpendicular, and so are their normals.
  EXPECT_NEAR(angle, std::numbers::pi / 2, 1e-9);
  // A laminar edge has one face.
  EXPECT_FALSE(mendrix::EdgeNormalAngle(Edges(RectangleSheet())[0], angle));
  // The failed query sets the angle to 0; it does not leave the right angle of the call before.
  EXPECT_EQ(angle, 0);
}

TEST_F(RemoverSupport, ChecksEachFaceOnce) {
  const MX_BODY_t block = Block();
  const MX_FACE_t face = Faces(block)[0];
  mendrix::FaceCheckStateCache states;
  EXPECT_EQ(mendrix::CachedFaceCheckState(face, states), 3);
  // Counted after the first query, so that the second has to be answered from the cache without
  // another face check.
  const int checks = CallCount("MX_FACE_check");
  EXPECT_EQ(mendrix::CachedFaceCheckState(face, states), 3);
  EXPECT_EQ(CallCount("MX_FACE_check"), checks);

  // The damage goes to a second block, whose face has no entry in the cache yet. The first face
  // would still be answered with its stored 3.
  const MX_BODY_t damaged = Block();
  RemoveGeometry(Faces(damaged)[0]);
  EXPECT_EQ(mendrix::CachedFaceCheckState(Faces(damaged)[0], states), 0);
}

TEST_F(RemoverSupport, GrowsFinVertexTolerancesToTheCurveEndsAroundThem) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_VERTEX_t moved = Vertices(sheet)[1];
  // Moves the vertex alone, so the curves of its edges now end 2e-5 away from it.
  DisplaceVertex(moved, {0, 0, 2e-5});
  RemoveBodyErrors remover = Remover(sheet);
  EXPECT_TRUE(remover.GrowFinsVertexPrecisions(Fins(sheet)));
  // Half the displacement is enough here, so the test does not depend on the exact tolerance
  // chosen.
  EXPECT_GE(Precision(moved), 1e-5);
  // Taken after the growth, to compare the second call with the repaired sheet.
  const auto before = DigestOf(sheet);
  // Every curve end now lies inside its vertex's tolerance.
  EXPECT_FALSE(remover.GrowFinsVertexPrecisions(Fins(sheet)));
  EXPECT_EQ(DigestOf(sheet), before);
}

TEST_F(RemoverSupport, TurnsAnEdgeCurveThatRunsAgainstItsVertices) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = Edges(block)[0];
  // Read before the curve is reversed, to have the vertices at which the repaired curve must start
  // and end.
  const auto [start, end] = EndsOf(edge);
  ReverseCurve(edge);
  RemoveBodyErrors remover = Remover(block);
  ASSERT_TRUE(remover.FixEdgeCurveDirection(edge, 1e-5));
  EXPECT_NEAR(space::Distance(PositionAlong(edge, 0), Position(start)), 0, 1e-9);
  EXPECT_NEAR(space::Distance(PositionAlong(edge, 1), Position(end)), 0, 1e-9);
  // The curve now runs from start to end, so there is nothing left to turn; a second turn would
  // undo the repair.
  EXPECT_FALSE(remover.FixEdgeCurveDirection(edge, 1e-5));
}

TEST_F(RemoverSupport, LeavesEdgesAndFinsWhoseCurvesRunTheirWay) {
  const MX_BODY_t block = Block();
  const auto before = DigestOf(block);
  RemoveBodyErrors remover = Remover(block);
  for (const MX_EDGE_t edge : Edges(block)) EXPECT_FALSE(remover.FixEdgeCurveDirection(edge, 1e-5));
  for (const MX_FIN_t fin : Fins(block)) EXPECT_FALSE(remover.FixFinCurveDirection(fin, 1e-5));
  EXPECT_EQ(DigestOf(block), before);
}

TEST_F(RemoverSupport, RecordsTheEntitiesThatMakeABodyGeneralWithTheirNeighbours) {
  // Three triangles share the edge from corner 0 to corner 1, along z from 0 to 0.1. An edge with
  // more than two faces is not manifold, which is what makes the body general. The middle of that
  // edge, (0, 0, 0.05), finds it again below.
  const MX_BODY_t general =
      Polyhedron({{0, 0, 0}, {0, 0, 0.1}, {0.1, 0, 0}, {0, 0.1, 0}, {-0.1, -0.1, 0}},
                 {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}}, MX_BODY_type_general);
  RemoveBodyErrors remover = Remover(general);
  remover.IdentifyGeneralBody(remover.trackedSets, general);
  // The edge that three faces share, its faces and its vertices.
  const MX_EDGE_t shared = EdgeAt(general, {0, 0, 0.05});
  EXPECT_TRUE(remover.trackedSets.HashContains(shared));
  for (const MX_FACE_t face : Faces(shared)) EXPECT_TRUE(remover.trackedSets.HashContains(face));
  for (const MX_VERTEX_t vertex : Vertices(shared)) {
    EXPECT_TRUE(remover.trackedSets.HashContains(vertex));
  }

  const MX_BODY_t block = Block();
  RemoveBodyErrors plain = Remover(block);
  // Each edge of a block has just two faces, so nothing is recorded.
  plain.IdentifyGeneralBody(plain.trackedSets, block);
  EXPECT_TRUE(plain.trackedSets.GeneralTopology().empty());
}

TEST_F(RemoverSupport, CleansSheetsBeforeSewingAtAToleranceThatGrowsEverMoreSlowly) {
  struct Case {
    int version;
    double tolerance;
    double sheetTolerance;
  };
  // At version 0 the sheet tolerance is about a quarter of the sewing tolerance at 1e-5, a tenth
  // at 1e-3 and a ten-thousandth at 1000. At 1e-8 it is larger than the sewing tolerance, at 1e-7.
  // Version 150000 gives 4e-5 where version 0 gives 1.01575e-4.
  for (const Case& c : {Case{0, 1e-3, 1.01575e-4}, Case{150000, 1e-3, 4e-5}, Case{0, 1e-8, 1e-7},
                        Case{0, 1e-5, 2.575e-6}, Case{0, 1000, 0.100991575}}) {
    SCOPED_TRACE(c.tolerance);
    // A call that the library makes runs under the behaviour of the call around it.
    UseBehaviour(c.version);
    mendrix::VHL_BodyHealAndSew sew(mendrix::Caller::kLibrary);
    const MND_BODY_heal_and_sew_o_t options = MND_BODY_heal_and_sew_o_defaults;
    ASSERT_OK(sew.CheckOptions(0, nullptr, c.tolerance, &options));
    // The allowance has a fixed and a relative part, as the expected values span six orders of
    // magnitude: about 1e-12 at 1e-7, and about 1e-10 at 0.100991575.
    EXPECT_NEAR(sew.SheetCleanTolerance(), c.sheetTolerance, 1e-12 + 1e-9 * c.sheetTolerance);
    MND_BODY_clean_sheet_o_t sheet{};
    sew.FillCleanSheetOptions(sheet, sew.SheetCleanTolerance(), 0);
    EXPECT_EQ(sheet.use_repair_tolerance, c.version == 0 ? MX_LOGICAL_true : MX_LOGICAL_false);
    // At version 0 the repair tolerance follows the sheet's tolerance, at twice its value; at the
    // other version its use is switched off and the field holds 1e-6.
    EXPECT_NEAR(sheet.repair_tolerance, c.version == 0 ? 2 * sheet.tolerance : 1e-6, 1e-15);
  }
}

TEST_F(RemoverSupport, TellsANarrowSlitFromAHoleToBeFilled) {
  mendrix::VHL_BodyHealAndSew sew(mendrix::Caller::kLibrary);
  const MND_BODY_heal_and_sew_o_t options = MND_BODY_heal_and_sew_o_defaults;
  ASSERT_OK(sew.CheckOptions(0, nullptr, 1e-4, &options));
  const auto holeEdges = [](double width, double height) {
    // The hole is centred in the unit square: a width of 0.6 runs from 0.2 to 0.8, and a height of
    // 5e-5 from 0.499975 to 0.500025.
    const double x0 = 0.5 - width / 2, x1 = 0.5 + width / 2;
    const double y0 = 0.5 - height / 2, y1 = 0.5 + height / 2;
    const MX_BODY_t sheet = PolygonSheet({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                                         {{{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}}});
    for (const MX_LOOP_t loop : Loops(sheet)) {
      const Tags edges = Edges(loop);
      // Tells the hole's loop from the outer one. No point of the square's boundary is nearer to
      // the centre than 0.5, while the holes made here reach out to about 0.3.
      if (std::ranges::all_of(edges, [&](MX_EDGE_t edge) {
            return space::Distance(PositionAlong(edge), {0.5, 0.5, 0}) < 0.5;
          })) {
        return edges;
      }
    }
    return Tags{};
  };
  const Tags slit = holeEdges(0.6, 5e-5);
  // Four edges show that the hole was found, since the helper returns an empty list when no loop
  // qualifies.
  ASSERT_EQ(slit.size(), 4u);
  // With a limit of 1e-4, a gap of 5e-5 is a slit. One of the same length but 3e-4 wide is not,
  // and neither is a square hole.
  EXPECT_TRUE(sew.IsSliverEdgeLoop(slit, 1e-4));
  EXPECT_FALSE(sew.IsSliverEdgeLoop(holeEdges(0.6, 3e-4), 1e-4));
  EXPECT_FALSE(sew.IsSliverEdgeLoop(holeEdges(0.2, 0.2), 1e-4));
}

TEST_F(RemoverSupport, KeepsBodiesThatShareAGapInDifferentGroups) {
  mendrix::VHL_BodyHealAndSew sew(mendrix::Caller::kLibrary);
  const MND_BODY_heal_and_sew_o_t options = MND_BODY_heal_and_sew_o_defaults;
  ASSERT_OK(sew.CheckOptions(0, nullptr, 1e-4, &options));
  const MX_BODY_t a = RectangleSheet(), b = RectangleSheet(), c = RectangleSheet();
  const MX_BODY_t loose = RectangleSheet();
  // Sheet b has a gap with a and another, at a different edge, with c; loose has none.
  std::vector<MX_EDGE_t> ab{Edges(a)[0], Edges(b)[0]}, bc{Edges(b)[1], Edges(c)[0]};
  const std::vector<mendrix::SewProblemGroup> gaps{{MX_SEW_PROBLEM_open_gap, ab.data(), 2},
                                                   {MX_SEW_PROBLEM_open_gap, bc.data(), 2}};
  std::vector<std::set<int>> groups;
  sew.GroupBodiesByGaps({a, b, c, loose}, gaps, groups);
  // b may join neither a nor c, so it is left on its own. a and c have no gap between them and
  // share the first group, which also takes loose.
  EXPECT_THAT(groups, ::testing::ElementsAre(std::set<int>{a, c, loose}, std::set<int>{b}));

  // The same gaps, in another order and of other edges, are the same faults; a third is not.
  const std::vector<mendrix::SewProblemGroup> again{{MX_SEW_PROBLEM_open_gap, bc.data(), 2},
                                                    {MX_SEW_PROBLEM_open_gap, ab.data(), 2}};
  EXPECT_TRUE(mendrix::VHL_BodyHealAndSew::SameSewFaults(gaps, again));
  // Only the count of the second gap differs, one edge in place of two, and that is enough to make
  // the faults different.
  const std::vector<mendrix::SewProblemGroup> other{{MX_SEW_PROBLEM_open_gap, ab.data(), 2},
                                                    {MX_SEW_PROBLEM_open_gap, bc.data(), 1}};
  EXPECT_FALSE(mendrix::VHL_BodyHealAndSew::SameSewFaults(gaps, other));
}

}  // namespace
