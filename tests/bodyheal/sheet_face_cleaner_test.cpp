// The sheet-face cleaner: a face whose boundary touches or crosses itself made into sheets that
// check clean.
#include "core/bodyheal/sheets/sheet_face_cleaner.h"

#include <gmock/gmock.h>

#include <mendrix/clean.h>
#include <vormel/body.h>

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

}  // namespace
}  // namespace mendrix
