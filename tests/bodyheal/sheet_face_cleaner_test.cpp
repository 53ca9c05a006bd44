// The sheet-face cleaner: a face whose boundary touches or crosses itself made into sheets that
// check clean.
#include "core/bodyheal/sheets/sheet_face_cleaner.h"

#include <cmath>

#include <gmock/gmock.h>

#include <mendrix/clean.h>
#include <vormel/body.h>

#include "kernel/common/entity.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/kernel_test.h"
#include "support/library/operation_test.h"
#include "support/measures.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::ElementsAre;
using ::testing::SizeIs;

using SheetFaceCleaning = OperationTest;
using SheetFaceCleaningExport = KernelTest;

// Two triangles of a unit square that meet at its centre, bounded by one loop through it twice.
MX_BODY_t TrianglesMeetingAtAVertex() {
  return Polyhedron({{0, 0, 0}, {1, 0, 0}, {0.5, 0.5, 0}, {1, 1, 0}, {0, 1, 0}},
                    {{0, 1, 2, 3, 4, 2}}, MX_BODY_type_sheet);
}

TEST_F(SheetFaceCleaningExport, SplitsALoopThroughAVertexTwiceAndUnitesTheHalves) {
  const MX_BODY_t sheet = TrianglesMeetingAtAVertex();
  ASSERT_THAT(Faces(sheet), SizeIs(1));
  EXPECT_THAT(Vertices(sheet), SizeIs(5));
  EXPECT_THAT(FaultTokens(Faces(sheet)[0]), ElementsAre(MX_FAULT_edge_order_at_vertex));
  const double area = Area(sheet);
  MND_BODY_clean_sheet_o_t options = MND_BODY_clean_sheet_o_defaults;
  MX_BODY_t cleaned = MX_ENTITY_null;
  ASSERT_OK(MND_BODY_clean_sheet(sheet, &options, &cleaned));
  ASSERT_THAT(Faces(cleaned), SizeIs(2));
  for (const MX_FACE_t face : Faces(cleaned)) EXPECT_THAT(Loops(face), SizeIs(1));
  EXPECT_NEAR(Area(cleaned), area, 1e-9);
  EXPECT_THAT(cleaned, ChecksClean());
}

// A unit square whose triangular hole has a corner on the middle vertex of the square's bottom
// side, each loop with a vertex of its own there.
MX_BODY_t HoleTouchingTheOutline() {
  return PolygonSheet({{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                      {{{0.5, 0, 0}, {0.4, 0.3, 0}, {0.6, 0.3, 0}}});
}

// The vertex of the loop at the position.
MX_VERTEX_t LoopVertexAt(MX_LOOP_t loop, MX_VECTOR_t position) {
  for (const MX_VERTEX_t vertex : Vertices(loop)) {
    if (DistanceTo(vertex, position) < 1e-12) return vertex;
  }
  return MX_ENTITY_null;
}

TEST_F(SheetFaceCleaning, JoinsTwoLoopsAtTheirTouchingVertices) {
  const MX_BODY_t sheet = HoleTouchingTheOutline();
  const MX_FACE_t face = Faces(sheet)[0];
  const auto loops = Loops(face);
  ASSERT_THAT(loops, SizeIs(2));
  SheetFaceCleaner cleaner(face, 1e-5, kCurrentBehaviour, 0);
  EXPECT_EQ(cleaner.JoinLoopsAtVertices(LoopVertexAt(loops[0], {0.5, 0, 0}),
                                        LoopVertexAt(loops[1], {0.5, 0, 0})),
            0);
  EXPECT_THAT(Loops(face), SizeIs(1));
  EXPECT_THAT(Vertices(face), SizeIs(7));
}

TEST_F(SheetFaceCleaning, AFailedJoinOfTwoLoopsGivesTheKernelsCodeAndChangesNothing) {
  const MX_BODY_t sheet = HoleTouchingTheOutline();
  const MX_FACE_t face = Faces(sheet)[0];
  const auto loops = Loops(face);
  const auto before = DigestOf(sheet);
  SheetFaceCleaner cleaner(face, 1e-5, kCurrentBehaviour, 0);
  Fail("MX_LOOP_euler_delete_make_edge", MX_ERROR_failed);
  EXPECT_EQ(cleaner.JoinLoopsAtVertices(LoopVertexAt(loops[0], {0.5, 0, 0}),
                                        LoopVertexAt(loops[1], {0.5, 0, 0})),
            MX_ERROR_failed);
  EXPECT_EQ(ClearFailures(), 1);
  EXPECT_EQ(DigestOf(sheet), before);
}

// No behaviour lets child cleaners nest deeper than the limit: a cleaner at the limit still makes
// one, a cleaner beyond it hands the body back untouched, also before the release that brought
// the limit in.
TEST_F(SheetFaceCleaning, MakesNoChildCleanerBeyondTheDepthLimitInAnyBehaviour) {
  for (const int version : {kCurrentBehaviour, Release(36, 0, 0)}) {
    for (const int depth : {SheetFaceCleaner::kMaxDepth, SheetFaceCleaner::kMaxDepth + 1}) {
      const MX_BODY_t sheet = TrianglesMeetingAtAVertex();
      const MX_BODY_t other = RectangleSheet();
      const auto before = DigestOf(sheet);
      SheetFaceCleaner cleaner(Faces(other)[0], 1e-5, version, depth);
      const MX_BODY_t cleaned = cleaner.CleanSheetBodyFaces(1e-5, sheet);
      if (depth > SheetFaceCleaner::kMaxDepth) {
        EXPECT_EQ(cleaned, sheet) << version;
        EXPECT_EQ(DigestOf(sheet), before) << version;
      } else {
        EXPECT_NE(cleaned, sheet) << version;
        EXPECT_THAT(Faces(cleaned), SizeIs(2)) << version;
        EXPECT_THAT(cleaned, ChecksClean());
      }
    }
  }
}

TEST_F(SheetFaceCleaning, JoinsAHoleThatTouchesTheOutlineAtItsFaultPoint) {
  const MX_BODY_t sheet = HoleTouchingTheOutline();
  const MX_FACE_t face = Faces(sheet)[0];
  ASSERT_THAT(FaultTokens(face), ElementsAre(MX_FAULT_boundary_crosses));
  const double area = Area(sheet);
  SheetFaceCleaner cleaner(face, 1e-5, kCurrentBehaviour, 0);
  ASSERT_TRUE(cleaner.Clean(1e-5));
  EXPECT_EQ(cleaner.ResultBody(), sheet);
  EXPECT_THAT(Loops(Faces(sheet)[0]), SizeIs(1));
  EXPECT_NEAR(Area(sheet), area, 1e-9);
  EXPECT_THAT(sheet, ChecksClean());
}

// The loop's vertex at the middle of the bottom side lies on the side's edge: the boundary is cut
// there into two trimmed sheets, which the final step unites.
TEST_F(SheetFaceCleaning, CutsABoundaryThatTouchesItselfIntoTwoSheets) {
  const MX_BODY_t sheet = PolygonSheet(
      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.6, 1, 0}, {0.5, 0, 0}, {0.4, 1, 0}, {0, 1, 0}});
  const MX_FACE_t face = Faces(sheet)[0];
  ASSERT_THAT(FaultTokens(face), ElementsAre(MX_FAULT_boundary_crosses));
  const double area = Area(sheet);
  SheetFaceCleaner cleaner(face, 1e-5, kCurrentBehaviour, 0);
  ASSERT_TRUE(cleaner.Clean(1e-5));
  const MX_BODY_t result = cleaner.ResultBody();
  EXPECT_THAT(Faces(result), SizeIs(2));
  EXPECT_NEAR(Area(result), area, 1e-9);
  EXPECT_THAT(result, ChecksClean());
}

TEST_F(SheetFaceCleaning, MovesAVertexOntoThePointAndGrowsItToCoverTheCurveEnds) {
  const MX_BODY_t sheet = RectangleSheet(1, 1);
  const MX_VERTEX_t corner = VertexAt(sheet, {0, 0, 0});
  const auto edges = Edges(corner);
  ASSERT_THAT(edges, SizeIs(2));
  SheetFaceCleaner cleaner(Faces(sheet)[0], 1e-5, kCurrentBehaviour, 0);
  const MX_VECTOR_t point{1e-6, 1e-6, 0};
  ASSERT_TRUE(cleaner.MoveVertexToPoint(edges[0], edges[1], corner, point));
  EXPECT_LT(DistanceTo(corner, point), 1e-15);
  EXPECT_NEAR(Precision(corner), 1.1 * std::sqrt(2.0) * 1e-6, 1e-12);
  EXPECT_THAT(sheet, ChecksClean());
}

TEST_F(SheetFaceCleaning, DropsSliversBeforeUnitingAndKeepsOneWhenNothingElseIsLeft) {
  {
    const MX_BODY_t square = RectangleSheet(1, 1);
    const MX_BODY_t sliver = RectangleSheet(1, 1e-6, {0, 2, 0});
    SheetFaceCleaner cleaner(Faces(square)[0], 1e-5, kCurrentBehaviour, 0);
    std::vector<int> bodies{sliver, square};
    std::vector<int> flagged;
    EXPECT_TRUE(cleaner.FinishResult(bodies, flagged));
    EXPECT_EQ(cleaner.ResultBody(), square);
    EXPECT_FALSE(mendrix::ToMXApi::Common::EntityExists(sliver));
  }
  {
    const MX_BODY_t first = RectangleSheet(1, 1e-6);
    const MX_BODY_t second = RectangleSheet(1, 1e-6, {0, 2, 0});
    SheetFaceCleaner cleaner(Faces(first)[0], 1e-5, kCurrentBehaviour, 0);
    std::vector<int> bodies{first, second};
    std::vector<int> flagged;
    cleaner.FinishResult(bodies, flagged);
    EXPECT_EQ(cleaner.ResultBody(), second);
    EXPECT_FALSE(mendrix::ToMXApi::Common::EntityExists(first));
  }
}

}  // namespace
}  // namespace mendrix
